// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The busy indicator: a small animated control in three styles (0 filler
// ring, 1 rolling ring, 2 bouncing bar in a trough), drawn with QPainter.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class BusyIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int indicatorStyle READ indicatorStyle WRITE setIndicatorStyle)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setRunning)
    Q_PROPERTY(int stepInterval READ stepInterval WRITE setStepInterval)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QString toolTipText READ toolTipText WRITE setToolTipText)
public:
    // Sizes of the pictures, in device-independent pixels.
    static constexpr int FrameSize = 30;
    static constexpr int FillerFrames = 101;
    static constexpr int RollerFrames = 10;
    static constexpr int StripWidth = 46;
    static constexpr int LeftCapWidth = 4;
    static constexpr int RightCapWidth = 3;
    static constexpr int TopEdgeHeight = 3;
    static constexpr int BottomEdgeHeight = 3;

    explicit BusyIndicator(QWidget* parent = nullptr);
    ~BusyIndicator() override;

    // 0 filler, 1 roller, 2 bar; other values are taken to the nearest of
    // these. A new style starts its animation afresh (c = 0, forwards).
    int indicatorStyle() const;
    void setIndicatorStyle(int style);
    // On: the step timer runs every stepInterval ms; off: it stops and the
    // last frame stays on screen.
    bool isRunning() const;
    void setRunning(bool on);
    // A period that is not positive keeps the timer stopped.
    int stepInterval() const;
    void setStepInterval(int ms);
    // Defaults to the palette's base (window) colour, following it until set.
    QColor backColor() const;
    void setBackColor(const QColor& colour);
    QString toolTipText() const;
    void setToolTipText(const QString& text);

    // One animation step, as the timer makes it.
    void step();
    // The step counter c, and for style 2 the step width S and the last
    // position N of the bar, in pixels.
    int counter() const;
    int stepWidth() const;
    int lastPosition() const;
    bool movingForwards() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Pictures;

    void applyStyleSize();
    void updateTimer();
    QColor paintBackColor() const;
    Pictures& pictures();
    QRect troughRect() const;
    QRect stripRect(int position) const;
    void paintFrame(QPainter& p);
    void paintBar(QPainter& p, const QRect& dirty);

    int m_style = 0;
    bool m_enabled = false;
    int m_interval = 25;
    std::optional<QColor> m_backColor;
    QString m_toolTipText;

    int m_counter = 0;
    bool m_forwards = true;

    QTimer m_timer;
    std::unique_ptr<Pictures> m_pictures;
};
