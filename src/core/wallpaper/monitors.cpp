// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/monitors.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

QSize toDevice(QSize size, qreal ratio)
{
    // Rounds to the nearest pixel. Example: 1280 at ratio 1.5 gives 1920.
    return QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
}

double twipsPerPixel(qreal logicalDpi, qreal ratio)
{
    const qreal devicePixelsPerInch = logicalDpi * ratio;
    // 1440 twips make an inch. Example: 96 DPI at ratio 1 gives 15, and at ratio 2 gives 7.5. A
    // DPI or ratio of zero or less falls back to 15.
    return devicePixelsPerInch > 0 ? 1440.0 / devicePixelsPerInch : 15.0;
}

} // namespace

ScreenFigures ScreenFigures::of(QScreen* screen)
{
    ScreenFigures f;
    // A null screen gives the default figures.
    if (!screen)
        return f;
    f.geometry = screen->geometry();
    f.availableGeometry = screen->availableGeometry();
    f.devicePixelRatio = screen->devicePixelRatio();
    f.primary = screen == QGuiApplication::primaryScreen();
    f.name = screen->name();
    f.depth = screen->depth();
    f.logicalDpiX = screen->logicalDotsPerInchX();
    f.logicalDpiY = screen->logicalDotsPerInchY();
    f.screen = screen;
    return f;
}

// Qt keeps a screen's top-left corner in device pixels and divides only its
// size by the scale factor; the work area is scaled about that corner.
MonitorInfo::MonitorInfo(const ScreenFigures& f)
    : m_screen(f.screen), m_primary(f.primary), m_name(f.name.section(QChar(0), 0, 0))
{
    // A ratio of zero or less is taken as 1.
    const qreal ratio = f.devicePixelRatio > 0 ? f.devicePixelRatio : 1.0;
    const QPoint origin = f.geometry.topLeft();
    // The origin stays as it is and only the size is scaled. Example: geometry (1920, 0, 1280 ×
    // 720) at 1.5 gives (1920, 0, 1920 × 1080).
    m_rect = QRect(origin, toDevice(f.geometry.size(), ratio));
    // Without a valid work area, m_work keeps QRect's empty default.
    if (f.availableGeometry.isValid()) {
        const QPoint offset = f.availableGeometry.topLeft() - origin;
        // The work area's offset from the origin is scaled too. Example: available (1920, 30, 1280
        // × 690) at 1.5 gives (1920, 45, 1920 × 1035).
        m_work = QRect(origin + QPoint(int(std::lround(offset.x() * ratio)),
                                       int(std::lround(offset.y() * ratio))),
                       toDevice(f.availableGeometry.size(), ratio));
    }
}

DesktopMonitors::DesktopMonitors()
{
    refresh();
}

DesktopMonitors::DesktopMonitors(const QList<ScreenFigures>& screens)
{
    fill(screens);
}

void DesktopMonitors::refresh()
{
    QList<ScreenFigures> figures;
    if (qGuiApp) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (QScreen* s : screens)
            figures.append(ScreenFigures::of(s));
    }
    fill(figures);
}

void DesktopMonitors::fill(const QList<ScreenFigures>& screens)
{
    m_monitors.clear();
    // The twips are reset so that an empty list leaves 15 from a previous fill.
    m_twipsPerPixelX = m_twipsPerPixelY = 15.0;
    const ScreenFigures* primary = nullptr;
    for (const ScreenFigures& f : screens) {
        m_monitors.append(MonitorInfo(f));
        // The first screen marked primary supplies the twips. With none marked, the first screen
        // does.
        if (f.primary && !primary)
            primary = &f;
    }
    if (!primary && !screens.isEmpty())
        primary = &screens.first();
    if (primary) {
        m_twipsPerPixelX = twipsPerPixel(primary->logicalDpiX, primary->devicePixelRatio);
        m_twipsPerPixelY = twipsPerPixel(primary->logicalDpiY, primary->devicePixelRatio);
    }
}

MonitorInfo DesktopMonitors::monitor(int index) const
{
    // An index out of range gives a default-built MonitorInfo, with empty rectangles, no name and
    // no primary flag.
    if (index < 0 || index >= monitorCount())
        return MonitorInfo();
    return m_monitors.at(index);
}

QSize DesktopMonitors::primarySize() const
{
    for (const MonitorInfo& m : m_monitors) {
        if (m.isPrimary())
            return m.rect().size();
    }
    // With no monitor marked primary, the first monitor's size is used.
    return m_monitors.isEmpty() ? QSize(0, 0) : m_monitors.first().rect().size();
}

QRect DesktopMonitors::virtualRect() const
{
    QRect all;
    for (const MonitorInfo& m : m_monitors)
        all = all.united(m.rect());
    // An empty union falls back to the primary size at 0, 0, which is itself empty when there are
    // no monitors.
    if (all.isEmpty())
        return QRect(QPoint(0, 0), primarySize());
    return all;
}

int DesktopMonitors::virtualScreenLeft() const
{
    if (m_monitors.isEmpty())
        return 0;
    // The leftmost edge of any monitor, whether or not the monitors overlap or leave gaps.
    return std::min_element(
               m_monitors.cbegin(), m_monitors.cend(),
               [](const MonitorInfo& a, const MonitorInfo& b) { return a.left() < b.left(); })
        ->left();
}

int DesktopMonitors::virtualScreenTop() const
{
    if (m_monitors.isEmpty())
        return 0;
    return std::min_element(
               m_monitors.cbegin(), m_monitors.cend(),
               [](const MonitorInfo& a, const MonitorInfo& b) { return a.top() < b.top(); })
        ->top();
}

std::optional<MonitorInfo> DesktopMonitors::monitorForPoint(int x, int y) const
{
    // Where monitors overlap, the first one in list order wins.
    for (const MonitorInfo& m : m_monitors) {
        if (m.rect().contains(x, y))
            return m;
    }
    return std::nullopt;
}
