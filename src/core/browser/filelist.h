// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The file list Tessorin and its renamer work from: the plain files of one
// folder that match a pattern such as "*.jpg", sorted by name without regard
// to case. Hidden files, folders and dangling links are left out.

#include <QList>
#include <QString>

struct FolderFile
{
    QString name; // file name only
    qint64 size = 0;
};

// Patterns as the "show only" box offers them ("*.*", "*.jpg" ...), several
// separated by ";"; letter case does not matter ("*.jpg" finds "A.JPG").
// "*.*" and an empty pattern match every file, with or without a dot.
// An unreadable or missing folder gives an empty list and, when `ok` is set,
// false there.
QList<FolderFile> listFolderFiles(const QString& folder, const QString& pattern,
                                  bool* ok = nullptr);

// Sum of the sizes (64-bit: a folder may hold more than 4 GiB).
qint64 totalSize(const QList<FolderFile>& files);

// Order of the list: case-blind, then the exact text as tie-break.
bool fileNameLess(const QString& a, const QString& b);
