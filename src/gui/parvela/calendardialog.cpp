// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/calendardialog.h"

#include "core/lang/languagefiles.h"
#include "core/logging.h"
#include "core/util/fileutil.h"
#include "core/wallpaper/calendarstyles.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace {

namespace design {
// Every design value is in twips, turned into pixels by the twips helpers for the widget they are
// given; the dialog's fixed size comes from Width and Height.
constexpr double Width = 4008;
constexpr double Height = 3720;
// The sample: a picture with one month on it.
constexpr double SampleLeft = 108;
constexpr double SampleTop = 72;
// The sample's right edge, 108 + 3792 = 3900, is also where the colour box (2880 + 1020) and the
// third button (108 + 2 × 1308 + 1176) end.
constexpr double SampleWidth = 3792;
constexpr double SampleHeight = 2712;
constexpr double TitleTop = 144;
constexpr double CellWidth = 552;
constexpr double CellHeight = 336;
// ColumnStep is smaller than CellWidth, so neighbouring cells overlap by 552 − 540 = 12 twips;
// WeekStep against CellHeight gives the same 12-twip overlap between weeks.
constexpr double ColumnStep = 540;
constexpr double WeekdayTop = 504;
constexpr double FirstWeekTop = 864;
constexpr double WeekStep = 324;
// Each shadow lies this far right of and below its text.
constexpr double ShadowOffset = 16;
// The colour box, its caption left of it, the buttons below a line.
constexpr double BoxLeft = 2880;
constexpr double BoxTop = 2844;
constexpr double BoxWidth = 1020;
constexpr double BoxHeight = 264;
constexpr double CaptionGap = 72;
constexpr double LineTop = 3180;
constexpr double ButtonTop = 3264;
constexpr double ButtonWidth = 1176;
constexpr double ButtonHeight = 348;
constexpr double ButtonGap = 132;
constexpr double OwnerOffset = 144;
} // namespace design

// The sample month: a January whose first day is a Sunday.
const QDate SampleDate(2006, 1, 1);

// Each of the four values is converted on its own axis, so width and height are pixel counts taken
// from the widget's horizontal and vertical metrics, not the difference of two converted edges.
QRect twipsRect(const QWidget* w, double left, double top, double width, double height)
{
    return QRect(twips::toPixelsX(w, left), twips::toPixelsY(w, top), twips::toPixelsX(w, width),
                 twips::toPixelsY(w, height));
}

// QLabel draws its text in the palette's WindowText colour; the palette is copied, changed and set
// back so the label's other colours stay as they were.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

class SystemPickers final : public CalendarPickers
{
public:
    // getFont returns a font even when cancelled, so the ok flag, not the font, tells a cancel
    // apart and turns it into nothing.
    std::optional<QFont> pickFont(QWidget* parent, const QFont& font) override
    {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (!ok)
            return std::nullopt;
        return chosen;
    }

    std::optional<QColor> pickColour(QWidget* parent, const QColor& initial,
                                     const QList<QColor>& customColours) override
    {
        // Qt keeps one set of custom colours for the whole program: set anew
        // every time, so what a user made last time is not offered again.
        for (int i = 0; i < customColours.size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, customColours[i]);
        // The loop stops at the shorter of the list and Qt's custom slots, so an empty list
        // changes no slot. getColor returns an invalid colour on cancel, which becomes nothing
        // here.
        const QColor picked = QColorDialog::getColor(initial, parent);
        if (!picked.isValid())
            return std::nullopt;
        return picked;
    }
};

} // namespace

// One instance, built on the first call and kept to the program's end, serves every dialog made
// without pickers of its own.
CalendarPickers& CalendarPickers::system()
{
    static SystemPickers pickers;
    return pickers;
}

// Entry i fills custom slot i of the picker, so the order here is the order the user sees; roles
// given without a group are read from the palette's current group.
QList<QColor> calendarCustomColours(const QPalette& palette)
{
    using P = QPalette;
    return {
        palette.color(P::Midlight),                   // scroll bars
        palette.color(P::Dark),                       // desktop
        palette.color(P::Active, P::Highlight),       // active caption
        palette.color(P::Inactive, P::Highlight),     // inactive caption
        palette.color(P::Window),                     // menu
        palette.color(P::Base),                       // window
        palette.color(P::Shadow),                     // window frame
        palette.color(P::WindowText),                 // menu text
        palette.color(P::Text),                       // window text
        palette.color(P::HighlightedText),            // caption text
        palette.color(P::Active, P::Button),          // active border
        palette.color(P::Inactive, P::Button),        // inactive border
        palette.color(P::Mid),                        // workspace
        palette.color(P::Highlight),                  // selection
        palette.color(P::Active, P::HighlightedText), // selected text
        palette.color(P::Button),                     // button face
    };
}

