// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/statusbar.h"

#include "core/util/clock.h"
#include "gui/common/twips.h"
#include "gui/parvela/busyindicator.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace {

// Space between a panel's column and the rectangle a hosted control gets.
constexpr int PanelInset = 2;
// Room between a panel's edge and its text.
constexpr int TextPadding = 3;
// The clock timer fires this long after the minute turns, so that a timer
// that is a little early still finds the new minute.
constexpr int ClockSlackMs = 30;

QColor separatorColour(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlpha(48);
    return c;
}

// The locale's short time format without seconds: the panel changes once a
// minute.
QString shortTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+([.,]z+)?"));
    format.remove(seconds);
    return format.trimmed();
}

} // namespace

MainStatusBar::MainStatusBar(QWidget* parent)
    : QStatusBar(parent), m_clock(&SystemClock::instance()), m_clockTimer(this)
{
    // The window's edges resize it; a grip would cover part of panel 4.
    setSizeGripEnabled(false);
    updateHeight();

    m_indicator = new BusyIndicator(this);
    m_indicator->setObjectName(QStringLiteral("pBAR"));
    m_indicator->setIndicatorStyle(2);
    m_indicator->setStepInterval(25);
    m_indicator->setRunning(false);

    // One wake-up per minute, and none at all while the bar is hidden.
    m_clockTimer.setObjectName(QStringLiteral("clockTimer"));
    m_clockTimer.setSingleShot(true);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        refreshClock();
        scheduleClock();
    });
    refreshClock();
    placeIndicator();
}

void MainStatusBar::setPanelText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update(panelRect(1));
}

QString MainStatusBar::panelText() const
{
    return m_text;
}

void MainStatusBar::setFailureText(const QString& text)
{
    if (text == m_failureText)
        return;
    m_failureText = text;
    setToolTip(text);
    updateHeight();
    relayoutPanels();
}

int MainStatusBar::failureRowHeight() const
{
    // Two lines: a file's path and the system's reason seldom fit in one.
    return m_failureText.isEmpty() ? 0 : 2 * fontMetrics().height() + 2 * PanelInset;
}

QString MainStatusBar::dateText() const
{
    return m_dateText;
}

QString MainStatusBar::timeText() const
{
    return m_timeText;
}

void MainStatusBar::setClock(const Clock* clock)
{
    m_clock = clock ? clock : &SystemClock::instance();
    refreshClock();
    if (isVisible())
        scheduleClock();
}

BusyIndicator* MainStatusBar::indicator() const
{
    return m_indicator;
}

void MainStatusBar::setIndicatorVisibleAtRest(bool visible)
{
    m_indicatorVisibleAtRest = visible;
    if (!isBusy())
        m_indicator->setVisible(visible);
}

void MainStatusBar::beginBusy()
{
    if (m_busyWorks++ > 0)
        return;
    m_indicator->show();
    m_indicator->setRunning(true);
}

void MainStatusBar::endBusy()
{
    if (m_busyWorks == 0 || --m_busyWorks > 0)
        return;
    m_indicator->setRunning(false);
    m_indicator->setVisible(m_indicatorVisibleAtRest);
}

MainStatusBar::Column MainStatusBar::column(int panel) const
{
    const int indicatorWidth = twips::toPixelsX(this, IndicatorPanelTwips);
    // The clock panels widen when the locale's texts need more room than
    // their design widths (a month name, an AM/PM marker): a clipped date or
    // time is no use.
    const auto clockWidth = [this](int widthTwips, const QString& text) {
        return std::max(twips::toPixelsX(this, widthTwips),
                        fontMetrics().horizontalAdvance(text) + 2 * (PanelInset + TextPadding));
    };
    const int dateWidth = clockWidth(DatePanelTwips, m_dateText);
    const int timeWidth = clockWidth(TimePanelTwips, m_timeText);
    // Panel 1 takes the free width but keeps its minimum; on a narrow bar the
    // other panels run off the right edge rather than over the text.
    const int textWidth = std::max(twips::toPixelsX(this, TextPanelMinTwips),
                                   width() - (indicatorWidth + dateWidth + timeWidth));
    switch (panel) {
    case 1:
        return {0, textWidth};
    case 2:
        return {textWidth, indicatorWidth};
    case 3:
        return {textWidth + indicatorWidth, dateWidth};
    default:
        return {textWidth + indicatorWidth + dateWidth, timeWidth};
    }
}

QRect MainStatusBar::panelRect(int panel) const
{
    if (panel < 1 || panel > 4 || width() <= 0 || height() <= 0)
        return {};
    const Column c = column(panel);
    const int top = failureRowHeight();
    const QRect r(c.left + PanelInset, top + PanelInset, c.width - 2 * PanelInset,
                  height() - top - 2 * PanelInset);
    return r.isValid() ? r : QRect();
}

