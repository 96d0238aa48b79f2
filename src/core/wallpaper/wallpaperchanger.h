// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one road from a picture to the desktop: the settings and the screens
// make the job, a worker decodes and composes the picture, saves
// appFolder + "FromNET.bmp" and hands it to the desktop's setter. One change
// at a time; the last picture decoded for a change is remembered for the
// favourites.

#include "core/util/apppaths.h"
#include "core/util/failure.h"
#include "core/wallpaper/calendar.h"
#include "core/wallpaper/composer.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class SettingsModel;

// Where a picture comes from: a file, or bytes already in memory (a download).
struct PictureSource
{
    // The file's path, or the address the bytes came from: the caption and
    // the credit line are made from it.
    QString name;
    QByteArray bytes;
    bool inMemory = false;
    // Downloaded: centre, tile and fit then keep the picture at its own size.
    bool fromTheNet = false;

    static PictureSource file(const QString& path) { return {path, {}, false, false}; }
    static PictureSource data(QByteArray bytes, const QString& name)
    {
        return {name, std::move(bytes), true, true};
    }
};

// The canvas a change composes on: a downloaded picture keeps its own size
// in centre, tile and fit, for the desktop to place; everything else, and
// zoom always, is fitted to the screen canvas.
CanvasKind canvasFor(const PictureSource& picture, int layoutIndex);

class WallpaperChanger : public QObject
{
    Q_OBJECT
public:
    // Makes the setter for a backend; called on the worker, once per change.
    using SetterFactory = std::function<std::unique_ptr<WallpaperSetter>(
        WallpaperBackend backend, WallpaperSetterOptions options)>;

    // Without a factory, the real backends (makeWallpaperSetter).
    WallpaperChanger(const SettingsModel* settings, AppPaths paths, const Clock* clock,
                     SetterFactory makeSetter = {}, QObject* parent = nullptr);
    // Waits for a change under way: its worker may still be using the setter.
    ~WallpaperChanger() override;

    // The calendar styles every later change draws with, while "Insert" is on.
    void setCalendarStyles(const CalendarStyles& styles) { m_calendarStyles = styles; }
    const CalendarStyles& calendarStyles() const { return m_calendarStyles; }

    // Takes the place of the real backends from the next change on: tests
    // watch what the desktop is handed, or let it refuse.
    void setSetterFactory(SetterFactory makeSetter) { m_makeSetter = std::move(makeSetter); }

    // None (the default) sets nothing: every change then fails. `session`
    // says what the backend was chosen for (describeSession); a failure
    // names both, so that the user and the log see what was tried where.
    void setBackend(WallpaperBackend backend, QString session = {});
    WallpaperBackend backend() const { return m_backend; }

    // Starts making `picture` the wallpaper; `screenSaverRun` picks the
    // caption of a change asked for by the screen saver. False, with nothing
    // done, while another change runs.
    bool change(const PictureSource& picture, bool screenSaverRun = false,
                QString* error = nullptr);
    bool isChanging() const { return m_changing; }

    // Ending the program during a change would leave the desktop half set.
    // True when a change runs: deferredExitDue follows its end.
    bool deferExit();

    // saveFavouritePicture of the last picture loaded for a change (favouritePictureName),
    // at its own size: decoded again from its file, or from the downloaded
    // bytes. Answered by favouriteSaved, false with the reason when no picture
    // has been loaded for a change yet or it can no longer be read (its file
    // removed meanwhile).
    void saveCurrentFavourite();
    // saveFavouritePicture of any picture, named by the clock's time.
    void saveFavourite(const QImage& picture);

    // The file or address the current wallpaper came from; empty before the
    // first change.
    QString currentPictureName() const { return m_wallpaperName; }
    // The file or address saveCurrentFavourite saves: the last picture a
    // change decoded in this run, whether or not the desktop then took it;
    // empty before the first.
    QString favouritePictureName() const { return m_source ? m_source->name : QString(); }

Q_SIGNALS:
    void started(const QString& pictureName);
    // The change has ended; `failure` says why it failed (already logged).
    void finished(bool ok, const Failure& failure);
    void deferredExitDue();
    void favouriteSaved(bool ok, const QString& reason);

private:
    struct Job;
    struct Result
    {
        Failure failure;
        bool decoded = false; // the picture was read, whatever came after
        bool ok() const { return !failure.failed(); }
    };
    static Result run(const Job& job, const SetterFactory& makeSetter);
    void onChangeDone();

    const SettingsModel* m_settings;
    AppPaths m_paths;
    const Clock* m_clock;
    SetterFactory m_makeSetter;
    WallpaperBackend m_backend = WallpaperBackend::None;
    QString m_session;
    CalendarStyles m_calendarStyles;
    QFutureWatcher<Result> m_watcher;
    bool m_changing = false;
    bool m_exitDeferred = false;
    PictureSource m_changingSource;
    QString m_wallpaperName;
    // The last picture a change decoded, for the favourites: also when the
    // desktop then refused the wallpaper, as the favourite is the last
    // picture loaded for a change. Nothing before the first such change; a
    // picture that could not be read does not replace it. Not its pixels: decoded for
    // the screen they are not the favourite, and they would hold megabytes
    // between changes. A downloaded picture's bytes stay, as nothing else
    // holds them.
    std::optional<PictureSource> m_source;
};
