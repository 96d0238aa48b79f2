// SPDX-License-Identifier: GPL-3.0-or-later

// The calendar dialog: which sample texts a pick changes, what OK, Cancel,
// Esc and Reset store, the shadow colour, captions and placement. The font
// and colour pickers are scripted.

#include <gtest/gtest.h>

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "controls.h"
#include "core/wallpaper/calendarstyles.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"
#include "gui/parvela/calendardialog.h"
#include "support/testfiles.h"

namespace {

// Each request is recorded, and the preset answer is returned. An empty answer acts as a cancelled
// picker.
class ScriptedPickers final : public CalendarPickers
{
public:
    std::optional<QFont> pickFont(QWidget*, const QFont& font) override
    {
        fontsAsked << font;
        return fontAnswer;
    }
    std::optional<QColor> pickColour(QWidget*, const QColor& initial,
                                     const QList<QColor>& customColours) override
    {
        coloursAsked << initial;
        customsGiven << customColours;
        return colourAnswer;
    }

    // Both answers start empty, so an unscripted click cancels.
    std::optional<QFont> fontAnswer;
    std::optional<QColor> colourAnswer;
    QList<QFont> fontsAsked;
    QList<QColor> coloursAsked;
    QList<QList<QColor>> customsGiven;
};

// Stored styles unlike both the defaults and the Reset look.
CalendarStyles storedStyles()
{
    // Colour values keep red in the low byte. So the title's 0x00FFFF shows as (255, 255, 0), as
    // the shadow test checks on the title text.
    CalendarStyles s;
    s.title = {QStringLiteral("Tahoma"), 11, true, false, false, 0x00FFFF};
    s.weekday = {QStringLiteral("Tahoma"), 9, false, true, false, 0x808080};
    s.day = {QStringLiteral("Tahoma"), 8.25f, false, false, true, 0xFFFF00};
    s.today = {QStringLiteral("Tahoma"), 10, false, true, false, 0x00FF00};
    s.shadow = 0x202020;
    return s;
}

class CalendarDialogTest : public ::testing::Test
{
protected:
    // SetUp writes the stored styles to a fresh settings file and keeps its bytes. The tests use
    // them to prove nothing was written, or to restore the file.
    void SetUp() override
    {
        // A week that starts on Sunday here: the sample must still start on Monday.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ProfileFile file(settingsPath());
        ASSERT_TRUE(saveCalendarStyles(storedStyles(), file));
        stored = readFile(settingsPath());
    }
    // Restoring the system locale keeps the US default from leaking into later tests.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    QString settingsPath() const { return dir.filePath(QStringLiteral("Parvela.ini")); }