QString MainStatusBar::twoLines(const QString& text, const QFont& font, int width)
{
    // The first line wraps where the words allow; whatever does not fit in
    // the second is cut out of its middle, so that both the sentence's start
    // and the reason at its end stay in view. The whole text is the bar's
    // tooltip.
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    first.setLineWidth(width);
    layout.endLayout();
    const int split = first.textStart() + first.textLength();
    const QString rest = text.mid(split).trimmed();
    if (rest.isEmpty())
        return text;
    return text.left(split).trimmed() + u'\n' + metrics.elidedText(rest, Qt::ElideMiddle, width);
}

void MainStatusBar::placeIndicator()
{
    placeInPanel(this, 2, m_indicator);
}

void MainStatusBar::paintEvent(QPaintEvent* event)
{
    QStatusBar::paintEvent(event); // the style's panel background

    QPainter p(this);
    const QColor line = separatorColour(palette());
    const int top = failureRowHeight();
    if (top > 0) {
        // Dark text on a pale red in every colour scheme: it reads as a warning.
        const QRect row(0, 0, width(), top);
        p.fillRect(row, QColor(0xFF, 0xE0, 0xDC));
        p.setPen(QColor(0x60, 0x00, 0x00));
        const QRect text = row.adjusted(TextPadding + PanelInset, PanelInset,
                                        -(TextPadding + PanelInset), -PanelInset);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   twoLines(m_failureText, font(), text.width()));
    }
    p.setPen(line);
    p.drawLine(0, top, width() - 1, top);
    for (int panel = 1; panel <= 3; ++panel) {
        const Column c = column(panel);
        const int x = c.left + c.width - 1;
        p.drawLine(x, top + 2 * PanelInset, x, height() - 1 - 2 * PanelInset);
    }

    p.setPen(palette().color(QPalette::WindowText));
    const QRect text = panelRect(1).adjusted(TextPadding, 0, -TextPadding, 0);
    if (text.isValid()) {
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_text, Qt::ElideRight, text.width()));
    }
    p.drawText(panelRect(3), Qt::AlignCenter, m_dateText);
    p.drawText(panelRect(4), Qt::AlignCenter, m_timeText);
}

void MainStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    placeIndicator();
}

void MainStatusBar::showEvent(QShowEvent* event)
{
    QStatusBar::showEvent(event);
    updateHeight();
    refreshClock();
    scheduleClock();
}

void MainStatusBar::hideEvent(QHideEvent* event)
{
    QStatusBar::hideEvent(event);
    m_clockTimer.stop();
}

void MainStatusBar::changeEvent(QEvent* event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateHeight();
        relayoutPanels();
    } else if (event->type() == QEvent::LocaleChange)
        refreshClock();
}

void MainStatusBar::updateHeight()
{
    // 300 twips, unless the font needs more; and the failure row.
    setFixedHeight(
        std::max(twips::toPixelsY(this, HeightTwips), fontMetrics().height() + 2 * PanelInset) +
        failureRowHeight());
}

void MainStatusBar::refreshClock()
{
    const QDateTime now = m_clock->now();
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(now.time(), shortTimeFormat(locale));
    const Column dateBefore = column(3);
    const Column timeBefore = column(4);
    if (date != m_dateText) {
        m_dateText = date;
        update(panelRect(3));
    }
    if (time != m_timeText) {
        m_timeText = time;
        update(panelRect(4));
    }
    const Column dateAfter = column(3);
    const Column timeAfter = column(4);
    if (dateAfter.left != dateBefore.left || dateAfter.width != dateBefore.width ||
        timeAfter.left != timeBefore.left || timeAfter.width != timeBefore.width)
        relayoutPanels();
}

void MainStatusBar::relayoutPanels()
{
    update();
    placeIndicator();
}

void MainStatusBar::scheduleClock()
{
    // The next minute boundary (midnight is one, which turns the date).
    const QTime t = m_clock->now().time();
    const int intoMinute = t.second() * 1000 + t.msec();
    m_clockTimer.start(60 * 1000 - intoMinute + ClockSlackMs);
}

void placeInPanel(MainStatusBar* bar, int panel, QWidget* control)
{
    if (bar == nullptr || control == nullptr)
        return;
    const QRect r = bar->panelRect(panel);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (control->parentWidget() != bar) {
        // Reparenting hides a widget; whether it shows stays its host's choice.
        const bool hidden = control->isHidden();
        control->setParent(bar);
        if (!hidden)
            control->show();
    }
    control->setGeometry(r);
}
