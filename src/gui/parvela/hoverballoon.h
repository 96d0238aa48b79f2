// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The hover balloon. HoverBalloon is one balloon attached to one control: it
// watches the pointer on the control by itself, shows a bold title with an
// icon and the explanation after the pointer has rested, and hides when the
// pointer leaves. TooltipModule (showHoverBalloon) keeps one balloon for the whole
// program and replaces it when the pointer reaches another control.
//
// The balloon never takes the focus or the keyboard, lets the pointer through
// and stays on the screen that holds its control.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QAbstractItemModel;
class QWidget;
class TooltipBalloon;

class HoverBalloon : public QObject
{
    Q_OBJECT
public:
    // Colours are stored values (red in the low byte); these two name the
    // system's tooltip colours and are the defaults.
    static constexpr quint32 SystemToolTipForeColor = 0x80000017;
    static constexpr quint32 SystemToolTipBackColor = 0x80000018;

    enum IconKind
    {
        NoIcon = 0,
        InformationIcon = 1,
        WarningIcon = 2,
        ErrorIcon = 3
    };
    enum StyleKind
    {
        RectangularStyle = 0,
        BalloonStyle = 1
    };

    static constexpr int DefaultInitialDelayMs = 500;
    static constexpr int DefaultAutoPopDelayMs = 20000;

    explicit HoverBalloon(QObject* parent = nullptr);
    // Releasing the object destroys its window.
    ~HoverBalloon() override;

    QWidget* control() const { return m_control; }
    void setControl(QWidget* control) { m_control = control; }
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    int icon() const { return m_icon; }
    void setIcon(int icon) { m_icon = icon; }
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    bool centered() const { return m_centered; }
    void setCentered(bool on) { m_centered = on; }
    quint32 foreColor() const { return m_foreColor; }
    void setForeColor(quint32 colour) { m_foreColor = colour; }
    quint32 backColor() const { return m_backColor; }
    void setBackColor(quint32 colour) { m_backColor = colour; }
    bool multiLine() const { return m_multiLine; }
    void setMultiLine(bool on) { m_multiLine = on; }

    // How long the pointer rests before the balloon shows, and how long it
    // shows at most.
    void setDelays(int initialMs, int autoPopMs);
    int initialDelay() const { return m_initial.interval(); }
    int autoPopDelay() const { return m_autoPop.interval(); }

    // Builds the balloon for the control (its previous one goes first) and
    // starts the rest delay, since the pointer is on the control when one is
    // made. True, also without a control; a control whose Text is empty
    // never shows a balloon.
    bool create();
    // Removes the balloon's window, if there is one.
    void destroy();
    // Takes up the current texts; a balloon on show is redrawn with them.
    void refresh();
    // The title the balloon's window draws (empty without a window).
    QString shownTitle() const;

    // The balloon's window while one exists, and whether it is on screen.
    QWidget* balloonWindow() const;
    bool isShowing() const;

    // A stored colour value as a colour: the system tooltip values give the
    // palette's tooltip colours, any other value its red, green and blue bytes.
    static QColor colourOf(quint32 value, const QPalette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();
    void arm();
    void showNow();
    void hideNow();

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_watched;
    QString m_text;
    QString m_title;
    int m_icon = NoIcon;
    int m_style = RectangularStyle;
    bool m_centered = false;
    quint32 m_foreColor = SystemToolTipForeColor;
    quint32 m_backColor = SystemToolTipBackColor;
    bool m_multiLine = true;

    QPointer<TooltipBalloon> m_balloon;
    QTimer m_initial;
    QTimer m_autoPop;
    // Shown once and timed out, or pressed: not again until the pointer leaves.
    bool m_spent = false;
};

// --- TooltipModule: one balloon for the whole program.

// Gives `control` its balloon with these texts: balloon shape or rectangle,
// the title only when `withTitle`, centred below the control or at the
// pointer, the colours (stored values) and the icon. Nothing happens when the
// control already has the balloon (the pointer moves within it).
void showHoverBalloon(QWidget* control, const QString& text, const QString& title, bool balloon,
                      bool withTitle, bool centered,
                      quint32 foreColor = HoverBalloon::SystemToolTipForeColor,
                      quint32 backColor = HoverBalloon::SystemToolTipBackColor,
                      int icon = HoverBalloon::NoIcon);

// The balloon of a list: the list's explanation under a title that counts
// its entries, with the information icon, at the pointer.
void showListBalloon(QWidget* listViewport, const QString& text, const QString& title);

// New texts for the balloon `control` has, shown at once if it is on show;
// nothing when another control has the balloon.
void updateHoverBalloon(QWidget* control, const QString& text, const QString& title);

// Whenever the list's entries or marks change, the balloon of its viewport
// (if it has it) takes the texts again: the counts in its title follow the
// figures rather than the moment the pointer arrived.
void followListFigures(QAbstractItemModel* model, QWidget* listViewport,
                       std::function<QString()> text, std::function<QString()> title);

// The control that has the balloon now (null before the first), and that balloon.
QWidget* tooltipOwner();
HoverBalloon* currentTooltip();

// The delays of the balloons made from now on (tests shorten them).
void setTooltipDelays(int initialMs, int autoPopMs);
