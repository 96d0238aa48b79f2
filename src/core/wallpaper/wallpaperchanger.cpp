// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/wallpaperchanger.h"

#include "core/logging.h"
#include "core/settings/settingsmodel.h"
#include "core/util/clock.h"
#include "core/wallpaper/bmpwriter.h"
#include "core/wallpaper/favourites.h"
#include "core/wallpaper/memoryrelease.h"
#include "core/wallpaper/monitors.h"
#include "core/wallpaper/pictureloader.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

struct WallpaperChanger::Job
{
    PictureSource picture;
    ComposeRequest compose; // everything but the picture itself
    QString outputPath;     // appFolder + "FromNET.bmp"
    int style = 2;          // for the setter: 0 centre, 1 tile, 2 stretch
    bool spanned = false;   // the canvas covers every monitor
    WallpaperBackend backend = WallpaperBackend::None;
    QString session; // what the backend was chosen for
    WallpaperSetterOptions setterOptions;
};

namespace {

// makeWALLPAPER's style rule: zoom (3) is handed over as stretch (2).
int setterStyleFor(int layoutIndex)
{
    return layoutIndex == LayoutZoom ? 2 : layoutIndex;
}

LoadedPicture load(const PictureSource& source, QSize target = QSize())
{
    if (!source.inMemory)
        return loadPicture(source.name, target, LoadScope::DrawnPart);
    LoadedPicture picture = loadPicture(source.bytes, target, LoadScope::DrawnPart);
    if (!picture.ok())
        picture.failure.subject = source.name;
    return picture;
}

// The desktop counts in device pixels.
QList<MonitorArea> monitorAreas()
{
    QList<MonitorArea> areas;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qreal dpr = screen->devicePixelRatio();
        areas.append(
            {screen->name(), QRect(QPoint(qRound(g.x() * dpr), qRound(g.y() * dpr)),
                                   QSize(qRound(g.width() * dpr), qRound(g.height() * dpr)))});
    }
    return areas;
}

} // namespace

CanvasKind canvasFor(const PictureSource& picture, int layoutIndex)
{
    return picture.fromTheNet && layoutIndex != LayoutZoom ? CanvasKind::Picture
                                                           : CanvasKind::Screen;
}

WallpaperChanger::WallpaperChanger(const SettingsModel* settings, AppPaths paths,
                                   const Clock* clock, SetterFactory makeSetter, QObject* parent)
    : QObject(parent), m_settings(settings), m_paths(std::move(paths)), m_clock(clock),
      m_makeSetter(std::move(makeSetter))
{
    mapLargeBlocksApart();
    if (!m_makeSetter) {
        m_makeSetter = [](WallpaperBackend backend, WallpaperSetterOptions options) {
            return makeWallpaperSetter(backend, std::move(options));
        };
    }
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this, &WallpaperChanger::onChangeDone);
}

WallpaperChanger::~WallpaperChanger()
{
    m_watcher.waitForFinished();
}

void WallpaperChanger::setBackend(WallpaperBackend backend, QString session)
{
    m_backend = backend;
    m_session = std::move(session);
    qCInfo(lcWallpaper).noquote() << "wallpaper backend:" << wallpaperBackendName(backend)
                                  << (m_session.isEmpty() ? QString() : u"for " + m_session);
}

bool WallpaperChanger::change(const PictureSource& picture, bool screenSaverRun, QString* error)
{
    if (m_changing) {
        if (error)
            *error =
                QStringLiteral("a change to %1 is already under way").arg(m_changingSource.name);
        return false;
    }
    // The screens are read here, on the GUI thread; the worker gets copies.
    const DesktopMonitors monitors;
    const bool dual = m_settings->dualScreen();
    QSize canvas = dual ? QSize(monitors.virtualScreenWidth(), monitors.virtualScreenHeight())
                        : monitors.primarySize();
    if (canvas.isEmpty())
        canvas = monitors.primarySize();

    const int layout = m_settings->desktopMode();
    Job job;
    job.picture = picture;
    job.compose.canvasPixels = canvas;
    job.compose.twipsPerPixelX = monitors.twipsPerPixelX();
    job.compose.twipsPerPixelY = monitors.twipsPerPixelY();
    job.compose.layoutIndex = layout;
    job.compose.saveName = m_settings->saveName();
    job.compose.captionPosition = QString::number(m_settings->captionPosition());
    job.compose.screenSaverRun = screenSaverRun;
    job.compose.canvas = canvasFor(picture, layout);
    if (m_settings->calendarInsert())
        job.compose.calendar =
            calendarPainter(m_calendarStyles, m_settings->monthsIndex() + 1, *m_clock);
    job.compose.calendarArea = calendarArea(monitors, dual);
    job.outputPath = m_paths.appFolder + QStringLiteral("FromNET.bmp");
    job.style = setterStyleFor(layout);
    // Only the screen canvas is made for the whole virtual screen; a picture
    // at its own size is placed by the desktop on each screen.
    job.spanned = job.compose.canvas == CanvasKind::Screen && dual && monitors.monitorCount() > 1;
    job.backend = m_backend;
    job.session = m_session;
    job.setterOptions.copyFolder = m_paths.appFolder + QStringLiteral("desktop/");
    job.setterOptions.monitors = monitorAreas();

    m_changing = true;
    m_changingSource = picture;
    Q_EMIT started(picture.name);
    m_watcher.setFuture(QtConcurrent::run(&WallpaperChanger::run, std::move(job), m_makeSetter));
    return true;
}

