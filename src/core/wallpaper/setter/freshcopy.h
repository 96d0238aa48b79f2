// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The copy of the wallpaper handed to the desktop. Desktops ignore a setting
// that did not change, and the composer writes the same file at every change,
// so the desktop gets two names in turn ("FromNET.bmp" goes out as
// "FromNET-a.bmp", then "FromNET-b.bmp", then "FromNET-a.bmp" ...). The turn is
// read from the folder itself, so a new object per change keeps alternating.

#include <QByteArray>
#include <QString>

class QImage;

class FreshCopy
{
public:
    // `sourceName` is the caller's file name; the copies take its base name.
    FreshCopy(QString folder, const QString& sourceName);

    // Writes `bytes` atomically under the name the desktop does not show now;
    // path() is then the copy's absolute path.
    bool write(const QByteArray& bytes, QString* error = nullptr);
    // The same for a picture, written as a 24-bit bitmap.
    bool writeBitmap(const QImage& picture, QString* error = nullptr);
    QString path() const { return m_path; }
    // The desktop took the new copy: the other one is shown no more.
    void keep();
    // The desktop refused it: the previous copy stays the one in use.
    void discard();

private:
    // The name the desktop does not show now, in the folder (made when
    // missing); empty when the folder cannot be made.
    QString nextPath(QString* error);

    QString m_folder;
    QString m_names[2];
    int m_written = -1;
    QString m_path;
};