    // The dialog is shown and exposed before it is returned, so simulated clicks and keys reach
    // real widgets.
    std::unique_ptr<CalendarDialog> open(const QString& languageFile = {}, QWidget* owner = nullptr)
    {
        auto dialog = std::make_unique<CalendarDialog>(storedStyles(), settingsPath(), languageFile,
                                                       owner, &pickers);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // readBack parses the settings file as it now stands on disk, not the dialog's in-memory
    // styles.
    CalendarStyles readBack() const { return readCalendarStyles(ProfileFile(settingsPath())); }

    TempFolder dir;
    ScriptedPickers pickers;
    QByteArray stored;
};

// An index below zero means the control has a plain name. Otherwise the indexed control of that
// name is used.
CalendarSampleLabel* sample(const QWidget* d, const char* name, int index = -1)
{
    return index < 0 ? control<CalendarSampleLabel>(d, QLatin1String(name))
                     : control<CalendarSampleLabel>(d, QLatin1String(name), index);
}

QLabel* shadowOf(const QWidget* d, const char* name, int index = -1)
{
    return index < 0 ? control<QLabel>(d, QLatin1String(name))
                     : control<QLabel>(d, QLatin1String(name), index);
}

QColor textColour(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

TEST_F(CalendarDialogTest, TheSampleStartsFromTheStylesInUse)
{
    auto d = open();
    EXPECT_EQ(d->sampleStyles(), storedStyles());
    EXPECT_EQ(sample(d.get(), "lblMESE")->text(), QStringLiteral("January 2006"));
    // Monday first, whatever the locale's first day of the week.
    for (int i = 0; i < 7; ++i) {
        const QString name = QLocale().dayName(i + 1, QLocale::ShortFormat);
        EXPECT_EQ(sample(d.get(), "lblSETT", i)->text(), name) << i;
        EXPECT_EQ(shadowOf(d.get(), "lblSETT1", i)->text(), name) << i;
    }
    // January 2006 began on a Sunday; the sixth is today.
    EXPECT_EQ(sample(d.get(), "lblGIOR", 5)->text(), QString());
    EXPECT_EQ(sample(d.get(), "lblGIOR", 6)->text(), QStringLiteral("1"));
    EXPECT_EQ(sample(d.get(), "lblGIOR", 36)->text(), QStringLiteral("31"));
    EXPECT_EQ(sample(d.get(), "lblGIOR", 11)->style(), storedStyles().today);
    EXPECT_EQ(textColour(sample(d.get(), "lblGIOR", 11)), QColor(0, 255, 0));
    // Each shadow in the shadow colour, 16 twips right of and below its text.
    const QLabel* title = sample(d.get(), "lblMESE");
    const QLabel* titleShadow = shadowOf(d.get(), "lblMESE1");
    EXPECT_EQ(textColour(titleShadow), QColor(0x20, 0x20, 0x20));
    // Sixteen twips are converted per axis with the dialog's own screen, so the offset in pixels
    // can differ between x and y.
    EXPECT_EQ(titleShadow->pos(),
              title->pos() + QPoint(twips::toPixelsX(d.get(), 16), twips::toPixelsY(d.get(), 16)));
    EXPECT_EQ(titleShadow->font(), title->font());
}

// Every case cancels the font picker, because no answer is scripted. The blank cell 0 still counts
// as a day cell.
TEST_F(CalendarDialogTest, AClickPicksTheFontOfThePartClicked)
{
    auto d = open();
    const struct
    {
        const char* label;
        int index;
        CalendarStyle CalendarStyles::*style;
    } cases[] = {
        {"lblMESE", -1, &CalendarStyles::title}, {"lblSETT", 3, &CalendarStyles::weekday},
        {"lblGIOR", 11, &CalendarStyles::today}, {"lblGIOR", 20, &CalendarStyles::day},
        {"lblGIOR", 0, &CalendarStyles::day}, // an empty cell
    };
    for (const auto& c : cases) {
        pickers.fontsAsked.clear();
        pickers.coloursAsked.clear();
        QTest::mouseClick(sample(d.get(), c.label, c.index), Qt::LeftButton);
        ASSERT_EQ(pickers.fontsAsked.size(), 1) << c.label << c.index;
        // The picker starts from the style's source label.
        const CalendarStyle s = storedStyles().*c.style;
        EXPECT_EQ(pickers.fontsAsked[0].pointSizeF(), s.size) << c.label << c.index;
        EXPECT_EQ(pickers.fontsAsked[0].italic(), s.italic) << c.label << c.index;
        // A cancelled font asks no colour.
        EXPECT_TRUE(pickers.coloursAsked.isEmpty()) << c.label << c.index;
    }
    // Cancelled every time: nothing changed.
    EXPECT_EQ(d->sampleStyles(), storedStyles());
}

TEST_F(CalendarDialogTest, ACancelledColourKeepsTheFontJustChosen)
{
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(15);
    chosen.setBold(true);
    const struct
    {
        CalendarPart part;
        CalendarStyle CalendarStyles::*style;
    } cases[] = {{CalendarPart::Title, &CalendarStyles::title},
                 {CalendarPart::Weekday, &CalendarStyles::weekday},
                 {CalendarPart::Day, &CalendarStyles::day},
                 {CalendarPart::Today, &CalendarStyles::today}};
    for (const auto& c : cases) {
        auto d = open();
        const CalendarStyle before = storedStyles().*c.style;
        pickers.coloursAsked.clear();
        pickers.fontAnswer = chosen;
        pickers.colourAnswer = std::nullopt;
        // pickPartStyle runs the same font-then-colour sequence that a click on that part starts.
        d->pickPartStyle(c.part);
        // The colour picker followed the font picker, from the style's colour.
        ASSERT_EQ(pickers.coloursAsked.size(), 1);
        // The colour picker starts from the stored colour value converted through calendarColour.
        EXPECT_EQ(pickers.coloursAsked[0], calendarColour(before.colour));

        const CalendarStyle after = d->sampleStyles().*c.style;
        EXPECT_EQ(after.face, QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(after.size, 15.0f);
        EXPECT_TRUE(after.bold);
        EXPECT_EQ(after.colour, before.colour);
        // OK stores the new font with the old colour.
        QTest::mouseClick(control<QPushButton>(d.get(), "cmdOK"), Qt::LeftButton);
        EXPECT_EQ(readBack().*c.style, after);
        // The stored bytes are written back so that each case starts from the same settings file.
        ASSERT_TRUE(writeFile(settingsPath(), stored));
    }
}

TEST_F(CalendarDialogTest, TheDayStyleChangesEveryDayCellButToday)
{
    auto d = open();
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(12.34);
    chosen.setItalic(true);
    chosen.setBold(true);
    chosen.setStrikeOut(true);
    pickers.fontAnswer = chosen;
    pickers.colourAnswer = QColor(10, 20, 30);
    d->pickPartStyle(CalendarPart::Day);

    // The 12.34-point size comes back as 12.3, and the picker's strike-out is dropped, leaving the
    // fifth field false.
    const CalendarStyle want{QStringLiteral("DejaVu Serif"),         12.3f, true, true, false,
                             calendarColourValue(QColor(10, 20, 30))};
    for (int k = 0; k < 42; ++k) {
        const CalendarSampleLabel* cell = sample(d.get(), "lblGIOR", k);
        const QLabel* shadow = shadowOf(d.get(), "lblGIOR1", k);
        // TodayCell keeps the today style, whatever the day style becomes.
        if (k == CalendarDialog::TodayCell) {
            EXPECT_EQ(cell->style(), storedStyles().today);
            continue;
        }
        EXPECT_EQ(cell->style(), want) << k;
        EXPECT_EQ(textColour(cell), QColor(10, 20, 30)) << k;
        EXPECT_FALSE(cell->font().strikeOut()) << k;
        // The shadow takes the font, not the colour.
        EXPECT_EQ(shadow->font(), cell->font()) << k;
        EXPECT_EQ(textColour(shadow), QColor(0x20, 0x20, 0x20)) << k;
    }
    CalendarStyles expected = storedStyles();
    expected.day = want;
    EXPECT_EQ(d->sampleStyles(), expected);

    // OK stores it.
    QTest::mouseClick(control<QPushButton>(d.get(), "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(readBack(), expected);
}

// If the picker returns the resolved family of the designed Tahoma unchanged, the style must keep
// the name "Tahoma" and take only the new size.
TEST_F(CalendarDialogTest, AFaceLeftAsThePickerShowedItKeepsItsDesignedName)
{
    auto d = open();
    // The picker shows Tahoma's stand-in and the user only changes the size.
    QFont shown(resolvedFamily(designedFont(TahomaFace, 11)));
    shown.setPointSizeF(14);
    pickers.fontAnswer = shown;
    pickers.colourAnswer = QColor(Qt::white);
    d->pickPartStyle(CalendarPart::Title);
    EXPECT_EQ(d->sampleStyles().title.face, QStringLiteral("Tahoma"));
    EXPECT_EQ(d->sampleStyles().title.size, 14.0f);
}

// Reset changes only the sample and leaves the dialog open. Both Cancel and an Esc sent to a label
// must reject and leave the file byte for byte as stored.
TEST_F(CalendarDialogTest, ResetThenCancelOrEscStoresNothing)
{
    for (bool escape : {false, true}) {
        auto d = open();
        QTest::mouseClick(control<QPushButton>(d.get(), "cmdRESET"), Qt::LeftButton);
        EXPECT_EQ(d->sampleStyles(), calendarResetLook());
        EXPECT_TRUE(d->isVisible());
        if (escape)
            QTest::keyClick(sample(d.get(), "lblMESE"), Qt::Key_Escape);
        else
            QTest::mouseClick(control<QPushButton>(d.get(), "cmdCANCEL"), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible()) << escape;
        EXPECT_EQ(d->result(), QDialog::Rejected) << escape;
        EXPECT_EQ(readFile(settingsPath()), stored) << escape;
    }
}

// OK after Reset writes the built-in look as decimal colour values with CRLF line ends. It reads
// back equal to calendarResetLook, with an 8-point Tahoma title.
TEST_F(CalendarDialogTest, ResetThenOkStoresTheBuiltInLook)
{
    auto d = open();
    QTest::mouseClick(control<QPushButton>(d.get(), "cmdRESET"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(d.get(), "cmdOK"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    const QByteArray text = readFile(settingsPath());
    EXPECT_TRUE(text.contains("fntSETTcolore=12632256\r\n")) << text.constData(); // light grey
    EXPECT_TRUE(text.contains("fntMESEHIcolore=255\r\n"));                        // red
    EXPECT_TRUE(text.contains("fntANNOcolore=16777215\r\n"));
    EXPECT_TRUE(text.contains("fntSHADOW=0\r\n"));
    const CalendarStyles back = readBack();
    EXPECT_EQ(back, calendarResetLook());
    EXPECT_EQ(back.title.face, QStringLiteral("Tahoma"));
    EXPECT_EQ(back.title.size, 8.0f);
}

// The first click is cancelled, and the shadow stays 0x202020. The picker always receives 16
// custom colours.
TEST_F(CalendarDialogTest, ANewShadowColourShowsOnEveryShadow)
{
    auto d = open();
    QWidget* box = control(d.get(), "picBAK");
    pickers.colourAnswer = std::nullopt; // cancelled first
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(pickers.coloursAsked.size(), 1);
    EXPECT_EQ(pickers.coloursAsked[0], QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(pickers.customsGiven[0].size(), 16);
    EXPECT_EQ(d->sampleStyles().shadow, 0x202020);

    pickers.colourAnswer = QColor(200, 100, 50);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(pickers.customsGiven.size(), 2);
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(200, 100, 50));
    // The shadows are the title's, seven weekdays' and 42 day cells' copies, 50 labels in all.
    const QList<QLabel*> shadows = d->findChildren<QLabel*>(
        QRegularExpression(QStringLiteral("^(lblMESE1|lblSETT1\\(\\d+\\)|lblGIOR1\\(\\d+\\))$")));
    EXPECT_EQ(shadows.size(), 1 + 7 + 42);
    for (const QLabel* s : shadows)
        EXPECT_EQ(textColour(s), QColor(200, 100, 50)) << s->objectName().toStdString();
    // The texts keep theirs.
    EXPECT_EQ(textColour(sample(d.get(), "lblMESE")), QColor(255, 255, 0));
    EXPECT_EQ(d->sampleStyles().shadow, calendarColourValue(QColor(200, 100, 50)));
}

// Three cases are checked: a language file with a [Calendario] section, a missing file, and no
// file.
TEST_F(CalendarDialogTest, CaptionsFromTheLanguageFileAndPlaceBesideTheOwner)
{
    const QString lang = dir.filePath(QStringLiteral("English.lang"));
    // The empty cmdCANCEL value leaves the built-in caption "A&nnulla" in place, while OK and the
    // shadow label take the file's texts.
    ASSERT_TRUE(writeFile(lang, "[Calendario]\r\ncmdOK=OK\r\ncmdCANCEL=\r\nlblSHADOW=Shadow:\r\n"));
    QWidget owner;
    owner.setGeometry(200, 150, 600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    const struct
    {
        QString file;
        const char* ok;
        const char* cancel;
        const char* reset;
        const char* shadow;
    } cases[] = {
        {lang, "OK", "A&nnulla", "&Reset", "Shadow:"},
        {dir.filePath(QStringLiteral("Missing.lang")), "&Ok", "A&nnulla", "&Reset", "shadow:"},
        {QString(), "&Ok", "A&nnulla", "&Reset", "shadow:"},
    };
    for (const auto& c : cases) {
        auto d = open(c.file, &owner);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("customize calendar"));
        EXPECT_EQ(control<QPushButton>(d.get(), "cmdOK")->text(), QLatin1String(c.ok));
        EXPECT_EQ(control<QPushButton>(d.get(), "cmdCANCEL")->text(), QLatin1String(c.cancel));
        EXPECT_EQ(control<QPushButton>(d.get(), "cmdRESET")->text(), QLatin1String(c.reset));
        EXPECT_EQ(control<QLabel>(d.get(), "lblSHADOW")->text(), QLatin1String(c.shadow));
        // The dialog's frame is placed 144 twips right of and below its owner's frame corner.
        EXPECT_EQ(d->frameGeometry().topLeft(),
                  owner.frameGeometry().topLeft() +
                      QPoint(twips::toPixelsX(&owner, 144), twips::toPixelsY(&owner, 144)));
        // It is a tool window without minimise or maximise buttons.
        EXPECT_TRUE(d->windowFlags().testFlag(Qt::Tool));
        EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    }
}
