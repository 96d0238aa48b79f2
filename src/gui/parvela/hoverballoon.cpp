// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/hoverballoon.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

// The balloon's own window: drawn by hand (shape, tail, icon, bold title,
// lines of text), shown without being activated and transparent to input.
class TooltipBalloon : public QWidget
{
public:
    // Everything the window draws. balloon chooses a rounded shape with a tail over a plain
    // rectangle.
    struct Look
    {
        QString title;
        QStringList lines;
        QIcon icon;
        QColor fore;
        QColor back;
        bool balloon = false;
    };

    explicit TooltipBalloon(QWidget* owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput)
    {
        setObjectName(QStringLiteral("CTooltipCLS"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        // The tooltip font, which bodySize and paintEvent both measure with.
        setFont(QToolTip::font());
    }

    void setLook(Look look) { m_look = std::move(look); }
    const Look& look() const { return m_look; }

    // Sizes the window for its texts and places it: the tail's tip at
    // `anchor` below it, or above it when there is no room below; `area`
    // (the screen of the control) holds the whole window.
    void place(QPoint anchor, const QRect& area, int gapAbove)
    {
        const QSize body = bodySize();
        const int tail = m_look.balloon ? TailHeight : 0;
        // Only the balloon style adds the tail's height below or above the body.
        const QSize whole(body.width(), body.height() + tail);

        int left = anchor.x() - whole.width() / 2;
        // The window is centred on the anchor, then kept inside the area. The std::max keeps
        // clamp's upper bound at least the lower one when the window is wider than the area.
        // Example: area x 0..1919, width 300, anchor x 1900 gives left 1750, which is clamped to
        // 1620.
        left =
            std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - whole.width()));
        int top = anchor.y();
        m_tailUp = true;
        // QRect::bottom() is inclusive, hence the +1 when testing for overflow.
        if (top + whole.height() > area.bottom() + 1) {
            // No room below: above the control (or the pointer), tail down.
            top = anchor.y() - gapAbove - whole.height();
            m_tailUp = false;
        }
        // Clamped again, because the window placed above can run past the top of the area.
        top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - whole.height()));
        // The tail's x position is relative to the window and kept off the rounded corners.
        // Example: width 200 gives the range 14..179, so an anchor 150 pixels in from the left
        // stays at 150.
        m_tailX = std::clamp(anchor.x() - left, Radius + TailWidth / 2,
                             std::max(Radius + TailWidth / 2, whole.width() - Radius - TailWidth));
        // The geometry is set first because outline() reads height() through bodyRect.
        setGeometry(QRect(QPoint(left, top), whole));
        // The shape, border included: what paintEvent draws, without its
        // antialiasing (a window without a compositor has no translucency).
        QBitmap shape(whole);
        // color0 pixels fall outside the mask and color1 pixels inside. The 1-pixel pen keeps the
        // border within the shape.
        shape.fill(Qt::color0);
        QPainter p(&shape);
        p.setPen(QPen(Qt::color1, 1));
        p.setBrush(Qt::color1);
        p.drawPath(outline());
        p.end();
        setMask(shape);
    }

    static constexpr int TailHeight = 12;
    static constexpr int TailWidth = 14;
    static constexpr int Radius = 7;

