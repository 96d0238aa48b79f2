// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// cMonitors and cMonitor: the monitors of the desktop with their rectangles,
// work areas and names, and the virtual screen that holds them all. Figures
// are device pixels in virtual-screen coordinates, as the wallpaper needs them.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <optional>

// What one screen reports, in Qt's terms: geometries in device-independent
// pixels (top-left corners in device pixels, as Qt keeps them) and the scale
// between the two. Tests build these by hand; Refresh() takes them from Qt.
struct ScreenFigures
{
    QRect geometry;
    QRect availableGeometry;
    qreal devicePixelRatio = 1.0;
    bool primary = false;
    QString name;
    int depth = 24;
    qreal logicalDpiX = 96.0;
    qreal logicalDpiY = 96.0;
    QScreen* screen = nullptr;

    static ScreenFigures of(QScreen* screen);
};

class cMonitor
{
public:
    cMonitor() = default;
    explicit cMonitor(const ScreenFigures& figures);

    // The system's monitor; null for a monitor built from figures alone or
    // once the screen has gone.
    QScreen* hMonitor() const { return m_screen; }
    int Left() const { return m_rect.left(); }
    int Top() const { return m_rect.top(); }
    int Width() const { return m_rect.width(); }
    int Height() const { return m_rect.height(); }
    int WorkLeft() const { return m_work.left(); }
    int WorkTop() const { return m_work.top(); }
    int WorkWidth() const { return m_work.width(); }
    int WorkHeight() const { return m_work.height(); }
    bool IsPrimary() const { return m_primary; }
    const QString& Name() const { return m_name; }

    QRect rect() const { return m_rect; }
    QRect workRect() const { return m_work; }

private:
    QPointer<QScreen> m_screen;
    QRect m_rect;
    QRect m_work;
    bool m_primary = false;
    QString m_name;
};

class cMonitors
{
public:
    // Filled from the running application's screens (on the GUI thread, as
    // every QScreen query).
    cMonitors();
    // Filled from the given figures, in that order (no application needed).
    explicit cMonitors(const QList<ScreenFigures>& screens);

    // Lists the application's screens again, primary flag and all.
    void Refresh();

    int MonitorCount() const { return int(m_monitors.size()); }
    // 1-based, as everywhere in the program; an empty monitor outside 1..count.
    cMonitor Monitor(int index) const;

    // The rectangle that holds every monitor. When that comes out empty (no
    // screen reported yet, or only empty ones) the primary screen stands in,
    // so a composer asked for the whole desktop still gets a canvas.
    int VirtualScreenWidth() const { return virtualRect().width(); }
    int VirtualScreenHeight() const { return virtualRect().height(); }
    int VirtualScreenLeft() const;
    int VirtualScreenTop() const;

    // The monitor that holds the point, given in device pixels of the virtual
    // screen; nothing when none does.
    std::optional<cMonitor> MonitorForPoint(int x, int y) const;

    // The primary monitor's size; an empty size when there is no monitor.
    QSize primarySize() const;
    // Twips per device pixel of the primary screen (1440 / its logical DPI,
    // 15 at 96 DPI); 15 when there is no screen to ask.
    double twipsPerPixelX() const { return m_twipsPerPixelX; }
    double twipsPerPixelY() const { return m_twipsPerPixelY; }

private:
    void fill(const QList<ScreenFigures>& screens);
    QRect virtualRect() const;

    QList<cMonitor> m_monitors;
    double m_twipsPerPixelX = 15.0;
    double m_twipsPerPixelY = 15.0;
};
