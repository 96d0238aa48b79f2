// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/openwithdesktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool openWithDesktop(const QString& target)
{
    if (target.isEmpty())
        return false;
    // Local paths first: a file name may well contain a colon.
    if (target.startsWith(u'/') || QFileInfo::exists(target))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    const QUrl url(target, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