// Same alignment and cursor as the shadow labels, so a text and its shadow line up apart from the
// shadow offset.
CalendarSampleLabel::CalendarSampleLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setCursor(Qt::CrossCursor);
}

// The whole style is kept even where calendarFont ends up drawing another face, so sampleStyles
// returns the stored face name rather than what was drawn.
void CalendarSampleLabel::setStyle(const CalendarStyle& style)
{
    m_style = style;
    setFont(calendarFont(style));
    setTextColour(this, calendarColour(style.colour));
}

// Only a left press arms the click; any other button disarms it. The event is accepted so it is
// not passed on to the dialog.
void CalendarSampleLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A click needs a left press and a left release inside the label: pressing and dragging out before
// letting go emits nothing. The flag is cleared on every release either way.
void CalendarSampleLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

// A tool window with a title and close button only. The order matters: buildWindow must make the
// widgets before readTexts captions them and before styles and texts go onto them. A null pickers
// falls back to the shared system pickers.
CalendarDialog::CalendarDialog(const CalendarStyles& styles, const QString& settingsPath,
                               const QString& languageFile, QWidget* owner,
                               CalendarPickers* pickers)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settingsPath(settingsPath), m_pickers(pickers ? pickers : &CalendarPickers::system())
{
    setObjectName(QStringLiteral("caleCUSTOM"));
    setWindowTitle(QStringLiteral("customize calendar"));
    setModal(true);
    setFont(designedFont(TahomaFace, 7.8));
    buildWindow();

    readTexts(languageFile);
    placeBeside(owner);
    setSampleStyles(styles);
    setSampleTexts();
}

