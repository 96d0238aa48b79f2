// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What Tessorin makes from a folder, shared by its window and its command
// line: the proposed pack address and file name, the pack list itself, and
// the pack list followed by its contact sheet.

#include "core/browser/filelist.h"

class Clock;

#include <QString>
#include <QStringList>

#include <optional>

struct PackProposal
{
    QString address;  // site address + name + "/"
    QString fileName; // name + ".wlp"
};

// The folder's own name (the last piece of its path; empty for the root)
// after the prefix, spaces made "_": "001_Sea_and_sky". An empty path
// proposes nothing.
std::optional<PackProposal> proposePack(const QString& folderPath, const QString& siteAddress,
                                        const QString& prefix);

// What the window's address fields hold until the publisher fills them in.
QString packAddressPlaceholder();

// Why the pictures' address cannot go into a pack list ("\"ADDRESS\" is not
// ..."), or empty when it can.
// Parvela downloads every picture from it, so it must be an absolute http://
// or https:// address of a named host and not still the placeholder: a pack
// published otherwise lists pictures no one can fetch.
QString packAddressProblem(const QString& address);

struct PackJob
{
    QString folder;                  // the images folder
    QList<FolderFile> files;         // the pictures, in pack order
    QString address;                 // the images' web folder
    QString outputPath;              // where the pack list goes
    std::optional<QString> password; // set: a protected pack
};

struct PackJobResult
{
    bool ok = false;
    QString error; // names the file and the reason
};

// The pack list's path in the images folder for a chosen name (".wlp" added
// unless the name ends in it).
QString packListPath(const QString& folder, const QString& nameText);

// The sheet of a pack: "wlp_preview.jpg" in the images folder.
QString sheetPathFor(const QString& folder);

// The files of a listing that belong in a pack: Tessorin's own outputs
// (pack lists and the sheet) lying in the folder from an earlier make are
// left out, so making a pack again does not list them as pictures.
QList<FolderFile> packPictures(QList<FolderFile> files);

// Writes the pack list (sizes measured again now; a file gone since it was
// listed stops the write, which then writes nothing), dated by the clock.
PackJobResult writePackList(const PackJob& job, const Clock& clock);

// Full paths of the job's files, in order: the sheet's input.
QStringList packFilePaths(const PackJob& job);
