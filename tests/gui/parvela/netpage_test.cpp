// SPDX-License-Identifier: GPL-3.0-or-later

// The internet page of the settings window: what a press on each list
// selects and offers, the save button's two presses, the controls the source
// switch enables, and where the password box goes.

#include "gui/parvela/settingswindow.h"

#include "controls.h"
#include "core/packs/netlists.h"
#include "gui/common/twips.h"
#include "gui/parvela/netlistactions.h"
#include "support/recordingdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh, shown settings window holding two packs and three pictures, with the
// internet source switched on; the window's net actions are what the tests press and watch.
class NetPageTest : public ::testing::Test
{
protected:
    // The window is built from settings and dialogs, which are declared before it and so are
    // constructed first; packs and pictures also outlive the window, because members are destroyed
    // in reverse order.
    NetPageTest() : window(&settings, &dialogs)
    {
        // Only the first pack is in use, so the packs' hover title counts 1 of 2; the second has
        // no pictures and is not in use.
        packs.setPacks({{QStringLiteral("01_sea.wlp"), 3, {}, {}, true},
                        {QStringLiteral("02_empty.wlp"), 0, {}, {}, false}});
        // Three picture addresses, which make the pictures' hover title end in " (3)" and give the
        // right press on row 2 its preview address.
        pictures.setPictures({{QStringLiteral("http://x/sea/1.jpg"), QStringLiteral("1,000"), {}},
                              {QStringLiteral("http://x/sea/2.jpg"), QStringLiteral("2,000"), {}},
                              {QStringLiteral("http://x/sea/3.jpg"), QStringLiteral("???"), {}}});
        // Only pack row 0 gets a preview address; the empty string for row 1 is why a right press
        // on that pack opens no menu and leaves no pending preview.
        window.attachNetLists(&packs, &pictures, [](int row) {
            return row == 0 ? QStringLiteral("http://x/sea/wlp_preview.jpg") : QString();
        });
        // The source is switched on before the window is shown, so the save button starts enabled
        // and picTAB page 1 starts visible.
        settings.setFromTheNet(true);
        window.show();
        // The pointer belongs to the window, which outlives every use of it in a test.
        actions = window.netActions();
    }

    QTreeView* list(const char* name) { return control<QTreeView>(&window, name); }
    // Presses are aimed at the centre of the row's cell in column 1.
    QPoint row(QTreeView* view, int r)
    {
        return view->visualRect(view->model()->index(r, 1)).center();
    }

    SettingsModel settings;
    RecordingDialogs dialogs;
    NetPackListModel packs;
    NetImageListModel pictures;
    SettingsWindow window;
    NetListActions* actions = nullptr;
};

} // namespace