void CalendarDialog::buildWindow()
{
    using namespace design;
    setFixedSize(twips::toPixelsX(this, Width), twips::toPixelsY(this, Height));

    // Made back to front: the picture, the shadows, then the texts on top.
    m_samplePicture = new QLabel(this);
    m_samplePicture->setObjectName(QStringLiteral("Image1"));
    m_samplePicture->setPixmap(QPixmap(QStringLiteral(":/parvela/calendar-sample.png")));
    // The picture is stretched to fill the sample rectangle whatever the image's own size.
    m_samplePicture->setScaledContents(true);
    m_samplePicture->setGeometry(twipsRect(this, SampleLeft, SampleTop, SampleWidth, SampleHeight));

    // Shadows are plain labels; being made before the texts, they lie beneath them, since later
    // children are drawn above earlier ones.
    auto shadow = [this](const QString& name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setCursor(Qt::CrossCursor);
        // Clicks go to what is under it: a shadow is not a part of its own.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    // Each text label captures its part by value, so a click on any cell calls pickPartStyle with
    // the part it was built for.
    auto text = [this](const QString& name, CalendarPart part) {
        auto* label = new CalendarSampleLabel(this);
        label->setObjectName(name);
        connect(label, &CalendarSampleLabel::clicked, this, [this, part] { pickPartStyle(part); });
        return label;
    };
    auto cellRect = [this](double left, double top) {
        return twipsRect(this, left, top, CellWidth, CellHeight);
    };
    // Example: column 3 starts at 108 + 3 × 540 = 1728 twips.
    auto columnLeft = [](int i) { return SampleLeft + ColumnStep * i; };

    m_titleShadow = shadow(QStringLiteral("lblMESE1"));
    for (int i = 0; i < 7; ++i)
        m_weekdayShadows[size_t(i)] = shadow(QStringLiteral("lblSETT1(%1)").arg(i));
    // 42 cells are six weeks of seven days; a 31-day month starting in the last column still ends
    // by cell 36.
    for (int k = 0; k < 42; ++k)
        m_dayShadows[size_t(k)] = shadow(QStringLiteral("lblGIOR1(%1)").arg(k));

    m_titleLabel = text(QStringLiteral("lblMESE"), CalendarPart::Title);
    m_titleLabel->setGeometry(twipsRect(this, SampleLeft, TitleTop, SampleWidth, CellHeight));
    for (int i = 0; i < 7; ++i) {
        m_weekdayLabels[size_t(i)] =
            text(QStringLiteral("lblSETT(%1)").arg(i), CalendarPart::Weekday);
        m_weekdayLabels[size_t(i)]->setGeometry(cellRect(columnLeft(i), WeekdayTop));
    }
    // Cell k sits in column k % 7 and week k / 7; the today cell, 11, is column 4 of the second
    // week, at left 108 + 4 × 540 = 2268 and top 864 + 324 = 1188.
    for (int k = 0; k < 42; ++k) {
        m_dayLabels[size_t(k)] = text(QStringLiteral("lblGIOR(%1)").arg(k),
                                      k == TodayCell ? CalendarPart::Today : CalendarPart::Day);
        m_dayLabels[size_t(k)]->setGeometry(
            cellRect(columnLeft(k % 7), FirstWeekTop + WeekStep * (k / 7)));
    }

    // Each shadow where its text is, a little right and down.
    auto follow = [this](QLabel* shadowLabel, const QLabel* textLabel) {
        // Must run after the texts are placed, since each shadow copies its text's geometry; the
        // 16 twips are converted on each axis separately.
        shadowLabel->setGeometry(textLabel->geometry().translated(
            twips::toPixelsX(this, ShadowOffset), twips::toPixelsY(this, ShadowOffset)));
    };
    follow(m_titleShadow, m_titleLabel);
    for (size_t i = 0; i < 7; ++i)
        follow(m_weekdayShadows[i], m_weekdayLabels[i]);
    for (size_t k = 0; k < 42; ++k)
        follow(m_dayShadows[k], m_dayLabels[k]);

    // The hidden scratch label takes a newly picked style in pickPartStyle before it is spread
    // over a part; it is never shown, so it is never clicked.
    m_scratchLabel = new CalendarSampleLabel(this);
    m_scratchLabel->setObjectName(QStringLiteral("lblREF"));
    m_scratchLabel->hide();

    m_shadowColourBox = new QFrame(this);
    m_shadowColourBox->setObjectName(QStringLiteral("picBAK"));
    m_shadowColourBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // With auto fill the frame shows its Window colour: that colour is both what the user sees and
    // where shadowColour reads the shadow colour back.
    m_shadowColourBox->setAutoFillBackground(true);
    m_shadowColourBox->setCursor(Qt::CrossCursor);
    m_shadowColourBox->setGeometry(twipsRect(this, BoxLeft, BoxTop, BoxWidth, BoxHeight));
    // The dialog's eventFilter turns a left click on the box into the shadow picker.
    m_shadowColourBox->installEventFilter(this);

    m_shadowCaption = new QLabel(QStringLiteral("shadow:"), this);
    m_shadowCaption->setObjectName(QStringLiteral("lblSHADOW"));
    m_shadowCaption->setFont(designedFont(TahomaFace, 9));
    m_shadowCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Width 2880 − 72 − 108 = 2700 twips, right-aligned, so the caption ends 72 twips left of the
    // box.
    m_shadowCaption->setGeometry(
        twipsRect(this, SampleLeft, BoxTop, BoxLeft - CaptionGap - SampleLeft, BoxHeight));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(twipsRect(this, SampleLeft, LineTop, SampleWidth, 24));

    auto button = [this](const char* name, const QString& caption, int index) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Not auto-default, so a button that takes focus does not become the one Enter presses.
        b->setAutoDefault(false);
        // Buttons step 1176 + 132 = 1308 twips: they start at 108, 1416 and 2724.
        b->setGeometry(twipsRect(this, SampleLeft + index * (ButtonWidth + ButtonGap), ButtonTop,
                                 ButtonWidth, ButtonHeight));
        return b;
    };
    m_resetButton = button("cmdRESET", QStringLiteral("&Reset"), 0);
    m_cancelButton = button("cmdCANCEL", QStringLiteral("A&nnulla"), 1);
    m_okButton = button("cmdOK", QStringLiteral("&Ok"), 2);
    connect(m_resetButton, &QPushButton::clicked, this, &CalendarDialog::resetSampleStyles);
    // Cancel only rejects, so nothing is written; Ok goes through confirm, which saves before
    // closing.
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &CalendarDialog::confirm);
}

// A missing or empty file name leaves every built-in caption; so does any single key whose value
// is empty.
void CalendarDialog::readTexts(const QString& languageFile)
{
    if (languageFile.isEmpty() || !fileExists(languageFile))
        return;
    const std::pair<const char*, QWidget*> keys[] = {{"cmdOK", m_okButton},
                                                     {"cmdCANCEL", m_cancelButton},
                                                     {"cmdRESET", m_resetButton},
                                                     {"lblSHADOW", m_shadowCaption}};
    const QString title = readLanguageValue(u"Calendario", u"caleTITLE", languageFile);
    if (!title.isEmpty())
        setWindowTitle(title);
    for (const auto& [key, widget] : keys) {
        const QString text =
            readLanguageValue(u"Calendario", QString::fromLatin1(key), languageFile);
        if (text.isEmpty())
            continue;
        // Each key is also the object name of its widget; buttons and labels take text through
        // different setters, so the widget's real type chooses which.
        if (auto* b = qobject_cast<QPushButton*>(widget))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(text);
    }
}

