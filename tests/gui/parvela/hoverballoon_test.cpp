// SPDX-License-Identifier: GPL-3.0-or-later

// The hover balloon: one for the whole program, rebuilt only when the pointer
// reaches another control, the option groups' rule, its delays, its lines,
// its colours, its place on the screen, and that it never takes the keyboard.

#include "gui/parvela/hoverballoon.h"

#include "controls.h"
#include "core/lang/languagefiles.h"
#include "core/settings/settingsmodel.h"
#include "gui/parvela/settingswindow.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int InitialMs = 30;
constexpr int AutoPopMs = 400;

// Short delays for every balloon the tests make.
class BalloonTest : public ::testing::Test
{
protected:
    // Sets the program-wide delays before each test, so every balloon made during the test waits
    // 30 ms before showing and hides by itself 400 ms after showing.
    void SetUp() override { setTooltipDelays(InitialMs, AutoPopMs); }
    void TearDown() override
    {
        // The next test starts without a balloon from this one.
        showHoverBalloon(nullptr, {}, {}, false, false, false);
        // Puts the class's default delays back, so whatever runs after this fixture sees the usual
        // timing and not the shortened one.
        setTooltipDelays(HoverBalloon::DefaultInitialDelayMs, HoverBalloon::DefaultAutoPopDelayMs);
    }
};

// Shows a real SettingsWindow on its own model and gives every hover key a value built from its
// control's name. A test can then tell from a balloon's texts which control it was built for.
class WindowBalloonTest : public BalloonTest
{
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        // The window keeps a pointer to the model member, which is declared first and therefore
        // destroyed after the window.
        window = std::make_unique<SettingsWindow>(&model);
        window->show();
        // A pointer move only reaches a mapped window, so the test stops here if the window never
        // appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        LanguageTexts texts;
        // For chkAUTO this gives the text "chkAUTO text" and the title "chkAUTO title". For an
        // element of a control array the name carries its index, so Option1(2) gets "Option1(2)
        // text".
        for (const languagekeys::Hover& h : languagekeys::hovers()) {
            texts.main.insert(h.textKey, h.control + QStringLiteral(" text"));
            texts.main.insert(h.titleKey, h.control + QStringLiteral(" title"));
        }
        // Gives chkRANDOM a text with an embedded line break.
        texts.main.insert("chkRANDOMms", "first line\nsecond line");
        // With both keys gone, chkQUIT is the control without texts that
        // AControlWithoutTextsShowsNoBalloon hovers.
        texts.main.remove("chkQUITms");
        texts.main.remove("chkQUITmt");
        window->applyLanguage(texts);
    }

    // An index of -1 looks the control up by name alone; any other value picks that element of the
    // named control array.
    QWidget* ctl(const char* name, int index = -1) const
    {
        return index < 0 ? control(window.get(), QString::fromLatin1(name))
                         : control(window.get(), QString::fromLatin1(name), index);
    }

    // The pointer over a control (its centre) or over a free point of a
    // panel; the X server reports the motion a moment later.
    void moveTo(QWidget* target, QPoint at = {})
    {
        // A null point stands for the control's centre, so the point (0,0) itself cannot be chosen
        // and also gives the centre.
        const QPoint global = target->mapToGlobal(at.isNull() ? target->rect().center() : at);
        QTest::mouseMove(target, target->mapFromGlobal(global));
        // The result of waitUntil is ignored: if the real cursor has not arrived within 2 s, the
        // test goes on and fails on its later checks.
        waitUntil([&] { return QCursor::pos() == global; }, 2000);
        // The extra 40 ms lets the queued enter and move events be handled before the caller
        // checks the balloon's owner.
        QTest::qWait(40);
    }
    // Scans every second pixel, row by row from (1,1), and returns the first point that has no
    // child widget. On a panel covered entirely by children it returns a null point, which moveTo
    // then turns into the panel's centre.
    QPoint freePoint(QWidget* panel) const
    {
        for (int y = 1; y < panel->height(); y += 2) {
            for (int x = 1; x < panel->width(); x += 2) {
                if (!panel->childAt(x, y))
                    return {x, y};
            }
        }
        return {};
    }

    SettingsModel model;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(WindowBalloonTest, APointerWithinOneControlKeepsItsBalloon)
{
    // The balloon must outlast the moves below on a busy machine: only a
    // rebuild or a new show may hide it here.
    setTooltipDelays(InitialMs, 60000);
    // (4,4) lies near the corner of chkAUTO, which leaves room for the moves to x = 5…11 below to
    // stay inside the same control.
    moveTo(ctl("chkAUTO"), {4, 4});
    ASSERT_EQ(tooltipOwner(), ctl("chkAUTO"));
    // A QPointer becomes null once its object is deleted, which is how these tests detect that a
    // balloon was rebuilt.
    const QPointer<HoverBalloon> first = currentTooltip();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "chkAUTO title");
    EXPECT_EQ(first->text(), "chkAUTO text");
    EXPECT_EQ(first->style(), HoverBalloon::BalloonStyle);
    EXPECT_TRUE(first->centered());
    EXPECT_EQ(first->icon(), HoverBalloon::InformationIcon);
    EXPECT_EQ(first->foreColor(), HoverBalloon::SystemToolTipForeColor);
    EXPECT_EQ(first->backColor(), HoverBalloon::SystemToolTipBackColor);

    // The balloon must be showing first; otherwise the check after the loop could not tell "never
    // hidden" from "not yet shown".
    ASSERT_TRUE(waitUntil([&] { return first && first->isShowing(); }, 2000));
    // Seven moves along y = 5, each taking at least 40 ms, all inside chkAUTO and far within the
    // 60 s pop-up time.
    for (int x = 5; x < 12; ++x)
        moveTo(ctl("chkAUTO"), {x, 5});
    EXPECT_EQ(currentTooltip(), first.data());
    EXPECT_TRUE(first->isShowing()); // not rebuilt, not hidden and shown again
}

