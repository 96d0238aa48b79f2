#pragma once
// Walking folder trees for pictures. Safe to call from a worker thread.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>

// True for names whose extension is exactly jpg, bmp or gif, in any letter
// case ("photo.jpeg" is not taken).
bool isPictureName(QStringView fileName);

// Every picture of the folder tree: first each subfolder's tree, subfolders in
// name order without regard to case, then the folder's own pictures in name
// order; exactly one "/" between a folder and a name. Hidden entries (names
// beginning with ".") are skipped. Symbolic links to folders are followed, but
// a folder already entered in this walk is never entered again. A folder that
// cannot be read ends only its own branch. A set cancel flag ends the walk
// early with what was collected.
QStringList dirWALK(const QString& folder, const std::atomic<bool>* cancel = nullptr);

// The number of files whose name holds "." + extension anywhere, without
// regard to case (x.jpg.old counts), not empty, in the whole folder tree;
// hidden entries are skipped, every real subfolder is entered.
qint64 get_FILESnum(const QString& folder, const QString& extension = QStringLiteral("jpg"),
                    const std::atomic<bool>* cancel = nullptr);