protected:
    // Where the window system does not let the pointer through, a balloon
    // the pointer reaches gets out of its way, so the control beneath can
    // have its own.
    void enterEvent(QEnterEvent*) override { hide(); }
    void mouseMoveEvent(QMouseEvent*) override { hide(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = outline();
        // The body is filled first and the outline then drawn over it in the text colour.
        p.fillPath(path, m_look.back);
        p.setPen(QPen(m_look.fore, 1));
        p.drawPath(path);

        const QRect content = bodyRect().adjusted(Margin, Margin, -Margin, -Margin);
        int y = content.top();
        if (hasHeading()) {
            QFont bold = font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            const int icon = m_look.icon.isNull() ? 0 : iconSize();
            // The heading row is as tall as the taller of the icon and the bold text; the icon is
            // centred vertically in it.
            const int rowHeight = std::max(icon, fm.height());
            int x = content.left();
            if (icon > 0) {
                m_look.icon.paint(&p, QRect(x, y + (rowHeight - icon) / 2, icon, icon));
                x += icon + IconGap;
            }
            p.setFont(bold);
            // The title is clipped to the width left after the icon, on a single line.
            p.drawText(QRect(x, y, content.right() + 1 - x, rowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_look.title);
            y += rowHeight + HeadingGap;
        }
        p.setFont(font());
        const QFontMetrics fm(font());
        // Each text line takes one row of the normal font; an empty line still takes its height.
        for (const QString& line : m_look.lines) {
            p.drawText(QRect(content.left(), y, content.width(), fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += fm.height();
        }
    }

private:
    static constexpr int Margin = 8;
    static constexpr int IconGap = 6;
    static constexpr int HeadingGap = 4;

    int iconSize() const { return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this); }
    bool hasHeading() const { return !m_look.title.isEmpty() || !m_look.icon.isNull(); }

    QSize bodySize() const
    {
        int w = 0;
        int h = 0;
        if (hasHeading()) {
            QFont bold = font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            const int iconPart = m_look.icon.isNull() ? 0 : iconSize() + IconGap;
            w = iconPart + fm.horizontalAdvance(m_look.title);
            h = std::max(m_look.icon.isNull() ? 0 : iconSize(), fm.height()) + HeadingGap;
        }
        const QFontMetrics fm(font());
        for (const QString& line : m_look.lines)
            w = std::max(w, fm.horizontalAdvance(line));
        h += fm.height() * int(m_look.lines.size());
        return {w + 2 * Margin, h + 2 * Margin};
    }

    QRect bodyRect() const
    {
        const int tail = m_look.balloon ? TailHeight : 0;
        // With the tail up, the body begins below the tail; with the tail down, the tail takes the
        // bottom rows.
        return m_tailUp ? QRect(0, tail, width(), height() - tail)
                        : QRect(0, 0, width(), height() - tail);
    }

    QPainterPath outline() const
    {
        // A half-pixel inset puts the 1-pixel pen on pixel centres, so the border is not cut by
        // the window's edge.
        const QRectF body = QRectF(bodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        if (!m_look.balloon) {
            path.addRect(body);
            return path;
        }
        path.addRoundedRect(body, Radius, Radius);
        QPainterPath tail;
        const qreal x = m_tailX;
        if (m_tailUp) {
            // A right triangle from the tip at the window's edge to one pixel inside the body, so
            // the union leaves no seam.
            tail.moveTo(x, 0.5);
            tail.lineTo(x + TailWidth, body.top() + 1);
            tail.lineTo(x, body.top() + 1);
        } else {
            tail.moveTo(x, height() - 0.5);
            tail.lineTo(x + TailWidth, body.bottom() - 1);
            tail.lineTo(x, body.bottom() - 1);
        }
        tail.closeSubpath();
        // Uniting gives one outline, so no border line is drawn across the tail's base.
        return path.united(tail);
    }

    Look m_look;
    bool m_tailUp = true;
    int m_tailX = Radius;
};

HoverBalloon::HoverBalloon(QObject* parent) : QObject(parent)
{
    m_initial.setSingleShot(true);
    m_autoPop.setSingleShot(true);
    m_initial.setInterval(DefaultInitialDelayMs);
    m_autoPop.setInterval(DefaultAutoPopDelayMs);
    // Both timers are single-shot: the rest delay shows the balloon once, and the auto-pop hides
    // it and marks it spent.
    connect(&m_initial, &QTimer::timeout, this, &HoverBalloon::showNow);
    connect(&m_autoPop, &QTimer::timeout, this, [this] {
        hideNow();
        // Spent stops arm() from showing it again until the pointer leaves or the control hides.
        m_spent = true;
    });
}

HoverBalloon::~HoverBalloon()
{
    // Removes the event filter from the control and deletes the window.
    destroy();
}

void HoverBalloon::setDelays(int initialMs, int autoPopMs)
{
    // Negative delays become 0.
    m_initial.setInterval(std::max(0, initialMs));
    m_autoPop.setInterval(std::max(0, autoPopMs));
}

QColor HoverBalloon::colourOf(quint32 value, const QPalette& palette)
{
    if (value == SystemToolTipForeColor)
        return palette.color(QPalette::ToolTipText);
    if (value == SystemToolTipBackColor)
        return palette.color(QPalette::ToolTipBase);
    // Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33; the top byte is ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool HoverBalloon::create()
{
    // The previous window and filter go first, so create can be called again.
    destroy();
    // Without a control, no window is made and arm() does nothing.
    if (!m_control)
        return true;

    // The window's owner is the control's top-level window.
    m_balloon = new TooltipBalloon(m_control->window());
    applyLook();

    m_watched = m_control;
    m_control->installEventFilter(this);
    m_spent = false;
    // Made while the pointer moves on the control: the rest starts now.
    arm();
    return true;
}

void HoverBalloon::applyLook()
{
    TooltipBalloon::Look look;
    look.balloon = m_style == BalloonStyle;
    look.title = m_title;
    // Values 1 to 3 index the three message-box icons; any other value leaves the icon null, and
    // then no heading space is kept for it.
    if (m_icon >= InformationIcon && m_icon <= ErrorIcon) {
        static constexpr QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation,
                                                           QStyle::SP_MessageBoxWarning,
                                                           QStyle::SP_MessageBoxCritical};
        look.icon = m_control->style()->standardIcon(icons[m_icon - 1], nullptr, m_control);
    }
    // By default the balloon follows the palette's tooltip colours.
    const QPalette palette = QToolTip::palette();
    look.fore = colourOf(m_foreColor, palette);
    look.back = colourOf(m_backColor, palette);
    QString text = m_text;
    // CRLF is replaced before a lone CR, so "a\r\nb" gives two lines, not three.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // In single-line mode the lines are joined with spaces into one.
    look.lines = m_multiLine ? text.split(u'\n') : QStringList{text.split(u'\n').join(u' ')};
    m_balloon->setLook(std::move(look));
}

void HoverBalloon::refresh()
{
    if (!m_balloon || !m_control)
        return;
    applyLook();
    // On show it is sized and placed again for its new texts.
    if (m_balloon->isVisible())
        showNow();
}

QString HoverBalloon::shownTitle() const
{
    return m_balloon ? m_balloon->look().title : QString();
}

void HoverBalloon::destroy()
{
    m_initial.stop();
    m_autoPop.stop();
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = nullptr;
    // The QPointer becomes null once the window is deleted; deleting a null pointer does nothing.
    delete m_balloon.data();
}

QWidget* HoverBalloon::balloonWindow() const
{
    return m_balloon;
}

bool HoverBalloon::isShowing() const
{
    return m_balloon && m_balloon->isVisible();
}

void HoverBalloon::arm()
{
    // A tool whose text is empty never shows.
    if (!m_balloon || m_text.isEmpty() || m_spent || isShowing() || m_initial.isActive())
        return;
    // Nothing starts for a hidden control. The active-timer test above means further moves do not
    // push back the rest delay.
    if (!m_watched || !m_watched->isVisible())
        return;
    m_initial.start();
}

void HoverBalloon::showNow()
{
    if (!m_balloon || !m_watched || !m_watched->isVisible())
        return;
    // The watched control, which create set from m_control.
    QWidget* const control = m_watched;
    QPoint anchor;
    int gapAbove = 0;
    if (m_centered) {
        // The anchor is the middle of the control's bottom edge.
        anchor = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
        gapAbove = control->height();
    } else {
        // Below the pointer, clear of the cursor's picture.
        constexpr int CursorHeight = 20;
        anchor = QCursor::pos() + QPoint(0, CursorHeight);
        // Placed above, the window's bottom sits 4 pixels above the pointer.
        gapAbove = CursorHeight + 4;
    }
    // The screen holding the control's centre; without any screen, a 1×1 area at the anchor pins
    // the window there.
    QScreen* screen = QGuiApplication::screenAt(control->mapToGlobal(control->rect().center()));
    if (!screen)
        screen = control->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor, QSize(1, 1));
    m_balloon->place(anchor, area, gapAbove);
    m_balloon->show();
    m_autoPop.start();
}

void HoverBalloon::hideNow()
{
    m_initial.stop();
    m_autoPop.stop();
    if (m_balloon)
        m_balloon->hide();
}

bool HoverBalloon::eventFilter(QObject* watched, QEvent* event)
{
    // Only the watched control's events matter, and none is consumed.
    if (watched == m_watched) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
            arm();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            hideNow();
            // Leaving clears spent, so the next entry can show the balloon again.
            m_spent = false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            hideNow();
            // A press, wheel or key hides the balloon until the pointer leaves.
            m_spent = true;
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TooltipModule

namespace {

// The program's single balloon and its control; both QPointers become null when their objects are
// destroyed.
struct TooltipModule
{
    QPointer<QWidget> owner;
    QPointer<HoverBalloon> current;
    int initialMs = HoverBalloon::DefaultInitialDelayMs;
    int autoPopMs = HoverBalloon::DefaultAutoPopDelayMs;
};

TooltipModule& module()
{
    static TooltipModule m;
    return m;
}

} // namespace

void showHoverBalloon(QWidget* control, const QString& text, const QString& title, bool balloon,
                      bool withTitle, bool centered, quint32 foreColor, quint32 backColor, int icon)
{
    TooltipModule& m = module();
    // For the same control the balloon is kept, so its timers and spent state carry on and only
    // its texts change.
    if (control && control == m.owner) {
        // The control has its balloon already; only texts that changed
        // (a count in a list's title) reach it.
        updateHoverBalloon(control, text, withTitle ? title : QString());
        return;
    }
    m.owner = control;
    // The previous balloon, if any, is deleted before the new one is made for this control.
    delete m.current.data();
    // Owned by the application, so that it goes with it at the end of a run.
    auto* tip = new HoverBalloon(QCoreApplication::instance());
    // The delays are read at creation, so setTooltipDelays affects only balloons made after it.
    tip->setDelays(m.initialMs, m.autoPopMs);
    tip->setControl(control);
    tip->setText(text);
    tip->setStyle(balloon ? HoverBalloon::BalloonStyle : HoverBalloon::RectangularStyle);
    tip->setCentered(centered);
    tip->setBackColor(backColor);
    tip->setForeColor(foreColor);
    tip->setIcon(icon);
    if (withTitle)
        tip->setTitle(title);
    m.current = tip;
    // create arms the rest delay at once, since the pointer is already on the control.
    tip->create();
}

void updateHoverBalloon(QWidget* control, const QString& text, const QString& title)
{
    TooltipModule& m = module();
    HoverBalloon* tip = m.current;
    if (!control || control != m.owner || !tip)
        return;
    // Unchanged texts skip refresh, which would otherwise re-place a balloon on show.
    if (tip->text() == text && tip->title() == title)
        return;
    tip->setText(text);
    tip->setTitle(title);
    tip->refresh();
}

void followListFigures(QAbstractItemModel* model, QWidget* listViewport,
                       std::function<QString()> text, std::function<QString()> title)
{
    auto update = [listViewport = QPointer<QWidget>(listViewport), text, title] {
        // The update applies only while this viewport holds the balloon; another control's balloon
        // is left alone.
        if (listViewport && listViewport == tooltipOwner())
            updateHoverBalloon(listViewport, text(), title());
    };
    // The viewport is the context object, so these connections end when it is destroyed.
    QObject::connect(model, &QAbstractItemModel::dataChanged, listViewport, update);
    QObject::connect(model, &QAbstractItemModel::modelReset, listViewport, update);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, listViewport, update);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, listViewport, update);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, listViewport, update);
}

void showListBalloon(QWidget* listViewport, const QString& text, const QString& title)
{
    // Balloon shape, with title, at the pointer, in system colours, with the information icon.
    showHoverBalloon(listViewport, text, title, true, true, false,
                     HoverBalloon::SystemToolTipForeColor, HoverBalloon::SystemToolTipBackColor,
                     HoverBalloon::InformationIcon);
}

QWidget* tooltipOwner()
{
    return module().owner;
}

HoverBalloon* currentTooltip()
{
    return module().current;
}

void setTooltipDelays(int initialMs, int autoPopMs)
{
    // Only balloons made from now on use these values.
    module().initialMs = initialMs;
    module().autoPopMs = autoPopMs;
}
