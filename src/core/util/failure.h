// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What went wrong, as data: a code, and what it concerns (the file, folder or
// address) with the system's own reason. The core hands failures on as they
// are; whoever shows one to the user turns it into the current language's
// text (failureText), so that no failure reaches the user as the core's
// English, and logText gives the developer's log its line.

#include <QString>

enum class FailureCode
{
    None,
    // A picture: `subject` is its file or address, `reason` the system's
    // (or the decoder's) words.
    PictureUnreadable,  // cannot be opened, or is no picture at all
    PictureUndecodable, // a picture, but its data cannot be decoded
    PictureTooLarge,    // `reason` is its size, "W x H"
    // Several pictures one after another could not be shown: `count` of
    // them, the last one's failure in `subject` and `reason`.
    NoPictureShown,
    NoFolderTicked,
    NoPictures,       // ticked folders, but no picture in any of them
    DownloadFailed,   // `subject` the address
    FolderGone,       // `subject` the folder: removed or unmounted
    FolderUnreadable, // `subject` the folder
    WallpaperNotComposed,
    WallpaperNotSet,  // the desktop refused it; `reason` says how
    NoDesktopBackend, // no known way to set the wallpaper here
    FileNotWritten,   // `subject` the file
};

struct Failure
{
    FailureCode code = FailureCode::None;
    QString subject;
    QString reason;
    int count = 0;

    static Failure of(FailureCode code, QString subject = {}, QString reason = {})
    {
        return Failure{code, std::move(subject), std::move(reason), 0};
    }

    bool failed() const { return code != FailureCode::None; }
    // One line in English for the log (the user never reads it).
    QString logText() const;

    friend bool operator==(const Failure&, const Failure&) = default;
};
