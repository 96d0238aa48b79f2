// SPDX-License-Identifier: GPL-3.0-or-later

// The about box: its version text, its place over the settings window, its
// links and Esc; and the settings window's web page button.

#include "gui/parvela/about.h"

#include "controls.h"
#include "core/shell/buildconfig.h"
#include "gui/common/twips.h"
#include "gui/parvela/parvelaapp.h"
#include "gui/parvela/settingswindow.h"
#include "gui/parvela/trayicon.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each case is traced through versionText alone: 2, 5 and "0" give "2.5 (0)", and an empty
// revision drops the brackets, so 1, 10 and "" give "1.10". The box built afterwards must show
// programVersionText, which starts with the build's major and minor numbers.
TEST(AboutBox, TheVersionTextIsMajorDotMinorAndTheRevisionInBrackets)
{
    const struct
    {
        int major;
        int minor;
        const char* revision;
        const char* text;
    } cases[] = {
        {2, 5, "0", "2.5 (0)"},
        {0, 1, "v0.1-12-g1a2b3c4-dirty", "0.1 (v0.1-12-g1a2b3c4-dirty)"},
        {1, 10, "", "1.10"}, // built outside a git checkout
    };
    for (const auto& c : cases)
        EXPECT_EQ(About::versionText(c.major, c.minor, QString::fromUtf8(c.revision)),
                  QString::fromUtf8(c.text));

    // The recorder collects the addresses the box asks to open, which the link test reads back
    // through opened().
    RecordingDialogs dialogs;
    About box(nullptr, &dialogs);
    EXPECT_EQ(control<QLabel>(&box, "lblVER")->text(), About::programVersionText());
    EXPECT_TRUE(About::programVersionText().startsWith(
        QStringLiteral("%1.%2").arg(PARVELA_VERSION_MAJOR).arg(PARVELA_VERSION_MINOR)));
    EXPECT_EQ(control<QLabel>(&box, "Label1")->text(), "Parvela v. 1");
    EXPECT_EQ(box.windowTitle(), "Parvela");
    // The size is given in twips and turned into pixels for the box's own screen, so the expected
    // pixel size depends on that screen's resolution.
    EXPECT_EQ(box.size(), QSize(twips::toPixelsX(&box, About::WidthTwips),
                                twips::toPixelsY(&box, About::HeightTwips)));
}

TEST(AboutBox, TheLinksOpenTheirAddressesAndTheBoxStays)
{
    RecordingDialogs dialogs;
    // The third argument supplies the three link addresses in order; the i-th "picNET" button must
    // open the i-th address.
    About box(
        nullptr, &dialogs,
        {"mailto:someone@example.org", "https://example.org/wallpapers", "https://example.org/"});
    box.show();
    const QStringList tips = {"email author", "program home page", "Vek| home page"};
    for (int i = 0; i < 3; ++i) {
        auto* link = control<QPushButton>(&box, "picNET", i);
        EXPECT_EQ(link->toolTip(), tips[i]);
        QTest::mouseClick(link, Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.opened(),
              (QStringList{"mailto:someone@example.org", "https://example.org/wallpapers",
                           "https://example.org/"}));
    // Opening a link must not close the box.
    EXPECT_TRUE(box.isVisible());
    // The build's own addresses: the mail link is one.
    EXPECT_TRUE(About::buildLinks()[0].startsWith("mailto:"));
}

// The settings window is shown once so that it gets a real frame, and then hidden. The box must
// still centre on that last frame, using integer halves of both widths and heights.
TEST(AboutBox, CentredOnTheSettingsWindowsLastPlaceEvenWhileItIsHidden)
{
    QWidget main;
    main.setGeometry(100, 120, 500, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.hide();
    RecordingDialogs dialogs;
    About box(&main, &dialogs);
    // frameGeometry includes the window decorations, so the centre is taken from the frame, not
    // from the 100, 120, 500 x 400 client rectangle.
    const QRect last = main.frameGeometry();
    EXPECT_EQ(box.pos(), QPoint(last.left() + last.width() / 2 - box.width() / 2,
                                last.top() + last.height() / 2 - box.height() / 2));
}

TEST(AboutBox, FromTheTrayMenuModalAndEscClosesOnlyTheBox)
{
    TempFolder dir;
    RecordingDialogs dialogs;
    // A whole app runs in a temporary folder, and the test waits up to ten seconds for
    // startUpFinished before it touches the tray.
    ParvelaApp app(AppPaths::inFolder(dir.path()), &SystemClock::instance(), &dialogs);
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    // This spy proves that Esc on the box does not also ask the settings window to hide.
    QSignalSpy hide(app.window(), &SettingsWindow::hideRequested);

    QAction* about = app.tray()->action("M_ABO");
    ASSERT_TRUE(about->isEnabled());
    about->trigger();
    // The box may be deleted once it closes, so a QPointer is held and checked for null below.
    QPointer<About> box = app.aboutBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->parentWidget(), app.window());

    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return box.isNull() || !box->isVisible(); }, 2000));
    EXPECT_EQ(hide.count(), 0);
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_FALSE(app.window()->exitRequested());

    // The settings window's web page button opens the maker's wallpaper page.
    auto* web = control<QPushButton>(app.window(), "cmdNET");
    ASSERT_TRUE(web->isEnabled());
    QTest::mouseClick(web, Qt::LeftButton);
    EXPECT_EQ(dialogs.opened(), QStringList{QStringLiteral(PARVELA_WALLPAPERS_URL)});
}

} // namespace