void CalendarDialog::placeBeside(const QWidget* owner)
{
    if (!owner)
        return;
    // The offset is from the owner's top-level window, frame included, and is converted with that
    // window's metrics; with no owner the dialog is not moved.
    const QWidget* window = owner->window();
    move(window->frameGeometry().topLeft() + QPoint(twips::toPixelsX(window, design::OwnerOffset),
                                                    twips::toPixelsY(window, design::OwnerOffset)));
}

void CalendarDialog::setSampleTexts()
{
    // Each shadow gets the same text as its label, here and for every weekday and day, so the
    // shadow repeats the text.
    const QString title = calendarTitle(SampleDate);
    m_titleLabel->setText(title);
    m_titleShadow->setText(title);
    // Monday first, whatever the system's first day of the week.
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        // Qt numbers days 1 for Monday to 7 for Sunday, so column i gets day i + 1.
        const QString name = locale.dayName(i + 1, QLocale::ShortFormat);
        m_weekdayLabels[size_t(i)]->setText(name);
        m_weekdayShadows[size_t(i)]->setText(name);
    }
    // January 2006 began on a Sunday; its sixth is the sample's today.
    for (int k = 0; k < 42; ++k) {
        // Cell 6 holds day 1 and cell 36 day 31; cells 0 to 5 and 37 to 41 give days outside 1..31
        // and stay empty.
        const int day = k - FirstDayCell + 1;
        const QString text = day >= 1 && day <= 31 ? QString::number(day) : QString();
        m_dayLabels[size_t(k)]->setText(text);
        m_dayShadows[size_t(k)]->setText(text);
    }
}

// One label stands for each part when its style is read back: all labels of a part carry the same
// style, since applyStyle sets them together. Today, and any value not listed, fall through to the
// today cell.
CalendarSampleLabel* CalendarDialog::sourceLabel(CalendarPart part) const
{
    switch (part) {
    case CalendarPart::Title:
        return m_titleLabel;
    case CalendarPart::Weekday:
        return m_weekdayLabels[0];
    case CalendarPart::Day:
        return m_dayLabels[FirstDayCell];
    case CalendarPart::Today:
        break;
    }
    return m_dayLabels[TodayCell];
}

QList<CalendarSampleLabel*> CalendarDialog::textLabels(CalendarPart part) const
{
    switch (part) {
    case CalendarPart::Title:
        return {m_titleLabel};
    case CalendarPart::Weekday:
        return QList<CalendarSampleLabel*>(m_weekdayLabels.begin(), m_weekdayLabels.end());
    case CalendarPart::Day: {
        // Every cell, the empty ones too, but today's.
        QList<CalendarSampleLabel*> out(m_dayLabels.begin(), m_dayLabels.end());
        // The list index equals the cell number, so this drops cell 11 and leaves 41 labels.
        out.removeAt(TodayCell);
        return out;
    }
    case CalendarPart::Today:
        break;
    }
    // Today, and any part not handled above, gets the today cell alone.
    return {m_dayLabels[TodayCell]};
}

QList<QLabel*> CalendarDialog::shadowLabels(CalendarPart part) const
{
    switch (part) {
    case CalendarPart::Title:
        return {m_titleShadow};
    case CalendarPart::Weekday:
        return QList<QLabel*>(m_weekdayShadows.begin(), m_weekdayShadows.end());
    // The shadows mirror textLabels part by part, so a style's font reaches exactly the shadows of
    // the texts it went to.
    case CalendarPart::Day: {
        QList<QLabel*> out(m_dayShadows.begin(), m_dayShadows.end());
        out.removeAt(TodayCell);
        return out;
    }
    case CalendarPart::Today:
        break;
    }
    return {m_dayShadows[TodayCell]};
}

QList<QLabel*> CalendarDialog::allShadowLabels() const
{
    // Title, seven weekdays and 42 days: 50 shadows, all sharing one colour.
    QList<QLabel*> out{m_titleShadow};
    out.append(QList<QLabel*>(m_weekdayShadows.begin(), m_weekdayShadows.end()));
    out.append(QList<QLabel*>(m_dayShadows.begin(), m_dayShadows.end()));
    return out;
}

QColor CalendarDialog::shadowColour() const
{
    return m_shadowColourBox->palette().color(QPalette::Window);
}

