// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/net/netchange.h"

#include "core/logging.h"
#include "core/settings/settingsmodel.h"
#include "core/util/atomicfile.h"
#include "core/util/clock.h"
#include "core/util/fileutil.h"
#include "core/wallpaper/wallpaperchanger.h"

#include <QDir>
#include <QFile>

namespace {

QString downloadPath(const AppPaths& paths)
{
    return paths.appFolder + QStringLiteral("FromNET.jpg");
}

} // namespace

QString keepDownloadedPicture(const QString& appFolder, const QString& folderName,
                              const QDateTime& now, QString* error)
{
    const QString folder = withSlash(appFolder);
    const QString source = folder + QStringLiteral("FromNET.jpg");
    // No download yet: the result is empty and `error` is left untouched, so a caller reading only
    // `error` sees no failure.
    if (!fileExists(source))
        return {};
    const QString target = folder + folderName;
    // The folder is made on first use; only a failed mkpath is reported as an error.
    if (!pathExists(target) && !QDir().mkpath(target)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(target);
        return {};
    }
    // Named to the second, so two calls within the same second give the same name and the later
    // one returns empty without an error.
    const QString copy =
        withSlash(target) + now.toString(QStringLiteral("yyyyMMddHHmmss")) + u"_saved.jpg";
    if (fileExists(copy))
        return {}; // one copy per second
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return {};
    }
    // Whole or not at all, as every file the program writes.
    if (!writeFileAtomically(copy, in.readAll(), error))
        return {};
    return copy;
}

NetWallpaperChange::NetWallpaperChange(WallpaperChanger* changer, const SettingsModel* settings,
                                       AppPaths paths, const Clock* clock,
                                       QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent), m_changer(changer), m_settings(settings), m_paths(std::move(paths)),
      m_clock(clock), m_download(manager)
{
    connect(&m_download, &PictureDownload::stateChanged, this, &NetWallpaperChange::stateChanged);
    connect(&m_download, &PictureDownload::finished, this, &NetWallpaperChange::onDownloaded);
    connect(m_changer, &WallpaperChanger::finished, this, &NetWallpaperChange::onChanged);
}

bool NetWallpaperChange::start(const QString& address, bool screenSaverRun)
{
    // Refused while either road is busy: its own change, a change already running in
    // WallpaperChanger, or a transfer that has not ended; nothing is emitted then.
    if (m_busy || m_changer->isChanging() || m_download.isRunning())
        return false;
    // Busy is set before started() and the transfer start, so a slot of those signals that calls
    // start() again is refused.
    m_busy = true;
    m_address = address;
    m_screenSaverRun = screenSaverRun;
    qCInfo(lcNet).noquote() << "downloading" << address;
    Q_EMIT started(address);
    m_download.start(address); // idle, so it is taken: the end comes as finished()
    return true;
}

void NetWallpaperChange::onDownloaded(bool ok, const QByteArray& body, const QString& reason)
{
    // Ignores a finished() that comes while no change of this object runs, such as one from a
    // transfer started directly through download().
    if (!m_busy)
        return;
    Q_EMIT downloadEnded(ok);
    // The change starts from the bytes in memory; the file is written while
    // the worker decodes.
    QString refusal;
    if (ok) {
        // Set before change() so that onChanged takes the changer's finished() even should it come
        // during the call; a refusal clears it and leaves the reason in `refusal`.
        m_waitingForChanger = true;
        if (!m_changer->change(PictureSource::data(body, m_address), m_screenSaverRun, &refusal))
            m_waitingForChanger = false;
    }
    // The last download is kept as it came, error pages included; a transfer
    // that brought nothing leaves the previous file.
    if (ok || !body.isEmpty()) {
        QString error;
        if (!writeFileAtomically(downloadPath(m_paths), body, &error))
            qCWarning(lcNet).noquote() << "FromNET.jpg not written:" << error;
    }
    // A failed transfer ends here with the download's reason, and a refused change ends here too;
    // an accepted change ends later, in onChanged.
    if (!ok)
        end(false, Failure::of(FailureCode::DownloadFailed, m_address, reason));
    else if (!m_waitingForChanger)
        end(false, Failure::of(FailureCode::WallpaperNotComposed, m_address, refusal));
}

void NetWallpaperChange::onChanged(bool ok, const Failure& failure)
{
    if (!m_waitingForChanger)
        return; // a change of the local road
    // Cleared first, so any further finished() from the changer for this change is ignored.
    m_waitingForChanger = false;
    if (ok && m_settings->saveFromTheNet()) {
        QString error;
        const QString copy = keepDownloadedPicture(m_paths.appFolder, QStringLiteral("_savedAUTO"),
                                                   m_clock->now(), &error);
        // An empty error with an empty path means no copy was due (no file yet, or one of this
        // second already), which is not logged.
        if (!error.isEmpty())
            qCWarning(lcNet).noquote() << "download not kept:" << error;
        else if (!copy.isEmpty())
            qCInfo(lcNet).noquote() << "download kept as" << copy;
    }
    end(ok, failure);
}

void NetWallpaperChange::end(bool ok, const Failure& failure)
{
    // Busy is cleared before finished(), so its slots may start the next change.
    m_busy = false;
    if (!ok)
        qCInfo(lcNet).noquote() << "no change from" << m_address << "-" << failure.logText();
    Q_EMIT finished(ok, failure);
    // Checked after the emit: if a slot of finished() started a new change, the deferred exit
    // waits for that change's end instead.
    if (m_exitDeferred && !m_busy) {
        m_exitDeferred = false;
        Q_EMIT deferredExitDue();
    }
}

void NetWallpaperChange::cancelDownload()
{
    // Once the bytes have gone to the changer this does nothing and the change runs on; a
    // cancelled transfer ends through onDownloaded as DownloadFailed.
    if (m_busy && !m_waitingForChanger)
        m_download.cancel();
}

bool NetWallpaperChange::deferExit()
{
    // When idle the result is false and no deferredExitDue follows.
    if (m_busy)
        m_exitDeferred = true;
    return m_busy;
}
