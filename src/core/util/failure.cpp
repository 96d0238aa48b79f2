// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/failure.h"

QString Failure::logText() const
{
    auto with = [this](const QString& what) {
        return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
    };
    switch (code) {
    case FailureCode::None:
        return {};
    case FailureCode::PictureUnreadable:
        return with(QStringLiteral("cannot read the picture %1").arg(subject));
    case FailureCode::PictureUndecodable:
        return with(QStringLiteral("cannot decode the picture %1").arg(subject));
    case FailureCode::PictureTooLarge:
        return QStringLiteral("picture %1 too large to decode (%2 pixels)").arg(subject, reason);
    case FailureCode::NoPictureShown:
        return with(QStringLiteral("%1 pictures in a row could not be shown, the last %2")
                        .arg(count)
                        .arg(subject));
    case FailureCode::NoFolderTicked:
        return QStringLiteral("no folder is ticked");
    case FailureCode::NoPictures:
        return QStringLiteral("the ticked folders hold no pictures");
    case FailureCode::DownloadFailed:
        return with(QStringLiteral("cannot download %1").arg(subject));
    case FailureCode::FolderGone:
        return QStringLiteral("folder %1 is gone").arg(subject);
    case FailureCode::FolderUnreadable:
        return with(QStringLiteral("cannot read the folder %1").arg(subject));
    case FailureCode::WallpaperNotComposed:
        return with(QStringLiteral("cannot make the wallpaper of %1").arg(subject));
    case FailureCode::WallpaperNotSet:
        return with(QStringLiteral("the desktop did not take the wallpaper"));
    case FailureCode::NoDesktopBackend:
        return QStringLiteral("no way to set the wallpaper on this desktop (%1; set "
                              "PARVELA_WALLPAPER_BACKEND to choose one)")
            .arg(subject);
    case FailureCode::FileNotWritten:
        return with(QStringLiteral("cannot write %1").arg(subject));
    }
    return with(subject);
}
