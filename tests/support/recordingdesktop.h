// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A desktop that notes what each change hands it (the bitmap's path, its
// pixels, the style, whether it spans the screens) and can refuse or hold a
// change. The setters run on the change's worker; read after the change has
// finished. Header only: link parvela_core.

#include "core/wallpaper/setter/wallpapersetter.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <memory>

struct RecordingDesktop
{
    struct Handed
    {
        WallpaperBackend backend;
        QString file;
        QImage picture;
        WallpaperStyle style;
        bool spanned;
        WallpaperSetterOptions options;
    };

    QMutex mutex;
    QList<Handed> handed;
    QString refusal;                // when set, the desktop refuses with this
    std::atomic<bool> hold = false; // when set, a setter waits for `release` once inside
    QSemaphore entered;             // one per setter that has been reached
    QSemaphore release;

    QList<Handed> seen()
    {
        QMutexLocker lock(&mutex);
        return handed;
    }
};

class RecordingSetter : public WallpaperSetter
{
public:
    RecordingSetter(WallpaperBackend backend, WallpaperSetterOptions options,
                    std::shared_ptr<RecordingDesktop> desktop)
        : WallpaperSetter(std::move(options)), m_backend(backend), m_desktop(std::move(desktop))
    {
    }
    WallpaperBackend backend() const override { return m_backend; }

    // A WallpaperChanger::SetterFactory whose setters note into `desktop`.
    static auto factory(std::shared_ptr<RecordingDesktop> desktop)
    {
        return [desktop](WallpaperBackend backend,
                         WallpaperSetterOptions options) -> std::unique_ptr<WallpaperSetter> {
            return std::make_unique<RecordingSetter>(backend, std::move(options), desktop);
        };
    }

protected:
    bool apply(const Request& request, QString* error) override
    {
        m_desktop->entered.release();
        if (m_desktop->hold)
            m_desktop->release.acquire();
        QMutexLocker lock(&m_desktop->mutex);
        m_desktop->handed.append(
            {m_backend, request.file, request.picture, request.style, request.spanned, options()});
        if (m_desktop->refusal.isEmpty())
            return true;
        return fail(error, m_desktop->refusal);
    }
    // The file as the changer wrote it, not a copy.
    bool wantsFreshName(bool) const override { return false; }

private:
    WallpaperBackend m_backend;
    std::shared_ptr<RecordingDesktop> m_desktop;
};