void CalendarDialog::applyStyle(CalendarPart part, const CalendarStyle& style)
{
    // Texts take the whole style, colour included; shadows take only its font, as their colour is
    // the one shadow colour.
    for (CalendarSampleLabel* label : textLabels(part))
        label->setStyle(style);
    const QFont font = calendarFont(style);
    for (QLabel* label : shadowLabels(part))
        label->setFont(font);
}

// The box keeps the colour for sampleStyles, and every shadow label, of all parts, is recoloured
// at once.
void CalendarDialog::applyShadowColour(const QColor& colour)
{
    QPalette palette = m_shadowColourBox->palette();
    palette.setColor(QPalette::Window, colour);
    m_shadowColourBox->setPalette(palette);
    for (QLabel* label : allShadowLabels())
        setTextColour(label, colour);
}

// The four parts go on first, then the shadow colour over all shadows.
void CalendarDialog::setSampleStyles(const CalendarStyles& styles)
{
    for (CalendarPart part :
         {CalendarPart::Title, CalendarPart::Weekday, CalendarPart::Day, CalendarPart::Today})
        applyStyle(part, styles.of(part));
    applyShadowColour(calendarColour(styles.shadow));
}

// Only the sample changes; the file is written only by confirm.
void CalendarDialog::resetSampleStyles()
{
    setSampleStyles(calendarResetLook());
}

CalendarStyles CalendarDialog::sampleStyles() const
{
    CalendarStyles styles;
    for (CalendarPart part :
         {CalendarPart::Title, CalendarPart::Weekday, CalendarPart::Day, CalendarPart::Today})
        styles.of(part) = sourceLabel(part)->style();
    styles.shadow = calendarColourValue(shadowColour());
    return styles;
}

void CalendarDialog::pickPartStyle(CalendarPart part)
{
    const CalendarStyle& current = sourceLabel(part)->style();
    const QFont start = calendarFont(current);
    // The font picker starts from the current style's font; a cancel returns before the colour
    // picker opens.
    const std::optional<QFont> font = m_pickers->pickFont(this, start);
    if (!font)
        return;
    // Cancelled, the colour picker leaves the colour as it was; the font the
    // user has just chosen is kept all the same.
    const std::optional<QColor> colour =
        m_pickers->pickColour(this, calendarColour(current.colour), {});

    // Built field by field from the picked font and colour; anything CalendarStyle holds beyond
    // these keeps its default.
    CalendarStyle chosen;
    // The picker shows a face's stand-in where the machine lacks the face:
    // left as it was, the stored name stays the designed one.
    const QString family = font->family();
    // The face counts as unchanged when the picked family matches either the stored name or the
    // family the starting font came out as, both ignoring case.
    const bool sameFace = family.compare(current.face, Qt::CaseInsensitive) == 0 ||
                          family.compare(resolvedFamily(start), Qt::CaseInsensitive) == 0;
    chosen.face = sameFace ? current.face : family;
    // pointSizeF is -1 for a font sized in pixels, and QFontInfo then gives the point size it
    // resolved to; the size is rounded to tenths, e.g. 7.84 → 78.4 → 78 → 7.8.
    qreal points = font->pointSizeF();
    if (points <= 0)
        points = QFontInfo(*font).pointSizeF();
    // Sizes go in tenths of a point.
    chosen.size = float(std::round(points * 10) / 10);
    chosen.italic = font->italic();
    chosen.bold = font->bold();
    chosen.underline = font->underline();
    // Strikeout is not part of a style.
    chosen.colour = colour && colour->isValid() ? calendarColourValue(*colour) : current.colour;

    // The chosen style goes onto the hidden scratch label, and the part takes the style that label
    // then holds.
    m_scratchLabel->setStyle(chosen);
    applyStyle(part, m_scratchLabel->style());
}

// Unlike a part's colour, the shadow picker is offered the 16 desktop colours from this dialog's
// palette as custom ones; a cancel or an invalid colour leaves the shadow as it was.
void CalendarDialog::pickShadowColour()
{
    const auto colour =
        m_pickers->pickColour(this, shadowColour(), calendarCustomColours(palette()));
    if (!colour || !colour->isValid())
        return;
    applyShadowColour(*colour);
}

void CalendarDialog::confirm()
{
    ProfileFile file(m_settingsPath);
    QString error;
    // As with every settings write, a failure leaves the file as it was and
    // the dialog closes all the same.
    if (!saveCalendarStyles(sampleStyles(), file, &error))
        qCWarning(lcSettings) << "calendar styles not saved:" << error;
    accept();
}

bool CalendarDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A left release inside the box opens the picker and is consumed; a release dragged outside
    // it, and every other event, go on to QDialog.
    if (watched == m_shadowColourBox && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_shadowColourBox->rect().contains(mouse->position().toPoint())) {
            pickShadowColour();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