TEST_F(WindowBalloonTest, CrossingAPanelLeavesTheBalloonUntilTheNextControl)
{
    // Neither Picture4's free area nor the label lblAUTO2 claims the balloon, so owner and balloon
    // stay those of chkAUTO.
    moveTo(ctl("chkAUTO"));
    const QPointer<HoverBalloon> autoBalloon = currentTooltip();
    moveTo(ctl("Picture4"), freePoint(ctl("Picture4")));
    moveTo(ctl("lblAUTO2"));
    EXPECT_EQ(tooltipOwner(), ctl("chkAUTO"));
    EXPECT_EQ(currentTooltip(), autoBalloon.data());

    // Reaching another control is what rebuilds the balloon: the old one is deleted and a new one
    // gets chkRANDOM's texts.
    moveTo(ctl("chkRANDOM"));
    EXPECT_EQ(tooltipOwner(), ctl("chkRANDOM"));
    EXPECT_TRUE(autoBalloon.isNull()); // destroyed when the new one was made
    EXPECT_EQ(currentTooltip()->title(), "chkRANDOM title");
}

TEST_F(WindowBalloonTest, TheBackgroundRemovesTheBalloonAndTheControlGetsAFreshOne)
{
    moveTo(ctl("cmdCHANGE"));
    const QPointer<HoverBalloon> before = currentTooltip();
    // A free point of the central widget makes dummyPIC the owner. Its balloon has empty text, and
    // the cmdCHANGE balloon is deleted.
    moveTo(window->centralWidget(), freePoint(window->centralWidget()));
    EXPECT_EQ(tooltipOwner(), ctl("dummyPIC"));
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(currentTooltip());
    EXPECT_TRUE(currentTooltip()->text().isEmpty());

    // Going back to the same control after the background builds a fresh balloon with that
    // control's text.
    moveTo(ctl("cmdCHANGE"));
    EXPECT_EQ(tooltipOwner(), ctl("cmdCHANGE"));
    EXPECT_EQ(currentTooltip()->text(), "cmdCHANGE text");
}

