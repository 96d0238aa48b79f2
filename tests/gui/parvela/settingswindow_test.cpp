// SPDX-License-Identifier: GPL-3.0-or-later

// The settings window: its layout at any size, its binding to the settings
// model, its keys, right-button areas, hover resets and closing rule.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "controls.h"
#include "core/library/folderlistmodel.h"
#include "core/library/imagelistmodel.h"
#include "core/settings/settingsmodel.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"
#include "gui/parvela/busyindicator.h"
#include "gui/parvela/settingswindow.h"
#include "gui/parvela/statusbar.h"
#include "support/testfiles.h"

namespace {

// Each test gets a fresh, shown SettingsWindow bound to its own SettingsModel. Subclasses that
// override SetUp must call this one first.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    void open()
    {
        // The window is rebuilt from the current model, so a test can set model values before
        // calling open() again.
        window = std::make_unique<SettingsWindow>(&model);
        window->show();
        // Waiting until the window is exposed means its size and the geometry of its children are
        // real before any checks run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The window manager may apply a resize later. The wait allows for that, and the ASSERT stops
    // the test if the size never arrives, since every layout check depends on it.
    void resizeTo(int width, int height)
    {
        window->resize(width, height);
        waitUntil([&] { return window->size() == QSize(width, height); }, 2000);
        ASSERT_EQ(window->size(), QSize(width, height));
    }

    // Controls are found by object name under the window. The indexed overload picks one member of
    // a group that shares a name, such as the four "lblTIT" frames.
    template <typename T = QWidget> T* ctl(const char* name) const
    {
        return control<T>(window.get(), QString::fromLatin1(name));
    }
    template <typename T = QWidget> T* ctl(const char* name, int index) const
    {
        return control<T>(window.get(), QString::fromLatin1(name), index);
    }

    // Twips are converted to pixels per axis using this window's screen. Layout rules in the tests
    // are written in twips and compared in pixels.
    int px(double t) const { return twips::toPixelsX(window.get(), t); }
    int py(double t) const { return twips::toPixelsY(window.get(), t); }

    // A point of w that none of its children covers.
    static QPoint freePoint(QWidget* w)
    {
        // The scan runs from near the bottom-right towards the top-left in steps of 2, leaving out
        // row and column 0. It returns the first point no child covers. If none is found, the test
        // fails and (0, 0) is returned.
        for (int y = w->height() - 2; y > 0; y -= 2)
            for (int x = w->width() - 2; x > 0; x -= 2)
                if (!w->childAt(x, y))
                    return {x, y};
        ADD_FAILURE() << "no free point in " << qPrintable(w->objectName());
        return {};
    }

    // The model is declared before the window, so it is destroyed after it, and the window never
    // outlives the model it is bound to.
    SettingsModel model;
    std::unique_ptr<SettingsWindow> window;
};

// ---------------------------------------------------------------- layout

TEST_F(SettingsWindowTest, LayoutFollowsTheRuleAtEverySize)
{
    // These are the design heights in twips of the four right-column frames, indexed like the
    // "lblTIT" group.
    const double frameHeights[4] = {1560, 1524, 1236, 1524};
    for (const QSize size :
         {QSize(529, 438), QSize(900, 650), QSize(700, 520), QSize(1400, 1000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        resizeTo(size.width(), size.height());
        const int windowWidth = window->width();
        // This is the top of the status bar in window pixels, the lower limit for the button row.
        const int statusTop = window->height() - ctl<MainStatusBar>("sBAR")->height();

        // The frame column hugs the right edge, 72 twips from it, frames at
        // their design sizes and 72 twips apart.
        int top = py(72);
        // Each frame's top is the previous frame's bottom plus 72 twips, starting 72 twips below
        // the window's top. A 1-pixel tolerance allows for rounding from twips.
        for (int i = 0; i < 4; ++i) {
            const QRect r = ctl<QGroupBox>("lblTIT", i)->geometry();
            EXPECT_NEAR(r.right() + 1, windowWidth - px(72), 1) << i;
            EXPECT_NEAR(r.width(), px(1704), 1) << i;
            EXPECT_NEAR(r.height(), py(frameHeights[i]), 1) << i;
            EXPECT_NEAR(r.top(), top, 1) << i;
            top = r.bottom() + 1 + py(72);
        }
        const int frameLeft = ctl<QGroupBox>("lblTIT", 0)->x();

        // Three equal buttons share the width left of the column, 36 apart,
        // 72 above the status bar.
        const int buttonWidth =
            twips::toPixelsX(window.get(), (twips::fromPixelsX(window.get(), frameLeft) - 216) / 3);
        const QRect change = ctl<QPushButton>("cmdCHANGE")->geometry();
        const QRect save = ctl<QPushButton>("cmdSAVE")->geometry();
        const QRect net = ctl<QPushButton>("cmdNET")->geometry();
        EXPECT_NEAR(change.left(), px(72), 1);
        for (const QRect& b : {change, save, net}) {
            EXPECT_NEAR(b.width(), buttonWidth, 1);
            EXPECT_EQ(b.top(), change.top());
        }
        EXPECT_NEAR(save.left() - (change.right() + 1), px(36), 1);
        EXPECT_NEAR(net.left() - (save.right() + 1), px(36), 1);
        EXPECT_NEAR(change.bottom() + 1, statusTop - py(72), 1);

        // The tab frame fills the rest, 72 from the column and the buttons.
        const QRect tab = ctl<QGroupBox>("picTAB", 0)->geometry();
        EXPECT_EQ(ctl<QGroupBox>("picTAB", 1)->geometry(), tab);
        EXPECT_NEAR(tab.left(), px(72), 1);
        EXPECT_NEAR(tab.top(), py(72), 1);
        EXPECT_NEAR(tab.right() + 1, frameLeft - px(72), 1);
        EXPECT_NEAR(tab.bottom() + 1, change.top() - py(72), 1);

        // Both lists keep 72 twips to the frame's sides, the lower one to its bottom.
        const QRect upper = ctl<QTreeView>("lvwELE")->geometry();
        const QRect lower = ctl<QTreeView>("lvwIMGl")->geometry();
        // List geometry is relative to the tab frame, so the width is the frame's width less 72
        // twips on each side, and the bottom is checked against the frame's own height.
        EXPECT_NEAR(upper.width(), tab.width() - px(144), 1);
        EXPECT_EQ(lower.left(), upper.left());
        EXPECT_EQ(lower.width(), upper.width());
        EXPECT_GT(lower.top(), upper.bottom());
        EXPECT_NEAR(lower.bottom() + 1, tab.height() - py(72), 1);
    }
}

TEST_F(SettingsWindowTest, WideningMovesTheColumnAndWidensTheRest)
{
    resizeTo(600, 480);
    const QRect frame = ctl<QGroupBox>("lblTIT", 2)->geometry();
    const QRect tab = ctl<QGroupBox>("picTAB", 0)->geometry();
    const QRect list = ctl<QTreeView>("lvwIMGl")->geometry();
    const QRect button = ctl<QPushButton>("cmdNET")->geometry();

    // Widening by 300 pixels shifts the column 300 to the right, widens the tab frame and lists by
    // 300, and gives each of the three buttons a third of it, 100 pixels. The last button's right
    // edge therefore moves the full 300.
    resizeTo(900, 480);
    EXPECT_EQ(ctl<QGroupBox>("lblTIT", 2)->geometry(), frame.translated(300, 0));
    EXPECT_EQ(ctl<QGroupBox>("picTAB", 0)->width(), tab.width() + 300);
    EXPECT_EQ(ctl<QTreeView>("lvwIMGl")->width(), list.width() + 300);
    EXPECT_NEAR(ctl<QPushButton>("cmdNET")->width(), button.width() + 100, 1);
    EXPECT_NEAR(ctl<QPushButton>("cmdNET")->geometry().right(), button.right() + 300, 1);
}

TEST_F(SettingsWindowTest, ATooSmallWindowStopsTheLayoutQuietly)
{
    resizeTo(700, 500);
    const QRect button = ctl<QPushButton>("cmdCHANGE")->geometry();
    const QRect tab = ctl<QGroupBox>("picTAB", 0)->geometry();

    // No room for the buttons: the frames still move, nothing after them does.
    resizeTo(60, 40);
    EXPECT_EQ(ctl<QGroupBox>("lblTIT", 0)->size(), QSize(px(1704), py(1560)));
    EXPECT_NEAR(ctl<QGroupBox>("lblTIT", 0)->geometry().right() + 1, 60 - px(72), 1);
    EXPECT_EQ(ctl<QPushButton>("cmdCHANGE")->geometry(), button);
    EXPECT_EQ(ctl<QGroupBox>("picTAB", 0)->geometry(), tab);

    // Shrinking to 1 x 1 and growing back gives the buttons the same geometry as the first 700 x
    // 500 layout, so the early stop leaves nothing out of place.
    resizeTo(1, 1);
    resizeTo(700, 500);
    EXPECT_EQ(ctl<QPushButton>("cmdCHANGE")->geometry(), button);
}

TEST_F(SettingsWindowTest, SwitchingTheSourceShowsTheOtherTabLaidOutAgain)
{
    // Resized while the internet page is hidden: switching to it lays it out.
    resizeTo(820, 600);
    const QRect upper = ctl<QTreeView>("lvwELE")->geometry();
    const QRect lower = ctl<QTreeView>("lvwIMGl")->geometry();

    // Switching the source hides the local tab and shows the internet one, laid out for the
    // window's current size even though it was hidden during the resize.
    model.setFromTheNet(true);
    EXPECT_TRUE(ctl<QGroupBox>("picTAB", 0)->isHidden());
    EXPECT_FALSE(ctl<QGroupBox>("picTAB", 1)->isHidden());
    EXPECT_EQ(ctl<QTreeView>("lvwARC")->geometry(), upper);
    // The local page's lower list starts under the row of folder buttons;
    // otherwise the two lower lists take the same place (the bottom to a
    // pixel: top and height are rounded from twips apart).
    auto sameColumnAndBottom = [](const QRect& a, const QRect& b) {
        return a.left() == b.left() && a.width() == b.width() &&
               std::abs(a.bottom() - b.bottom()) <= 1;
    };
    const QRect netLowerBefore = ctl<QTreeView>("lvwIMG")->geometry();
    EXPECT_TRUE(sameColumnAndBottom(netLowerBefore, lower));
    EXPECT_LT(netLowerBefore.top(), lower.top());

    // This time the resize happens while the internet tab is shown, and switching back lays out
    // the local tab in turn.
    resizeTo(640, 560);
    const QRect netLower = ctl<QTreeView>("lvwIMG")->geometry();
    model.setFromTheNet(false);
    EXPECT_FALSE(ctl<QGroupBox>("picTAB", 0)->isHidden());
    EXPECT_TRUE(ctl<QGroupBox>("picTAB", 1)->isHidden());
    EXPECT_TRUE(sameColumnAndBottom(ctl<QTreeView>("lvwIMGl")->geometry(), netLower));
}

TEST_F(SettingsWindowTest, ListsShowTheirColumnsAndHideTheZeroWidthOnes)
{
    struct Case
    {
        QTreeView* view;
        QStringList shown;
    };
    const Case cases[] = {
        {ctl<QTreeView>("lvwELE"), {"usa", "cartella", "immagini"}},
        {ctl<QTreeView>("lvwIMGl"), {"immagine"}},
        {ctl<QTreeView>("lvwARC"), {"usa", "archivi", "immagini"}},
        {ctl<QTreeView>("lvwIMG"), {"immagine", "dimensioni"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.view->objectName()));
        QStringList shown;
        const QAbstractItemModel* m = c.view->model();
        // The header texts of visible columns are collected in order. Zero-width columns are
        // hidden, so the lists show only the expected names.
        for (int col = 0; col < m->columnCount(); ++col)
            if (!c.view->isColumnHidden(col))
                shown << m->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(shown, c.shown);
    }
    // Column 2 of the folder list holds the counts. Its header alignment includes AlignRight.
    const int counts = 2;
    EXPECT_TRUE(ctl<QTreeView>("lvwELE")
                    ->model()
                    ->headerData(counts, Qt::Horizontal, Qt::TextAlignmentRole)
                    .value<Qt::Alignment>() &
                Qt::AlignRight);
}

TEST_F(SettingsWindowTest, BusyListsAreHiddenWhileTheIndicatorRuns)
{
    BusyIndicator* const busyIndicator = ctl<BusyIndicator>("pBAR");
    ASSERT_TRUE(busyIndicator->isHidden()) << "the local source shows no indicator";

    // Two calls with true followed by one with false already bring the lists back. The calls do
    // not nest like a counter.
    window->showListsBusy(true);
    window->showListsBusy(true); // a count and a rebuild may both begin
    EXPECT_TRUE(ctl("lvwELE")->isHidden());
    EXPECT_TRUE(ctl("lvwIMGl")->isHidden());
    EXPECT_FALSE(busyIndicator->isHidden());
    EXPECT_TRUE(busyIndicator->isRunning());

    window->showListsBusy(false);
    EXPECT_FALSE(ctl("lvwELE")->isHidden());
    EXPECT_FALSE(ctl("lvwIMGl")->isHidden());
    EXPECT_TRUE(busyIndicator->isHidden()) << "back as it was before the work";
    EXPECT_FALSE(busyIndicator->isRunning());
}

// ---------------------------------------------------------------- binding

TEST(SettingsWindowStart, ShowsTheLoadedSettingsAndWhatDependsOnThem)
{
    // All values are set before the window exists, so these checks cover what it reads at
    // construction rather than later updates. Index 29 of the minutes shows "30", and months index
    // 0 shows "1".
    SettingsModel model;
    model.setAutoEnabled(false);
    model.setMinutesIndex(29);
    model.setFromTheNet(true);
    model.setChangeOnRun(false);
    model.setCloseOnChange(true);
    model.setDesktopMode(1);
    model.setCalendarInsert(false);
    model.setMonthsIndex(0);
    SettingsWindow window(&model);

    // The family name stays Tahoma. resolvedFamily compares what font matching really draws, which
    // can be a substitute on systems without Tahoma.
    EXPECT_EQ(window.font().pointSize(), 9);
    // Tahoma, drawn with what the font table gives in its place.
    EXPECT_EQ(window.font().family(), TahomaFace);
    EXPECT_EQ(resolvedFamily(window.font()), resolvedFamily(QFont(TahomaFace)));
    EXPECT_FALSE(control<QCheckBox>(&window, "chkAUTO")->isChecked());
    EXPECT_FALSE(control<QComboBox>(&window, "cmbMINUTI")->isEnabled());
    EXPECT_FALSE(control<QLabel>(&window, "lblAUTO2")->isEnabled());
    EXPECT_EQ(control<QComboBox>(&window, "cmbMINUTI")->currentText(), "30");
    EXPECT_TRUE(control<QRadioButton>(&window, "chkNET", 1)->isChecked());
    EXPECT_TRUE(control<QGroupBox>(&window, "picTAB", 0)->isHidden());
    EXPECT_FALSE(control<QGroupBox>(&window, "picTAB", 1)->isHidden());
    EXPECT_FALSE(control<MainStatusBar>(&window, "sBAR")->indicator()->isHidden());
    EXPECT_TRUE(control<QPushButton>(&window, "cmdSAVENET")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>(&window, "chkQUIT")->isChecked());
    // Change-and-quit still applies; only the box is off.
    EXPECT_FALSE(control<QCheckBox>(&window, "chkQUIT")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(&window, "Option1", 1)->isChecked());
    EXPECT_FALSE(control<QComboBox>(&window, "cmbMESI")->isEnabled());
    EXPECT_FALSE(control<QLabel>(&window, "lblMESI")->isEnabled());
    EXPECT_EQ(control<QComboBox>(&window, "cmbMESI")->currentText(), "1");
}

TEST_F(SettingsWindowTest, EveryGroupOfControlsIsEnabledAndShowsItsValues)
{
    model.setDesktopMode(2);
    model.setDualScreen(true);
    model.setFromTheNet(true);
    model.setSaveFromTheNet(true);
    model.setCalendarInsert(true);

    // With every switch on and the internet source chosen, each control that depends on a switch
    // or a source is enabled.
    QWidget* const later[] = {ctl("lvwELE"),     ctl("lvwIMGl"),    ctl("lvwARC"),
                              ctl("lvwIMG"),     ctl("cmdSAVENET"), ctl("chkSAVE"),
                              ctl("cmdNET"),     ctl("chkCALE"),    ctl("cmbMESI"),
                              ctl("Option1", 2), ctl("chkDUAL"),    ctl("chkNET", 1)};
    for (QWidget* w : later)
        EXPECT_TRUE(w->isEnabled()) << qPrintable(w->objectName());
    EXPECT_TRUE(ctl<QRadioButton>("Option1", 2)->isChecked());
    EXPECT_TRUE(ctl<QCheckBox>("chkDUAL")->isChecked());
    EXPECT_TRUE(ctl<QRadioButton>("chkNET", 1)->isChecked());
    EXPECT_TRUE(ctl<QCheckBox>("chkSAVE")->isChecked());
    EXPECT_TRUE(ctl<QCheckBox>("chkCALE")->isChecked());
}

// Each row pairs a box with the model's getter and setter. Model to box is checked by setting
// false then true. Box to model is checked by clicking it off and back on, so every row ends with
// its switch on.
TEST_F(SettingsWindowTest, SwitchesFollowTheModelBothWays)
{
    model.setFromTheNet(true); // m_keepDownloadsCheck is usable only with the internet source
    struct Case
    {
        const char* name;
        QAbstractButton* control;
        bool (SettingsModel::*get)() const;
        void (SettingsModel::*set)(bool);
    };
    const Case cases[] = {
        {"chkAUTO", ctl<QCheckBox>("chkAUTO"), &SettingsModel::autoEnabled,
         &SettingsModel::setAutoEnabled},
        {"chkRANDOM", ctl<QCheckBox>("chkRANDOM"), &SettingsModel::random,
         &SettingsModel::setRandom},
        {"chkSAVE", ctl<QCheckBox>("chkSAVE"), &SettingsModel::saveFromTheNet,
         &SettingsModel::setSaveFromTheNet},
        {"chkSTART", ctl<QCheckBox>("chkSTART"), &SettingsModel::changeOnRun,
         &SettingsModel::setChangeOnRun},
        {"chkQUIT", ctl<QCheckBox>("chkQUIT"), &SettingsModel::closeOnChange,
         &SettingsModel::setCloseOnChange},
        {"chkDUAL", ctl<QCheckBox>("chkDUAL"), &SettingsModel::dualScreen,
         &SettingsModel::setDualScreen},
        {"chkCALE", ctl<QCheckBox>("chkCALE"), &SettingsModel::calendarInsert,
         &SettingsModel::setCalendarInsert},
    };
    // Change-on-run must be on here so the quit box stays enabled while its row is clicked.
    model.setChangeOnRun(true); // m_quitAfterChangeCheck is usable only then
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (model.*c.set)(false);
        EXPECT_FALSE(c.control->isChecked());
        (model.*c.set)(true);
        EXPECT_TRUE(c.control->isChecked());
        if (c.control == ctl<QCheckBox>("chkSTART"))
            continue; // clicking it off would disable m_quitAfterChangeCheck for the rows below
        c.control->click();
        EXPECT_FALSE((model.*c.get)());
        c.control->click();
        EXPECT_TRUE((model.*c.get)());
    }
    // The change-on-run click is left until the end, after the rows that rely on it being on.
    ctl<QCheckBox>("chkSTART")->click();
    EXPECT_FALSE(model.changeOnRun());
}

TEST_F(SettingsWindowTest, DependentControlsFollowTheirSwitches)
{
    model.setAutoEnabled(true);
    model.setChangeOnRun(true);
    model.setCalendarInsert(true);
    EXPECT_TRUE(ctl<QComboBox>("cmbMINUTI")->isEnabled() && ctl<QLabel>("lblAUTO2")->isEnabled());
    EXPECT_TRUE(ctl<QCheckBox>("chkQUIT")->isEnabled());
    EXPECT_TRUE(ctl<QComboBox>("cmbMESI")->isEnabled() && ctl<QLabel>("lblMESI")->isEnabled());

    // Clicking each switch off disables the controls that depend on it.
    ctl<QCheckBox>("chkAUTO")->click();
    ctl<QCheckBox>("chkSTART")->click();
    ctl<QCheckBox>("chkCALE")->click();
    EXPECT_FALSE(ctl<QComboBox>("cmbMINUTI")->isEnabled() || ctl<QLabel>("lblAUTO2")->isEnabled());
    EXPECT_FALSE(ctl<QCheckBox>("chkQUIT")->isEnabled());
    EXPECT_FALSE(ctl<QComboBox>("cmbMESI")->isEnabled() || ctl<QLabel>("lblMESI")->isEnabled());

    // The start-up's change-and-quit switches the interval controls off on
    // its own, whatever m_autoCheck says.
    ctl<QCheckBox>("chkAUTO")->click();
    // The interval controls are disabled directly while the auto box stays checked.
    window->enableIntervalControls(false);
    EXPECT_TRUE(ctl<QCheckBox>("chkAUTO")->isChecked());
    EXPECT_FALSE(ctl<QComboBox>("cmbMINUTI")->isEnabled() || ctl<QLabel>("lblAUTO2")->isEnabled());
}

TEST_F(SettingsWindowTest, SourceAndLayoutOptionsFollowTheModelBothWays)
{
    // The spy counts model changes. Two clicks must give exactly two, so the window does not write
    // back what it shows.
    QSignalSpy changes(&model, &SettingsModel::changed);

    ctl<QRadioButton>("chkNET", 1)->click();
    EXPECT_TRUE(model.fromTheNet());
    EXPECT_TRUE(ctl<QPushButton>("cmdSAVENET")->isEnabled() &&
                ctl<QCheckBox>("chkSAVE")->isEnabled());
    EXPECT_FALSE(ctl<MainStatusBar>("sBAR")->indicator()->isHidden());
    ctl<QRadioButton>("chkNET", 0)->click();
    EXPECT_FALSE(model.fromTheNet());
    EXPECT_FALSE(ctl<QPushButton>("cmdSAVENET")->isEnabled() ||
                 ctl<QCheckBox>("chkSAVE")->isEnabled());
    EXPECT_TRUE(ctl<MainStatusBar>("sBAR")->indicator()->isHidden());
    EXPECT_EQ(changes.count(), 2); // one change each, no echo from the window

    // Modes 0 to 3 each check one radio button of the Option1 group. Index 4 exists but is not
    // visible.
    for (int mode : {0, 1, 2, 3}) {
        model.setDesktopMode(mode);
        EXPECT_TRUE(ctl<QRadioButton>("Option1", mode)->isChecked()) << mode;
    }
    ctl<QRadioButton>("Option1", 1)->click();
    EXPECT_EQ(model.desktopMode(), 1);
    EXPECT_FALSE(ctl<QRadioButton>("Option1", 4)->isVisible());

    // Months index 5 shows "6". The combo has 12 items, and choosing index 11 sets the model to
    // 11.
    model.setMonthsIndex(5);
    EXPECT_EQ(ctl<QComboBox>("cmbMESI")->currentText(), "6");
    ctl<QComboBox>("cmbMESI")->setCurrentIndex(11);
    EXPECT_EQ(model.monthsIndex(), 11);
    EXPECT_EQ(ctl<QComboBox>("cmbMESI")->count(), 12);
}

TEST_F(SettingsWindowTest, TheIndicatorStaysWithTheInternetSourceAfterWorkWhileTheWindowIsHidden)
{
    // The window waits in the notification area while the lists are rebuilt
    // and pictures download: afterwards the indicator is back as the chosen
    // source wants it, not as hidden as the window was.
    model.setFromTheNet(true);
    // While the window is hidden, list work and a download can overlap. The indicator keeps
    // running until both have ended, and it is shown again when the window reappears because the
    // internet source is chosen.
    window->hide();
    BusyIndicator* busyIndicator = ctl<MainStatusBar>("sBAR")->indicator();
    window->showListsBusy(true);
    window->showDownloadBusy(true);
    EXPECT_TRUE(busyIndicator->isRunning());
    window->showListsBusy(false);
    EXPECT_TRUE(busyIndicator->isRunning()) << "the download still runs";
    window->showDownloadBusy(false);
    EXPECT_FALSE(busyIndicator->isRunning());
    window->show();
    EXPECT_FALSE(busyIndicator->isHidden());
}

// ------------------------------------------------------- interval box

class MinutesBoxTest : public SettingsWindowTest
{
protected:
    // Automatic change is turned on so the minutes box is enabled, and the window is made active
    // so typed keys and focus changes reach it.
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        model.setAutoEnabled(true);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QComboBox* minutes() const { return ctl<QComboBox>("cmbMINUTI"); }

    // Selecting all first makes the typed text replace the box's contents.
    void type(const QString& text)
    {
        QLineEdit* edit = minutes()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

// The 60 items run from "1" to "60", so the text is the index plus 1. Index 9 shows "10". Index -1
// selects no item, yet the text shows "15".
TEST_F(MinutesBoxTest, HoldsTheSixtyIntervalsAndShowsTheModel)
{
    ASSERT_EQ(minutes()->count(), 60);
    EXPECT_EQ(minutes()->itemText(0), "1");
    EXPECT_EQ(minutes()->itemText(59), "60");
    EXPECT_EQ(minutes()->currentText(), "10");

    model.setMinutesIndex(-1);
    EXPECT_EQ(minutes()->currentIndex(), -1);
    EXPECT_EQ(minutes()->currentText(), "15");
    model.setMinutesIndex(44);
    EXPECT_EQ(minutes()->currentIndex(), 44);
    EXPECT_EQ(minutes()->currentText(), "45");
}

TEST_F(MinutesBoxTest, ChoosingAnItemSetsTheIntervalAndAsksForANewTime)
{
    QSignalSpy chosen(window.get(), &SettingsWindow::intervalChosen);
    // Down moves from index 9 to 10. The model stores index 10 and reports 11 minutes, and
    // intervalChosen fires once.
    QTest::keyClick(minutes(), Qt::Key_Down);
    EXPECT_EQ(model.minutesIndex(), 10);
    EXPECT_EQ(model.changeMinutes(), 11);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(MinutesBoxTest, TypedTextIsCommittedOnEnterOrRefusedAndRestored)
{
    struct Case
    {
        const char* typed;
        int index; // the model's index afterwards
        const char* shown;
        bool chosen;
    };
    // The rows run in order on one window, and each refused row expects the "60" left by the row
    // before. Text is accepted only as a whole number from 1 to 60, so "07" becomes index 6. "0",
    // "61", "-5", "abc" and an empty text restore the last value without emitting intervalChosen.
    const Case cases[] = {
        {"25", 24, "25", true},   {"07", 6, "7", true},    {"60", 59, "60", true},
        {"abc", 59, "60", false}, {"61", 59, "60", false}, {"0", 59, "60", false},
        {"-5", 59, "60", false},  {"", 59, "60", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QSignalSpy chosen(window.get(), &SettingsWindow::intervalChosen);
        type(QString::fromLatin1(c.typed));
        QTest::keyClick(minutes()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(model.minutesIndex(), c.index);
        EXPECT_EQ(minutes()->currentText(), c.shown);
        EXPECT_EQ(minutes()->currentIndex(), c.index);
        EXPECT_EQ(chosen.count() > 0, c.chosen);
    }
}

TEST_F(MinutesBoxTest, TypedTextIsCommittedWhenTheFocusLeaves)
{
    // While typing, the model keeps index 9. Moving the focus away commits "33" as index 32.
    type("33");
    EXPECT_EQ(model.minutesIndex(), 9); // nothing happens while typing
    ctl<QPushButton>("cmdSAVE")->setFocus();
    EXPECT_EQ(model.minutesIndex(), 32);

    // A refused text with no item chosen goes back to the "15" of that state.
    model.setMinutesIndex(-1);
    type("xyz");
    ctl<QPushButton>("cmdSAVE")->setFocus();
    EXPECT_EQ(model.minutesIndex(), -1);
    EXPECT_EQ(minutes()->currentText(), "15");
}

// ---------------------------------------------------------------- keys

TEST_F(SettingsWindowTest, F12ChangesOnlyWithShiftCtrlAndAltTogether)
{
    const struct
    {
        Qt::KeyboardModifiers held;
        bool changes;
    } cases[] = {
        {Qt::NoModifier, false},
        {Qt::ShiftModifier, false},
        {Qt::ControlModifier, false},
        {Qt::AltModifier, false},
        {Qt::ShiftModifier | Qt::ControlModifier, false},
        {Qt::ShiftModifier | Qt::AltModifier, false},
        {Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, false},
    };
    // The signal counts for two presses. The window sees F12 whichever control has focus, and only
    // Shift+Ctrl+Alt with nothing else asks for a change, so adding Meta is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.held));
        QSignalSpy change(window.get(), &SettingsWindow::changeNowRequested);
        // Seen first by the window, whichever control has the keyboard.
        QTest::keyClick(ctl<QCheckBox>("chkRANDOM"), Qt::Key_F12, c.held);
        QTest::keyClick(ctl<QComboBox>("cmbMINUTI")->lineEdit(), Qt::Key_F12, c.held);
        EXPECT_EQ(change.count(), c.changes ? 2 : 0);
    }
}

TEST_F(SettingsWindowTest, EscAsksToHideAndOtherKeysReachTheControls)
{
    QSignalSpy hide(window.get(), &SettingsWindow::hideRequested);
    // Esc from a check box or a tree view only asks to hide. The window stays visible, and other
    // keys such as Space still toggle the focused box and the model.
    QTest::keyClick(ctl<QCheckBox>("chkRANDOM"), Qt::Key_Escape);
    QTest::keyClick(ctl<QTreeView>("lvwELE"), Qt::Key_Escape);
    EXPECT_EQ(hide.count(), 2);
    EXPECT_TRUE(window->isVisible()); // hiding is the controller's decision

    const bool before = ctl<QCheckBox>("chkRANDOM")->isChecked();
    QTest::keyClick(ctl<QCheckBox>("chkRANDOM"), Qt::Key_Space);
    EXPECT_NE(ctl<QCheckBox>("chkRANDOM")->isChecked(), before);
    EXPECT_EQ(model.random(), !before);
}

// ---------------------------------------------------------------- mouse

TEST_F(SettingsWindowTest, RightButtonOpensTheTrayMenuOnNeutralAreasOnly)
{
    const struct
    {
        QWidget* target;
        bool trayMenu;
    } cases[] = {
        {window->centralWidget(), true},
        {ctl<QGroupBox>("lblTIT", 0), true},
        {ctl<QGroupBox>("lblTIT", 3), true},
        {ctl<QGroupBox>("picTAB", 0), true},
        {ctl("Picture1"), true},
        {ctl("Picture2"), true},
        {ctl("Picture4"), true},
        {ctl("Picture5"), true},
        {ctl<QPushButton>("cmdCHANGE"), true},
        {ctl<QPushButton>("cmdSAVE"), true},
        {ctl<QPushButton>("cmdNET"), true},
        {ctl<QCheckBox>("chkAUTO"), false},
        {ctl<QRadioButton>("Option1", 0), false},
        {ctl<QLabel>("lblAUTO2"), false},
        {ctl<QLabel>("lblMESI"), false},
        {ctl<QComboBox>("cmbMESI"), false},
        {ctl<QTreeView>("lvwIMGl")->viewport(), false},
        {ctl<MainStatusBar>("sBAR"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.target->objectName()));
        QSignalSpy menu(window.get(), &SettingsWindow::trayMenuRequested);
        // The press goes to the target's centre unless a child covers it. In that case freePoint
        // picks a spot on the target itself, so the event is not handled by a child.
        const QPoint at = c.target->childAt(c.target->rect().center()) ? freePoint(c.target)
                                                                       : c.target->rect().center();
        QTest::mousePress(c.target, Qt::RightButton, {}, at);
        QTest::mouseRelease(c.target, Qt::RightButton, {}, at);
        ASSERT_EQ(menu.count(), c.trayMenu ? 1 : 0);
        if (c.trayMenu) {
            // The signal carries the global position of the press, ready for placing the menu.
            EXPECT_EQ(menu.at(0).at(0).toPoint(), c.target->mapToGlobal(at));
        }
    }

    QSignalSpy menu(window.get(), &SettingsWindow::trayMenuRequested);
    // A left press on a neutral area asks for no menu.
    QTest::mousePress(window->centralWidget(), Qt::LeftButton, {},
                      freePoint(window->centralWidget()));
    EXPECT_EQ(menu.count(), 0);
}

TEST_F(SettingsWindowTest, RightButtonOnTheCalendarSwitchAsksForItsDialog)
{
    QSignalSpy menu(window.get(), &SettingsWindow::trayMenuRequested);
    QSignalSpy calendar(window.get(), &SettingsWindow::calendarDialogRequested);
    // A right press on the calendar box asks for its dialog instead of the tray menu and does not
    // toggle the box. A right press on the folder list's viewport asks for the folder menu.
    QTest::mousePress(ctl<QCheckBox>("chkCALE"), Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(calendar.count(), 1);
    EXPECT_EQ(menu.count(), 0);
    EXPECT_FALSE(ctl<QCheckBox>("chkCALE")->isChecked());

    QSignalSpy folders(window.get(), &SettingsWindow::folderMenuRequested);
    QTest::mousePress(ctl<QTreeView>("lvwELE")->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(folders.count(), 1);
    EXPECT_EQ(menu.count(), 0);
}

TEST_F(SettingsWindowTest, PointerOverNeutralAreasResetsTheHoverBalloon)
{
    MainStatusBar* const bar = ctl<MainStatusBar>("sBAR");
    // This takes the status bar's child under panel 1, or the bar itself if that spot has no
    // child.
    QWidget* statusPanel = bar->childAt(bar->panelRect(1).center());
    const struct
    {
        QWidget* target;
        bool resets;
    } cases[] = {
        {window->centralWidget(), true},
        {ctl<QGroupBox>("picTAB", 0), true},
        {bar, true},
        {statusPanel ? statusPanel : static_cast<QWidget*>(bar), true},
        {ctl<QGroupBox>("lblTIT", 1), false},
        {ctl("Picture4"), false},
        {ctl("Picture5"), false},
        {ctl<QLabel>("lblMESI"), false},
        {ctl<QLabel>("lblAUTO2"), false},
        {ctl<QCheckBox>("chkAUTO"), false},
        {ctl<QTreeView>("lvwIMGl")->viewport(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.target->objectName()));
        QSignalSpy reset(window.get(), &SettingsWindow::hoverReset);
        const QPoint at = c.target->childAt(c.target->rect().center()) ? freePoint(c.target)
                                                                       : c.target->rect().center();
        // The move event is built and sent straight to the target. The hover reset is then tested
        // per widget, without moving the real pointer.
        QMouseEvent move(QEvent::MouseMove, at, c.target->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.target, &move);
        EXPECT_EQ(reset.count(), c.resets ? 1 : 0);
    }
}

TEST_F(SettingsWindowTest, ButtonsAskForTheirActions)
{
    // Setting random first gives an unsaved change, so the save button is enabled and its click
    // can be counted.
    model.setRandom(true); // saving is offered once there is something to save
    QSignalSpy change(window.get(), &SettingsWindow::changeNowRequested);
    QSignalSpy save(window.get(), &SettingsWindow::saveRequested);
    QSignalSpy web(window.get(), &SettingsWindow::webPageRequested);
    QTest::mouseClick(ctl<QPushButton>("cmdCHANGE"), Qt::LeftButton);
    QTest::mouseClick(ctl<QPushButton>("cmdSAVE"), Qt::LeftButton);
    QTest::mouseClick(ctl<QPushButton>("cmdNET"), Qt::LeftButton);
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(web.count(), 1);
}

TEST_F(SettingsWindowTest, TheTitleAndTheSaveButtonShowUnsavedChanges)
{
    auto* save = ctl<QPushButton>("cmdSAVE");
    // An unsaved state shows as a leading "*" in the title and makes the save button enabled and
    // default. A saved state reverses all three.
    auto expectSaved = [&](bool saved, const char* when) {
        EXPECT_EQ(window->windowTitle(),
                  saved ? QStringLiteral("Parvela") : QStringLiteral("*Parvela"))
            << when;
        EXPECT_EQ(save->isEnabled(), !saved) << when;
        EXPECT_EQ(save->isDefault(), !saved) << when;
    };
    expectSaved(true, "at the start");

    // What the user does in the window, each from a saved state.
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"chkAUTO", [&] { ctl<QCheckBox>("chkAUTO")->click(); }},
        {"chkRANDOM", [&] { ctl<QCheckBox>("chkRANDOM")->click(); }},
        {"chkCALE", [&] { ctl<QCheckBox>("chkCALE")->click(); }},
        {"chkSTART", [&] { ctl<QCheckBox>("chkSTART")->click(); }},
        {"chkDUAL", [&] { ctl<QCheckBox>("chkDUAL")->click(); }},
        {"Option1(1)", [&] { ctl<QRadioButton>("Option1", 1)->click(); }},
        {"chkNET(1)", [&] { ctl<QRadioButton>("chkNET", 1)->click(); }},
        {"cmbMESI",
         [&] {
             auto* months = ctl<QComboBox>("cmbMESI");
             months->setCurrentIndex(months->currentIndex() + 1);
         }},
        {"cmbMINUTI",
         [&] {
             auto* minutes = ctl<QComboBox>("cmbMINUTI");
             minutes->setFocus();
             QTest::keyClick(minutes, Qt::Key_Down);
         }},
    };
    // Each edit starts from a saved state. It must mark the window unsaved, and markSaved must
    // clear that again.
    for (const auto& e : edits) {
        e.edit();
        expectSaved(false, e.what);
        model.markSaved(); // as a save that worked
        expectSaved(true, e.what);
    }

    // The program's own changes leave the window as it was.
    {
        // Changes made while a ProgramChange is alive leave the window saved. It ends with this
        // block's scope.
        const SettingsModel::ProgramChange own(&model);
        model.setCloseOnChange(true);
    }
    expectSaved(true, "a change of the program's");
}

// ------------------------------------------------------ closing, place, colours

TEST_F(SettingsWindowTest, ClosingOnlyHidesUnlessAnExitWasRequested)
{
    QSignalSpy hide(window.get(), &SettingsWindow::hideRequested);
    QSignalSpy exiting(window.get(), &SettingsWindow::exitClosing);
    // Without an exit request, close() is refused, the window stays visible, and only
    // hideRequested fires. With one set, the close goes through and emits exitClosing instead.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(hide.count(), 1);
    EXPECT_EQ(exiting.count(), 0);

    window->setExitRequested(true);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(exiting.count(), 1);
    EXPECT_EQ(hide.count(), 1);
}

TEST_F(SettingsWindowTest, PlacedNearTheBottomRightOfThePrimaryScreen)
{
    window->placeAtBottomRight();
    // Placement can be applied later by the window manager, so the test waits for the position to
    // leave (0, 0).
    waitUntil([&] { return window->pos() != QPoint(0, 0); }, 2000);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect outer = window->frameGeometry();
    // The outer frame ends 144 twips left of the available area's right edge and 512 twips above
    // its bottom, so it is kept clear of any taskbar.
    EXPECT_EQ(outer.right() + 1, area.right() + 1 - px(144));
    EXPECT_EQ(outer.bottom() + 1, area.bottom() + 1 - py(512));
}

TEST_F(SettingsWindowTest, PanelsTakeTheButtonFaceColour)
{
    // The window and button colours are set far apart so a sampled pixel shows which role was
    // painted.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    palette.setColor(QPalette::Button, QColor(200, 60, 60));
    window->setPalette(palette);
    window->applyButtonFaceColours();

    for (QWidget* panel : {ctl("Picture1"), ctl("Picture2"), ctl("Picture4"), ctl("Picture5")}) {
        SCOPED_TRACE(qPrintable(panel->objectName()));
        EXPECT_EQ(panel->grab().toImage().pixelColor(freePoint(panel)), QColor(200, 60, 60));
    }
    // Beside the tab frame's caption, where the style draws nothing of its own.
    QWidget* const tab = ctl("picTAB", 0);
    // This point is near the frame's top-right, where only the frame's own background shows.
    const QPoint besideCaption(tab->width() - 3, 2);
    EXPECT_EQ(tab->grab().toImage().pixelColor(besideCaption), QColor(200, 60, 60));
    EXPECT_EQ(ctl<QCheckBox>("chkAUTO")->backgroundRole(), QPalette::Button);
    EXPECT_EQ(ctl<QRadioButton>("Option1", 3)->backgroundRole(), QPalette::Button);
}

} // namespace

TEST_F(SettingsWindowTest, ALongFolderPathIsShortenedInItsMiddleAndTheCountStaysInView)
{
    FolderListModel folders(&model);
    ImageListModel images;
    window->attachLocalLists(&folders, &images);
    // Forty "x" characters make the path wider than the folder column at 640 x 480. The row gives
    // the path, a flag and the count text.
    const QString longPath = QStringLiteral("/home/someone/") + QString(40, u'x') +
                             QStringLiteral("/holidays/2026/summer/by the sea");
    model.setFolders({{longPath, true, QStringLiteral("1,234")}});
    resizeTo(640, 480); // a narrow list
    auto* view = ctl<QTreeView>("lvwELE");
    // fitLocalLists sizes the columns, and processEvents lets the header and scroll bar settle
    // before they are measured.
    window->fitLocalLists();
    QApplication::processEvents();

    QHeaderView* header = view->header();
    const int viewport = view->viewport()->width();
    const int countRight = header->sectionViewportPosition(FolderListModel::CountColumn) +
                           header->sectionSize(FolderListModel::CountColumn);
    const int countWidth = view->fontMetrics().horizontalAdvance(QStringLiteral("1,234"));
    // The count column must end inside the viewport and be wide enough for "1,234". The folder
    // column is narrower than the full path, which is elided in the middle, with no horizontal
    // scroll bar.
    EXPECT_LE(countRight, viewport) << "the count column ends out of sight";
    EXPECT_GE(header->sectionSize(FolderListModel::CountColumn), countWidth);
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
    EXPECT_LT(header->sectionSize(FolderListModel::FolderColumn),
              view->fontMetrics().horizontalAdvance(longPath));
}

TEST_F(SettingsWindowTest, TheDualScreenSwitchShowsWhatItDoesBesideTileInEveryLanguage)
{
    // Two small screens above the box, its words from the language file
    // for the pointer and screen readers, all clear of the captions.
    for (const char* file :
         {"", "italiano.lang", "english.lang", "deutsch.lang", "francais.lang", "espanol.lang"}) {
        SCOPED_TRACE(file);
        QString words = QStringLiteral("estendi su due schermi");
        // An empty file name keeps the built-in Italian text and applies no language. Every other
        // file supplies the chkDUAL text and is applied to the window.
        if (*file) {
            const LanguageTexts texts = readLanguageTexts(
                QStringLiteral(PARVELA_SOURCE_DIR "/data/") + QString::fromLatin1(file));
            words = texts.mainText(QStringLiteral("chkDUAL"));
            ASSERT_FALSE(words.isEmpty());
            window->applyLanguage(texts);
        }
        auto* dual = ctl<QCheckBox>("chkDUAL");
        auto* picture = ctl<QLabel>("lblDUAL");
        EXPECT_FALSE(picture->pixmap().isNull());
        EXPECT_EQ(dual->toolTip(), words);
        EXPECT_EQ(dual->accessibleName(), words);
        EXPECT_EQ(picture->toolTip(), words);
        QApplication::processEvents();
        const QRect panel = dual->parentWidget()->rect();
        // Each beside the option of its row: "centra" and "affianca".
        for (auto [control, row] : {std::pair<QWidget*, int>{picture, 0}, {dual, 1}}) {
            auto* option = ctl<QRadioButton>("Option1", row);
            EXPECT_TRUE(panel.contains(control->geometry())) << control->geometry().right();
            EXPECT_GE(control->geometry().left(), option->x() + option->sizeHint().width())
                << "covers the caption " << option->text().toStdString();
            EXPECT_GE(control->width(), control->sizeHint().width()) << "cut";
        }
        // The picture must end above the box, with at most one pixel of overlap.
        EXPECT_LT(picture->geometry().bottom(), dual->geometry().top() + 2);
    }
}