TEST_F(NetPageTest, PressesSelectAndRightPressesOfferThePreview)
{
    using K = NetListActions::PreviewKind;
    struct Case
    {
        const char* name;
        const char* list;
        int row; // -1: below the last row
        Qt::MouseButton button;
        bool menu;
        QString address;
        K kind;
    };
    const QList<Case> cases = {
        {"right press on a pack", "lvwARC", 0, Qt::RightButton, true,
         "http://x/sea/wlp_preview.jpg", K::PackSheet},
        {"right press on a pack without an address",
         "lvwARC",
         1,
         Qt::RightButton,
         false,
         {},
         K::None},
        {"right press below the packs", "lvwARC", -1, Qt::RightButton, false, {}, K::None},
        {"right press on a picture", "lvwIMG", 2, Qt::RightButton, true, "http://x/sea/3.jpg",
         K::Picture},
        {"left press on a picture", "lvwIMG", 1, Qt::LeftButton, false, {}, K::None},
        {"right press below the pictures", "lvwIMG", -1, Qt::RightButton, false, {}, K::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each press starts from a pending request, which it must replace or clear.
        QTest::mousePress(list("lvwIMG")->viewport(), Qt::RightButton, {}, row(list("lvwIMG"), 0));
        QSignalSpy menu(actions, &NetListActions::menuRequested);
        QTreeView* view = list(c.list);
        // For "below the last row" the point is 20 pixels in and 5 pixels above the viewport's
        // bottom edge, under the two or three rows.
        const QPoint at = c.row < 0 ? QPoint(20, view->viewport()->height() - 5) : row(view, c.row);
        QTest::mousePress(view->viewport(), c.button, {}, at);
        QTest::mouseRelease(view->viewport(), c.button, {}, at);
        // Hides any menu the press popped up before the checks and the next case.
        actions->menu()->hide();
        EXPECT_EQ(menu.count(), c.menu ? 1 : 0);
        EXPECT_EQ(actions->pendingPreview().address, c.address);
        EXPECT_EQ(actions->pendingPreview().kind, c.kind);
        // Only a press on a picture row is checked against the pictures' current row; a press
        // below the rows or on a pack list is not.
        if (c.row >= 0 && QByteArray(c.list) == "lvwIMG") {
            EXPECT_EQ(pictures.currentRow(), c.row);
        }
    }

    // "&Anteprima..." asks for what the last right press offered.
    QTest::mousePress(list("lvwARC")->viewport(), Qt::RightButton, {}, row(list("lvwARC"), 0));
    actions->menu()->hide();
    QSignalSpy preview(actions, &NetListActions::previewRequested);
    QAction* previewAction = actions->menu()->findChild<QAction*>(QStringLiteral("N_PRV"));
    ASSERT_TRUE(previewAction);
    EXPECT_EQ(previewAction->text(), QStringLiteral("&Anteprima..."));
    // Triggering the action emits previewRequested carrying the pending address, with no press
    // needed.
    previewAction->trigger();
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.first().at(0).toString(), QStringLiteral("http://x/sea/wlp_preview.jpg"));
}

TEST_F(NetPageTest, TheSaveButtonActsOnThePressAndTheSourceSwitchEnablesIt)
{
    auto* save = control<QPushButton>(&window, "cmdSAVENET");
    QSignalSpy keep(&window, &SettingsWindow::saveDownloadRequested);
    QSignalSpy folder(&window, &SettingsWindow::appFolderRequested);
    // The save request comes on the press itself; the release that follows must not send a second
    // one.
    QTest::mousePress(save, Qt::LeftButton, {}, save->rect().center());
    EXPECT_EQ(keep.count(), 1);
    QTest::mouseRelease(save, Qt::LeftButton, {}, save->rect().center());
    EXPECT_EQ(keep.count(), 1); // no second action on the release
    // A right press asks for the program folder instead, and the save count stays at one.
    QTest::mousePress(save, Qt::RightButton, {}, save->rect().center());
    EXPECT_EQ(folder.count(), 1);
    EXPECT_EQ(keep.count(), 1);

    // Button 0 of chkNET turns the internet source off, which disables the save button and chkSAVE
    // and hides picTAB page 1; button 1 turns all three back.
    control<QRadioButton>(&window, "chkNET", 0)->click();
    EXPECT_FALSE(settings.fromTheNet());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(&window, "chkSAVE")->isEnabled());
    EXPECT_FALSE(control<QWidget>(&window, "picTAB", 1)->isVisible());
    control<QRadioButton>(&window, "chkNET", 1)->click();
    EXPECT_TRUE(settings.fromTheNet());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(control<QWidget>(&window, "picTAB", 1)->isVisible());
}

TEST_F(NetPageTest, HoverTextsCountThePacksInUseAndThePictures)
{
    // The packs' title counts packs in use over all packs; the pictures' title counts only the
    // pictures.
    EXPECT_TRUE(actions->packsHoverTitle().endsWith(QStringLiteral(" (1/2)")));
    EXPECT_TRUE(actions->picturesHoverTitle().endsWith(QStringLiteral(" (3)")));
}

TEST_F(NetPageTest, ThePasswordBoxGoesBelowAndRightOfTheWindowsCorner)
{
    const QPoint corner = window.frameGeometry().topLeft();
    // The box goes 144 twips right of and 144 twips below the frame's top-left corner, each axis
    // converted to pixels on its own.
    EXPECT_EQ(window.promptCorner(),
              corner + QPoint(twips::toPixelsX(&window, 144), twips::toPixelsY(&window, 144)));
}