TEST_F(WindowBalloonTest, EachOptionShowsItsOwnTextsEveryTime)
{
    // The sequence visits index 0 again after another element. A balloon that kept the texts of
    // one element of the array would fail on that second visit.
    for (int index : {0, 1, 0, 3, 2}) {
        SCOPED_TRACE(index);
        QWidget* option = ctl("Option1", index);
        moveTo(option);
        EXPECT_EQ(tooltipOwner(), option);
        EXPECT_EQ(currentTooltip()->text(), QStringLiteral("Option1(%1) text").arg(index));
    }
    for (int index : {1, 0}) {
        moveTo(ctl("chkNET", index));
        EXPECT_EQ(currentTooltip()->title(), QStringLiteral("chkNET(%1) title").arg(index));
    }
    // Back to the element last hovered, across its panel: the same balloon.
    const QPointer<HoverBalloon> same = currentTooltip();
    // Crossing a panel does not change the owner, so returning to chkNET(0) finds the balloon
    // still current.
    moveTo(ctl("Picture2"), freePoint(ctl("Picture2")));
    moveTo(ctl("chkNET", 0));
    EXPECT_EQ(currentTooltip(), same.data());
}

TEST_F(WindowBalloonTest, AControlWithoutTextsShowsNoBalloon)
{
    model.setChangeOnRun(true); // m_quitAfterChangeCheck is enabled only then
    moveTo(ctl("chkQUIT"));
    ASSERT_EQ(tooltipOwner(), ctl("chkQUIT"));
    // Waits 120 ms, four times the rest. The balloon exists but neither shows nor has a visible
    // window, because SetUp removed chkQUIT's keys.
    QTest::qWait(InitialMs * 4);
    EXPECT_FALSE(currentTooltip()->isShowing());
    EXPECT_EQ(currentTooltip()->balloonWindow()->isVisible(), false);
}