WallpaperChanger::Result WallpaperChanger::run(const Job& job, const SetterFactory& makeSetter)
{
    Result r;
    QImage canvas;
    {
        // The picture canvas is the picture at its own size: decoded whole,
        // up to the loader's memory cap.
        const bool onScreen = job.compose.canvas == CanvasKind::Screen;
        LoadedPicture pic = load(job.picture, onScreen ? job.compose.canvasPixels : QSize());
        if (!pic.ok()) {
            r.failure = pic.failure;
            return r;
        }
        r.decoded = true;
        ComposeRequest compose = job.compose;
        // Moved in: the composer lets go of it once it is drawn.
        compose.picture = std::move(pic.image);
        compose.naturalSize = pic.naturalSize;
        compose.pictureRegion = pic.region;
        compose.sourceName = job.picture.name;
        ComposeResult composed = composeWallpaper(std::move(compose));
        if (!composed.ok()) {
            r.failure = composed.failure;
            return r;
        }
        if (!saveBmp24(composed.image, job.outputPath, &r.failure))
            return r;
        canvas = std::move(composed.image);
    }
    // The picture is let go here; the setter takes the canvas just written
    // instead of reading the bitmap back and decoding it again.
    const std::unique_ptr<WallpaperSetter> setter = makeSetter(job.backend, job.setterOptions);
    if (!setter) {
        r.failure = Failure::of(FailureCode::NoDesktopBackend, job.session);
        return r;
    }
    QString refusal;
    if (!setter->setDesktopWallpaper(job.outputPath, canvas, job.style, job.spanned, &refusal)) {
        // Which way was tried, and for which desktop, come first: the
        // command's own words alone do not say why that way was taken.
        const QString tried =
            job.session.isEmpty()
                ? wallpaperBackendName(job.backend)
                : QStringLiteral("%1 (%2)").arg(wallpaperBackendName(job.backend), job.session);
        r.failure = Failure::of(FailureCode::WallpaperNotSet, job.picture.name,
                                tried + QStringLiteral(": ") + refusal);
    }
    return r;
}

void WallpaperChanger::onChangeDone()
{
    const Result r = m_watcher.result();
    m_changing = false;
    if (r.decoded)
        m_source = m_changingSource;
    if (r.ok()) {
        m_wallpaperName = m_changingSource.name;
    } else {
        // The previous wallpaper stays; the user is told by whoever asked.
        qCWarning(lcWallpaper).noquote() << "wallpaper not changed:" << r.failure.logText();
    }
    m_changingSource = {};
    releaseFreeMemory();
    Q_EMIT finished(r.ok(), r.failure);
    if (m_exitDeferred && !m_changing) {
        m_exitDeferred = false;
        Q_EMIT deferredExitDue();
    }
}

bool WallpaperChanger::deferExit()
{
    if (m_changing)
        m_exitDeferred = true;
    return m_changing;
}

void WallpaperChanger::saveCurrentFavourite()
{
    if (!m_source) {
        // No picture loaded for a change yet in this run: nothing to save,
        // and nothing fails.
        Q_EMIT favouriteSaved(
            false, QStringLiteral("no picture has been loaded for a change in this run yet"));
        return;
    }
    // The wallpaper's picture was decoded small for the screen: the favourite
    // is the picture at its own size.
    auto* watcher = new QFutureWatcher<LoadedPicture>(this);
    connect(watcher, &QFutureWatcher<LoadedPicture>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const LoadedPicture full = watcher->result();
        if (full.ok()) {
            saveFavourite(full.image);
            return;
        }
        qCWarning(lcWallpaper).noquote() << "favourite not saved:" << full.failure.logText();
        Q_EMIT favouriteSaved(false, full.failure.logText());
    });
    watcher->setFuture(QtConcurrent::run([source = *m_source] { return load(source); }));
}

void WallpaperChanger::saveFavourite(const QImage& picture)
{
    const QString folder = m_paths.favouritesFolder;
    const QDateTime now = m_clock->now();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QString error = watcher->result();
        if (!error.isEmpty())
            qCWarning(lcWallpaper).noquote() << "favourite not saved:" << error;
        Q_EMIT favouriteSaved(error.isEmpty(), error);
    });
    watcher->setFuture(QtConcurrent::run([picture, folder, now] {
        QString error;
        saveFavouritePicture(picture, folder, now, &error);
        return error;
    }));
}
