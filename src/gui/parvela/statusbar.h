// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The settings window's status bar: panel 1 text (next change time), panel 2
// the busy indicator, panel 3 the current date, panel 4 the current time.
// Above the panels, while there is one, a row with the last failure: it stays
// until it is cleared, whatever panel 1 says meanwhile.

#include <QStatusBar>
#include <QTimer>

class Clock;
class QFont;
class QLabel;
class BusyIndicator;

class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    // Panel widths and the bar's height, in twips.
    static constexpr int TextPanelMinTwips = 2000;
    static constexpr int IndicatorPanelTwips = 1000;
    static constexpr int DatePanelTwips = 1100;
    static constexpr int TimePanelTwips = 600;
    static constexpr int HeightTwips = 300;

    explicit MainStatusBar(QWidget* parent = nullptr);

    // Panel 1.
    void setPanelText(const QString& text);
    QString panelText() const;

    // The failure row; an empty text takes it away.
    void setFailureText(const QString& text);
    QString failureText() const { return m_failureText; }

    // Panels 3 and 4 as shown: the date and the time (hours and minutes) in
    // the system locale's short formats.
    QString dateText() const;
    QString timeText() const;

    // Where the clock panels take the time from (the system's by default).
    void setClock(const Clock* clock);

    // indicator, the busy indicator hosted in panel 2 (style 2, 25 ms, off).
    BusyIndicator* indicator() const;

    // indicator's visibility while nothing runs (shown while the internet source
    // is chosen); taken up at the end of the work under way, if any.
    void setIndicatorVisibleAtRest(bool visible);
    // Shows indicator and runs its animation until the matching endBusy. Works may
    // overlap (a download during a list rebuild): the last one to end stops
    // it and gives it back its visibility at rest.
    void beginBusy();
    void endBusy();
    bool isBusy() const { return m_busyWorks > 0; }

    // The rectangle of panel n (1 to 4) in the status bar's coordinates;
    // empty while the bar has no room.
    QRect panelRect(int panel) const;

    // placeInPanel(this, 2, indicator()): called by the window's layout and
    // whenever the status text is rewritten.
    void placeIndicator();

    // `text` as the failure row shows it: at most two lines, each no wider
    // than `width`.
    static QString twoLines(const QString& text, const QFont& font, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Left edge and width of each panel's column, in pixels.
    struct Column
    {
        int left = 0;
        int width = 0;
    };
    Column column(int panel) const;
    void updateHeight();
    // The clock panels changed width: everything right of panel 1 moves.
    void relayoutPanels();
    void refreshClock();
    void scheduleClock();

    // The height of the failure row; 0 while there is none.
    int failureRowHeight() const;

    QString m_text;
    QString m_failureText;
    QString m_dateText;
    QString m_timeText;
    BusyIndicator* m_indicator = nullptr;
    bool m_indicatorVisibleAtRest = true;
    int m_busyWorks = 0;
    const Clock* m_clock;
    QTimer m_clockTimer;
};

// Puts control into the given 1-based panel of the bar, filling it. Does
// nothing when the panel's rectangle is empty.
void placeInPanel(MainStatusBar* bar, int panel, QWidget* control);
