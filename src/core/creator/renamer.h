// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Gives every listed file of a folder a numbered name: prefix, a four-digit
// running number and the last four characters of the old name. Renaming
// happens in two phases (every file to a unique temporary name, then to its
// final name), so names already taken by files of the list are no obstacle;
// a name taken by any other file stops the work before anything moves, and a
// failure midway moves back what was moved. No file is ever overwritten.

#include <QList>
#include <QString>
#include <QStringList>

struct RenameStep
{
    QString from; // file name in the folder
    QString to;
};

struct RenamePlan
{
    QString folder;          // ends in "/"
    QList<RenameStep> steps; // in list order; steps whose name stays are kept too
    QString error;           // set: the plan cannot be carried out, and why
};

// prefix + index as "0000" (longer past 9999) + the last four characters of
// the old name (the whole name when shorter).
QString renamedName(const QString& prefix, int index, const QString& oldName);

// Plans the renaming of `names` (file names in `folder`, in list order). The
// plan carries an error, and nothing may be renamed, when the prefix cannot
// be part of a file name ("/" or a null character), a listed file is missing,
// two files would get the same name, a new name is longer than the file
// system allows, or a new name is taken by anything outside the list (a
// hidden or unlisted file, a folder, a link); the error names it.
RenamePlan planRename(const QString& folder, const QStringList& names, const QString& prefix);

struct RenameResult
{
    bool ok = false;
    int renamed = 0; // files whose name changed
    QString error;   // what failed; after a failure every file has its old name back
                     // (or the error says which could not be put back)
};

// Carries out a plan without an error (one with an error is refused as it
// stands). Files that already bear their new name are not touched. A name
// taken since the plan was made is never overwritten: the work stops there
// and everything moved so far goes back.
RenameResult applyRename(const RenamePlan& plan);
