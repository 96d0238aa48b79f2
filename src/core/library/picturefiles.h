// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Walking folder trees for pictures. Safe to call from a worker thread.

#include "core/util/failure.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// True for names whose extension is exactly jpg, bmp or gif, in any letter
// case ("photo.jpeg" is not taken).
bool isPictureName(QStringView fileName);

// Every picture of the folder tree: first each subfolder's tree, subfolders in
// name order without regard to case, then the folder's own pictures in name
// order; exactly one "/" between a folder and a name. Hidden entries (names
// beginning with ".") are skipped. Symbolic links to folders are followed, but
// a folder already entered in this walk is never entered again. A folder that
// cannot be read ends only its own branch.
QStringList listPictureFiles(const QString& folder);
// The same for a walk that is part of a longer work: once `work` is cancelled
// the walk ends, at the next folder, with what was collected.
QStringList listPictureFiles(const QString& folder, const QFuture<void>& work);

// Told each folder's path as a walk enters it, before the folder is read;
// whatever it does to the tree (removing the folder, say) the walk meets as
// it would a change made by anyone else at that moment.
using FolderEntered = std::function<void(const QString& folder)>;
QStringList listPictureFiles(const QString& folder, const FolderEntered& entered);

// FolderUnreadable, with the system's reason, when the folder itself cannot
// be opened and listed (no permission, not a folder); nothing when it can.
// A walk of such a folder finds nothing: this tells why.
Failure folderReadFailure(const QString& folder);

// The number of files whose name holds "." + extension anywhere, without
// regard to case (x.jpg.old counts), not empty, in the whole folder tree;
// hidden entries are skipped, every real subfolder is entered.
qint64 countMatchingFiles(const QString& folder, const QString& extension = QStringLiteral("jpg"));
// The same, ending early (with the count so far) once `work` is cancelled.
qint64 countMatchingFiles(const QString& folder, const QString& extension,
                          const QFuture<void>& work);
// The same, telling each folder as it is entered.
qint64 countMatchingFiles(const QString& folder, const QString& extension,
                          const FolderEntered& entered);
