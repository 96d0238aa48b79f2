// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// DesktopMonitors and MonitorInfo: the monitors of the desktop with their rectangles,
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

class MonitorInfo
{
public:
    MonitorInfo() = default;
    explicit MonitorInfo(const ScreenFigures& figures);

    // The system's monitor; null for a monitor built from figures alone or
    // once the screen has gone.
    QScreen* screen() const { return m_screen; }
    int left() const { return m_rect.left(); }
    int top() const { return m_rect.top(); }
    int width() const { return m_rect.width(); }
    int height() const { return m_rect.height(); }
    int workLeft() const { return m_work.left(); }
    int workTop() const { return m_work.top(); }
    int workWidth() const { return m_work.width(); }
    int workHeight() const { return m_work.height(); }
    bool isPrimary() const { return m_primary; }
    const QString& name() const { return m_name; }

    QRect rect() const { return m_rect; }
    QRect workRect() const { return m_work; }

private:
    QPointer<QScreen> m_screen;
    QRect m_rect;
    QRect m_work;
    bool m_primary = false;
    QString m_name;
};

class DesktopMonitors
{
public:
    // Filled from the running application's screens (on the GUI thread, as
    // every QScreen query).
    DesktopMonitors();
    // Filled from the given figures, in that order (no application needed).
    explicit DesktopMonitors(const QList<ScreenFigures>& screens);

    // Lists the application's screens again, primary flag and all.
    void refresh();

    int monitorCount() const { return int(m_monitors.size()); }
    // Counted from 0, in the order the screens came; an empty monitor outside
    // 0..count-1.
    MonitorInfo monitor(int index) const;

    // The rectangle that holds every monitor. When that comes out empty (no
    // screen reported yet, or only empty ones) the primary screen stands in,
    // so a composer asked for the whole desktop still gets a canvas.
    int virtualScreenWidth() const { return virtualRect().width(); }
    int virtualScreenHeight() const { return virtualRect().height(); }
    int virtualScreenLeft() const;
    int virtualScreenTop() const;

    // The monitor that holds the point, given in device pixels of the virtual
    // screen; nothing when none does.
    std::optional<MonitorInfo> monitorForPoint(int x, int y) const;

    // The primary monitor's size; an empty size when there is no monitor.
    QSize primarySize() const;
    // Twips per device pixel of the primary screen (1440 / its logical DPI,
    // 15 at 96 DPI); 15 when there is no screen to ask.
    double twipsPerPixelX() const { return m_twipsPerPixelX; }
    double twipsPerPixelY() const { return m_twipsPerPixelY; }

private:
    void fill(const QList<ScreenFigures>& screens);
    QRect virtualRect() const;

    QList<MonitorInfo> m_monitors;
    double m_twipsPerPixelX = 15.0;
    double m_twipsPerPixelY = 15.0;
};