TEST_F(WindowBalloonTest, TheBalloonNeverTakesTheKeyboard)
{
    auto* minutes = control<QComboBox>(window.get(), "cmbMINUTI");
    model.setAutoEnabled(true);
    window->activateWindow();
    minutes->setFocus();
    // The balloon's effect on focus can only be judged once the combo box really holds it.
    ASSERT_TRUE(waitUntil([&] { return minutes->hasFocus(); }, 2000));
    QWidget* const focused = QApplication::focusWidget();

    moveTo(ctl("chkRANDOM"));
    // The window flags and activation are checked on a balloon that is actually showing.
    ASSERT_TRUE(waitUntil([] { return currentTooltip()->isShowing(); }, 2000));
    QWidget* balloon = currentTooltip()->balloonWindow();
    EXPECT_TRUE(balloon->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(balloon->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(balloon->isActiveWindow());
    EXPECT_FALSE(currentTooltip()->balloonWindow()->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_TRUE(window->isActiveWindow());
    // Typing into the widget that has focus after the balloon appeared must reach the combo box's
    // editor, which proves the keyboard stayed with the window.
    minutes->lineEdit()->clear();
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(minutes->lineEdit()->text(), "7");
}

// ------------------------------------------------------------ one balloon

TEST_F(BalloonTest, ShowsAfterTheRestAtMostTheAutoPopTimeAndHidesWhenThePointerLeaves)
{
    QWidget control;
    control.resize(120, 30);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    showHoverBalloon(&control, "text", "title", true, true, true);
    HoverBalloon* tip = currentTooltip();
    // Right after creation the balloon is still waiting for the 30 ms rest.
    EXPECT_FALSE(tip->isShowing()); // not before the rest
    QElapsedTimer shown;
    ASSERT_TRUE(waitUntil([&] { return tip->isShowing(); }, 2000));
    // The timer starts only once the balloon shows, so the measured span is its time on screen.
    shown.start();
    ASSERT_TRUE(waitUntil([&] { return !tip->isShowing(); }, 4000));
    // 50 ms of slack allows for polling in waitUntil, so the balloon must stay on screen at least
    // 350 ms of the 400.
    EXPECT_GE(shown.elapsed(), AutoPopMs - 50);
    // Timed out: not again while the pointer stays.
    const QPoint inside(10, 10);
    // A move inside the control after the pop-up time has run out must not start the rest again.
    QMouseEvent move(QEvent::MouseMove, inside, control.mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &move);
    QTest::qWait(InitialMs * 4);
    EXPECT_FALSE(tip->isShowing());

    // Leaving and coming back shows it again; leaving hides it at once.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&control, &leave);
    QEnterEvent enter(inside, inside, control.mapToGlobal(inside));
    QCoreApplication::sendEvent(&control, &enter);
    ASSERT_TRUE(waitUntil([&] { return tip->isShowing(); }, 2000));
    QCoreApplication::sendEvent(&control, &leave);
    EXPECT_FALSE(tip->isShowing());
    // Hiding does not destroy the balloon: the same object stays current.
    EXPECT_EQ(currentTooltip(), tip);
}

TEST_F(BalloonTest, LineBreaksInTheTextStartNewLines)
{
    QWidget control;
    control.resize(120, 30);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    // Builds a local balloon with no rest, waits up to 2 s for it to show and returns its window's
    // height. The balloon is destroyed when the lambda returns.
    auto heightFor = [&](const QString& text, bool multiLine) {
        HoverBalloon tip;
        tip.setDelays(0, AutoPopMs);
        tip.setControl(&control);
        tip.setText(text);
        tip.setMultiLine(multiLine);
        tip.setCentered(true);
        tip.create();
        waitUntil([&] { return tip.isShowing(); }, 2000);
        return tip.balloonWindow()->height();
    };
    const int one = heightFor("one line", true);
    const int two = heightFor("first line\r\nsecond line", true);
    const int three = heightFor("first\nsecond\nthird", true);
    EXPECT_GT(two, one);
    // The two-line text uses "\r\n" and the three-line text uses "\n". Equal steps in height mean
    // each form starts exactly one new line.
    EXPECT_EQ(three - two, two - one);
    // With multi-line off, the same line break leaves the balloon one line high.
    EXPECT_EQ(heightFor("first line\r\nsecond line", false), one);
}

TEST_F(BalloonTest, StaysOnTheScreenOfItsControl)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QWidget control(nullptr, Qt::FramelessWindowHint);
    control.resize(60, 24);
    // Puts the control's right and bottom edges on those of the available area. For an area
    // spanning x 0…1919, x = 1919 − 60 + 1 = 1860, so the control covers 1860…1919.
    control.move(area.right() - 60 + 1, area.bottom() - 24 + 1); // bottom-right corner
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    // Both the balloon style and the rectangular style must be moved back inside the screen.
    for (bool balloon : {true, false}) {
        SCOPED_TRACE(balloon);
        HoverBalloon tip;
        tip.setDelays(0, AutoPopMs);
        tip.setControl(&control);
        tip.setText("A fairly long explanation that would run off the screen's right edge");
        tip.setTitle("Title");
        tip.setIcon(HoverBalloon::WarningIcon);
        tip.setStyle(balloon ? HoverBalloon::BalloonStyle : HoverBalloon::RectangularStyle);
        tip.setCentered(true);
        ASSERT_TRUE(tip.create());
        ASSERT_TRUE(waitUntil([&] { return tip.isShowing(); }, 2000));
        const QRect placed = tip.balloonWindow()->geometry();
        EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
        // No room below: above the control.
        EXPECT_LE(placed.bottom(), control.geometry().top());
    }
}

TEST(BalloonColours, TheSystemValuesFollowThePaletteOthersAreRedGreenBlue)
{
    // A palette of its own shows that the system colour constants are looked up in the palette
    // that colourOf is given.
    QPalette palette;
    palette.setColor(QPalette::ToolTipText, QColor(1, 2, 3));
    palette.setColor(QPalette::ToolTipBase, QColor(250, 240, 200));
    const struct
    {
        quint32 value;
        QColor colour;
    } cases[] = {
        {HoverBalloon::SystemToolTipForeColor, QColor(1, 2, 3)},
        {HoverBalloon::SystemToolTipBackColor, QColor(250, 240, 200)},
        {0x0000FF, QColor(255, 0, 0)}, // red in the low byte
        {0xFF8000, QColor(0, 128, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoverBalloon::colourOf(c.value, palette), c.colour) << std::hex << c.value;

    // A new balloon starts with the system tooltip colours and multi-line on.
    HoverBalloon tip;
    EXPECT_EQ(tip.foreColor(), HoverBalloon::SystemToolTipForeColor);
    EXPECT_EQ(tip.backColor(), HoverBalloon::SystemToolTipBackColor);
    EXPECT_TRUE(tip.multiLine());
    EXPECT_TRUE(tip.create()); // no control: nothing to build, and no failure
    EXPECT_EQ(tip.balloonWindow(), nullptr);
}

} // namespace
