// SPDX-License-Identifier: GPL-3.0-or-later

// TrayIcon under a real XEmbed tray (trayer on a private Xvfb): the icon docks
// and shows each state's picture, clicks on it reach the right signals, the
// menu pops up at the pointer and its entries emit their commands.

#include "core/lang/languagefiles.h"
#include "gui/parvela/trayicon.h"
#include "gui/parvela/trayicons.h"
#include "support/processresult.h"
#include "support/testfiles.h"
#include "support/xvfbsession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QImage grabScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// True when the screen shows `state`'s picture in `area`: every opaque pixel
// of the picture, painted at that size the way the tray widget paints it, is
// on the screen (the translucent edges blend with the panel and are not
// compared).
bool screenShows(const QRect& area, int state)
{
    if (area.isEmpty())
        return false;
    QImage expected(area.size(), QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        TrayIcon::trayStateIcon(state).paint(&painter, expected.rect());
    }
    const QImage shot = grabScreen(area);
    if (shot.size() != expected.size())
        return false;
    int opaque = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            if (qAlpha(want) != 255)
                continue;
            ++opaque;
            const QRgb got = shot.pixel(x, y);
            if (std::abs(qRed(got) - qRed(want)) > 2 || std::abs(qGreen(got) - qGreen(want)) > 2 ||
                std::abs(qBlue(got) - qBlue(want)) > 2)
                return false;
        }
    }
    return opaque > expected.width() * expected.height() / 3;
}

// True when the tray shows `state`'s picture where the icon is docked.
bool showsState(const TrayIcon& tray, int state)
{
    return screenShows(tray.geometry(), state);
}

// Runs xdotool on the test's display; false when it fails.
bool xdotool(const QStringList& args)
{
    return runProcess(QStringLiteral("xdotool"), args, XvfbSession::primary()->environment(), 10000)
               .code == 0;
}

// Moves the pointer to `at` and clicks `button` (1 left, 2 middle, 3 right)
// `times` times in quick succession.
bool clickAt(const QPoint& at, int button, int times = 1)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
                    QStringLiteral("--delay"), QStringLiteral("60"), QString::number(button)});
}

// Processes with this name whose parent is this test process.
QList<pid_t> childrenNamed(const QByteArray& name)
{
    QList<pid_t> found;
    const QByteArray self = QByteArray::number(getpid());
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (stat.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1] == self)
            found << pid.toInt();
    }
    return found;
}

// A tray host of the test's own, ended (politely) when it is deleted.
class TrayHost : public QProcess
{
public:
    using QProcess::QProcess;
    ~TrayHost() override
    {
        terminate();
        if (!waitForFinished(5000))
            kill();
        waitForFinished(5000);
    }
};

struct Named
{
    const char* name;
    const char* caption; // nullptr: a separator
};

constexpr Named kMenu[] = {
    {"m_upd", "&Cambia il desktop"},
    {"M_AUTO", "&Automatico"},
    {"M_SSAVER", "&Screensaver..."},
    {"", nullptr},
    {"M_PREFER", "Salva nei &preferiti"},
    {"M_PreOPEN", "Apri i pre&feriti ..."},
    {"", nullptr},
    {"m_opt", "&Impostazioni..."},
    {"m_lang", "&Lingua"},
    {"", nullptr},
    {"M_ABO", "I&nformazioni su..."},
    {"M_END", "&Esci"},
};

// Counts every command signal of a TrayIcon.
struct CommandSpies
{
    explicit CommandSpies(TrayIcon* tray)
        : changeNow(tray, &TrayIcon::changeNow), toggleAuto(tray, &TrayIcon::toggleAuto),
          screenSaver(tray, &TrayIcon::screenSaver), saveFavourite(tray, &TrayIcon::saveFavourite),
          openFavourites(tray, &TrayIcon::openFavourites),
          showSettings(tray, &TrayIcon::showSettings), about(tray, &TrayIcon::about),
          exitRequested(tray, &TrayIcon::exitRequested), leftPressed(tray, &TrayIcon::leftPressed),
          doubleClicked(tray, &TrayIcon::doubleClicked)
    {
    }
    // name=count of every signal that fired, in a fixed order.
    QString fired() const
    {
        QStringList out;
        const std::pair<const char*, const QSignalSpy*> all[] = {
            {"changeNow", &changeNow},
            {"toggleAuto", &toggleAuto},
            {"screenSaver", &screenSaver},
            {"saveFavourite", &saveFavourite},
            {"openFavourites", &openFavourites},
            {"showSettings", &showSettings},
            {"about", &about},
            {"exitRequested", &exitRequested},
            {"leftPressed", &leftPressed},
            {"doubleClicked", &doubleClicked}};
        for (const auto& [name, spy] : all) {
            if (spy->count() > 0)
                out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(spy->count());
        }
        return out.join(' ');
    }
    QSignalSpy changeNow, toggleAuto, screenSaver, saveFavourite, openFavourites, showSettings,
        about, exitRequested, leftPressed, doubleClicked;
};

class TrayIconTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A menu left open would hold the pointer grab into the next test.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Puts the icon up in `state` and waits until the tray shows it.
    ::testing::AssertionResult dock(TrayIcon& tray, int state)
    {
        tray.setTrayIcon(state);
        if (waitUntil([&] { return showsState(tray, state); }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "state " << state << " not shown in the tray; icon geometry "
               << tray.geometry().width() << "x" << tray.geometry().height() << "+"
               << tray.geometry().x() << "+" << tray.geometry().y();
    }
};

} // namespace

TEST_F(TrayIconTest, MenuHasTheElevenEntriesInOrder)
{
    TrayIcon tray;
    const QList<QAction*> entries = tray.menu()->actions();
    ASSERT_EQ(entries.size(), int(std::size(kMenu)));
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        if (!kMenu[i].caption) {
            EXPECT_TRUE(entries[i]->isSeparator());
            continue;
        }
        EXPECT_FALSE(entries[i]->isSeparator());
        EXPECT_EQ(entries[i]->objectName(), QLatin1String(kMenu[i].name));
        EXPECT_EQ(entries[i]->text(), QString::fromUtf8(kMenu[i].caption));
        EXPECT_EQ(tray.action(QLatin1String(kMenu[i].name)), entries[i]);
    }
    // m_lang is the language submenu, under the same name, holding the
    // built-in language until the language files are listed.
    ASSERT_NE(tray.languageMenu(), nullptr);
    EXPECT_EQ(tray.action("m_lang")->menu(), tray.languageMenu());
    EXPECT_EQ(tray.languageMenu()->objectName(), "m_lang");
    ASSERT_EQ(tray.languageMenu()->actions().size(), 1);
    EXPECT_EQ(tray.languageMenu()->actions().first()->text(), "italiano");
    EXPECT_EQ(tray.languageMenu()->actions().first()->objectName(), "pLANG(0)");
    // Only M_AUTO carries a tick.
    for (QAction* entry : entries)
        EXPECT_EQ(entry->isCheckable(), entry->objectName() == "M_AUTO")
            << entry->objectName().toStdString();
    EXPECT_EQ(tray.action(""), nullptr);
    EXPECT_EQ(tray.action("M_NONE"), nullptr);
}

TEST_F(TrayIconTest, EachMenuEntryEmitsItsCommand)
{
    const std::pair<const char*, const char*> cases[] = {
        {"m_upd", "changeNow=1"},
        {"M_AUTO", "toggleAuto=1"},
        {"M_SSAVER", "screenSaver=1"},
        {"M_PREFER", "saveFavourite=1"},
        {"M_PreOPEN", "openFavourites=1"},
        {"m_opt", "showSettings=1"},
        {"M_ABO", "about=1"},
        {"M_END", "exitRequested=1"},
    };
    for (const auto& [name, expected] : cases) {
        TrayIcon tray;
        CommandSpies spies(&tray);
        tray.action(QLatin1String(name))->trigger();
        EXPECT_EQ(spies.fired(), QLatin1String(expected)) << name;
    }
}

TEST_F(TrayIconTest, AutoTickFollowsTheModeAndFlipsWhenChosen)
{
    TrayIcon tray;
    EXPECT_FALSE(tray.isAutoChecked());
    tray.setAutoChecked(true);
    EXPECT_TRUE(tray.action("M_AUTO")->isChecked());

    // Chosen from the menu, the tick flips before the controller hears of it,
    // so the controller sees the new mode.
    bool tickWhenSignalled = true;
    QObject::connect(&tray, &TrayIcon::toggleAuto, &tray,
                     [&] { tickWhenSignalled = tray.isAutoChecked(); });
    tray.action("M_AUTO")->trigger();
    EXPECT_FALSE(tickWhenSignalled);
    EXPECT_FALSE(tray.isAutoChecked());
    tray.action("M_AUTO")->trigger();
    EXPECT_TRUE(tray.isAutoChecked());

    tray.setAutoChecked(false);
    EXPECT_FALSE(tray.isAutoChecked());
}

TEST_F(TrayIconTest, TipOfEachStateFitsSixtyThreeCharacters)
{
    TrayIcon tray;
    const std::pair<int, QString> cases[] = {
        {TrayIcon::Manual, "Parvela \u00a9 Progetto Parvela - MANUALE"},
        {TrayIcon::Automatic, "Parvela \u00a9 Progetto Parvela - AUTOMATICO"},
        {TrayIcon::Updating, "aggiornamento desktop in corso..."},
    };
    for (const auto& [state, tip] : cases) {
        tray.setTrayIcon(state);
        EXPECT_EQ(tray.state(), state);
        EXPECT_EQ(tray.toolTip(), tip);
        EXPECT_LE(tray.toolTip().size(), TrayIcon::MaxTipLength);
        EXPECT_TRUE(tray.isShown());
    }

    // Something that is not a state leaves the icon as it was.
    for (const int wrong : {-1, 3, 99}) {
        tray.setTrayIcon(wrong);
        EXPECT_EQ(tray.state(), TrayIcon::Updating);
        EXPECT_EQ(tray.toolTip(), "aggiornamento desktop in corso...");
    }
    EXPECT_TRUE(TrayIcon::trayTipText(3).isEmpty());
}

TEST_F(TrayIconTest, ALanguageGivesTheTipsWordsAndTheScreenSaverItemAtOnce)
{
    TrayIcon tray;
    tray.setTrayIcon(TrayIcon::Automatic);
    LanguageTexts texts;
    texts.menu = {{"Tray1", "MANUELL"},
                  {"Tray2", "AUTOMATISCH"},
                  {"Tray3", "Hintergrund wird gewechselt..."},
                  {"Main7", "Bildschirm&schoner..."}};
    tray.applyLanguage(texts);
    // The tip on show changes without a change of state.
    EXPECT_EQ(tray.toolTip(), "Parvela \u00a9 Progetto Parvela - AUTOMATISCH");
    tray.setTrayIcon(TrayIcon::Manual);
    EXPECT_EQ(tray.toolTip(), "Parvela \u00a9 Progetto Parvela - MANUELL");
    tray.setTrayIcon(TrayIcon::Updating);
    EXPECT_EQ(tray.toolTip(), "Hintergrund wird gewechselt...");
    EXPECT_EQ(tray.action("M_SSAVER")->text(), "Bildschirm&schoner...");
    // A file without them leaves the words it found.
    tray.applyLanguage(LanguageTexts());
    tray.setTrayIcon(TrayIcon::Manual);
    EXPECT_EQ(tray.toolTip(), "Parvela \u00a9 Progetto Parvela - MANUELL");
}

TEST(TrayTip, LongTextIsCutAtSixtyThreeCharacters)
{
    const QString a62(62, 'a');
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QString(63, 'x'), QString(63, 'x')},
        {QString(64, 'x'), QString(63, 'x')},
        {QString(200, 'x'), QString(63, 'x')},
        // A character of two units that would be cut in half goes whole.
        {a62 + smile, a62},
        {QString(61, 'a') + smile + "tail", QString(61, 'a') + smile},
    };
    for (const auto& [text, fitted] : cases)
        EXPECT_EQ(TrayIcon::fitTip(text), fitted) << text.size();
}

TEST(TrayPictures, EveryPanelSizeIsDrawnNotScaled)
{
    for (const int state : {0, 1, 2}) {
        const QIcon icon = TrayIcon::trayStateIcon(state);
        ASSERT_FALSE(icon.isNull());
        for (const int size : {16, 22, 24, 32, 48, 64}) {
            SCOPED_TRACE(QStringLiteral("state %1 size %2").arg(state).arg(size).toStdString());
            const QImage drawn = trayart::stateImage(state, size);
            EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage(), drawn);
            // On a screen of twice the density the double size is used as drawn.
            const QPixmap hidpi = icon.pixmap(QSize(size, size), 2.0);
            EXPECT_EQ(hidpi.size(), QSize(2 * size, 2 * size));
            EXPECT_EQ(hidpi.toImage().convertToFormat(drawn.format()),
                      trayart::stateImage(state, 2 * size));
        }
    }
    EXPECT_TRUE(TrayIcon::trayStateIcon(3).isNull());
}

TEST(TrayPictures, StatesDifferInTheCornerAndTheFrameIsTheSame)
{
    // The three states must be told apart at a glance at the smallest size:
    // they differ in the badge corner; the frame's left edge stays the same.
    const int size = 16;
    const QImage images[] = {trayart::stateImage(0, size), trayart::stateImage(1, size),
                             trayart::stateImage(2, size)};
    const QRect corner(size / 2, size / 2, size / 2, size / 2);
    const QRect leftEdge(0, 0, 2, size);
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            int differ = 0;
            for (int y = corner.top(); y <= corner.bottom(); ++y)
                for (int x = corner.left(); x <= corner.right(); ++x)
                    differ += images[a].pixel(x, y) != images[b].pixel(x, y);
            EXPECT_GT(differ, corner.width() * corner.height() / 3) << a << " vs " << b;
            EXPECT_EQ(images[a].copy(leftEdge), images[b].copy(leftEdge)) << a << " vs " << b;
        }
    }
}

TEST_F(TrayIconTest, IconDocksInTheTrayAndShowsEachState)
{
    ASSERT_TRUE(TrayIcon::isAvailable());
    TrayIcon tray;
    EXPECT_FALSE(tray.isShown());
    ASSERT_TRUE(dock(tray, TrayIcon::Manual));
    ASSERT_TRUE(dock(tray, TrayIcon::Automatic));
    EXPECT_FALSE(showsState(tray, TrayIcon::Manual));
    ASSERT_TRUE(dock(tray, TrayIcon::Updating));
    EXPECT_FALSE(showsState(tray, TrayIcon::Automatic));
    ASSERT_TRUE(dock(tray, TrayIcon::Manual));

    // Removed, the icon leaves the tray; put up again, it comes back.
    const QRect was = tray.geometry();
    tray.removeIcon();
    EXPECT_FALSE(tray.isShown());
    EXPECT_TRUE(tray.geometry().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !screenShows(was, TrayIcon::Manual); }));
    ASSERT_TRUE(dock(tray, TrayIcon::Automatic));
}

TEST_F(TrayIconTest, ClicksOnTheDockedIconReachTheRightSignals)
{
    TrayIcon tray;
    ASSERT_TRUE(dock(tray, TrayIcon::Manual));
    const QPoint centre = tray.geometry().center();
    const int pause = QApplication::doubleClickInterval() + 150;

    {
        CommandSpies spies(&tray);
        ASSERT_TRUE(clickAt(centre, 1));
        EXPECT_TRUE(waitUntil([&] { return spies.leftPressed.count() == 1; }));
        QTest::qWait(pause);
        EXPECT_EQ(spies.fired(), "leftPressed=1");
    }
    {
        // The first press of a double click is a press like any other; the
        // second is the double click.
        CommandSpies spies(&tray);
        ASSERT_TRUE(clickAt(centre, 1, 2));
        EXPECT_TRUE(waitUntil([&] { return spies.doubleClicked.count() == 1; }));
        QTest::qWait(pause);
        EXPECT_EQ(spies.fired(), "leftPressed=1 doubleClicked=1");
    }
    {
        CommandSpies spies(&tray);
        ASSERT_TRUE(clickAt(centre, 2));
        QTest::qWait(pause);
        EXPECT_EQ(spies.fired(), "");
        EXPECT_FALSE(tray.menu()->isVisible());
    }
}

TEST_F(TrayIconTest, RightPressOpensTheMenuAtThePointerAndItsEntriesWork)
{
    TrayIcon tray;
    ASSERT_TRUE(dock(tray, TrayIcon::Manual));
    CommandSpies spies(&tray);
    const QPoint pointer = tray.geometry().center();

    ASSERT_TRUE(clickAt(pointer, 3));
    ASSERT_TRUE(waitUntil([&] { return tray.menu()->isVisible(); }));
    // The tray sits in the bottom right corner, so the menu opens up and to
    // the left; one of its corners is at the pointer.
    const QRect menuArea = tray.menu()->geometry();
    EXPECT_TRUE(menuArea.adjusted(-2, -2, 2, 2).contains(pointer))
        << "menu at " << menuArea.x() << "," << menuArea.y() << " " << menuArea.width() << "x"
        << menuArea.height() << ", pointer at " << pointer.x() << "," << pointer.y();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(menuArea));
    // Opening the menu is not a command.
    EXPECT_EQ(spies.fired(), "");

    // Choosing an entry with the mouse runs its command and closes the menu.
    QMenu* menu = tray.menu();
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(tray.action("m_opt")).center());
    ASSERT_TRUE(clickAt(item, 1));
    EXPECT_TRUE(waitUntil([&] { return spies.showSettings.count() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(spies.fired(), "showSettings=1");
}

TEST_F(TrayIconTest, PopUpMenuOpensTheSameMenuAtTheGivenPoint)
{
    TrayIcon tray;
    const QPoint at(300, 200);
    tray.popUpMenu(at);
    ASSERT_TRUE(waitUntil([&] { return tray.menu()->isVisible(); }));
    EXPECT_EQ(tray.menu()->geometry().topLeft(), at);

    CommandSpies spies(&tray);
    QMenu* menu = tray.menu();
    ASSERT_TRUE(clickAt(menu->mapToGlobal(menu->actionGeometry(tray.action("M_END")).center()), 1));
    EXPECT_TRUE(waitUntil([&] { return spies.exitRequested.count() == 1; }));
    EXPECT_EQ(spies.fired(), "exitRequested=1");
}

// The tray host goes away and comes back (a panel restart, or a panel that
// starts after the program): the icon, put up again while no tray runs,
// docks into the new tray. This test ends the session's tray host and leaves
// its own running in its place for the rest of the process.
TEST_F(TrayIconTest, IconPutUpWithoutATrayDocksWhenATrayAppears)
{
    const QList<pid_t> hosts = childrenNamed("trayer");
    ASSERT_EQ(hosts.size(), 1);
    TrayIcon tray;
    // Docked first: Qt then follows the tray window and sees it go (its view
    // of a tray it never docked into can stay stale for a while).
    ASSERT_TRUE(dock(tray, TrayIcon::Automatic));
    ::kill(hosts.front(), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return tray.geometry().isEmpty(); }));

    tray.removeIcon();
    tray.setTrayIcon(TrayIcon::Manual);
    EXPECT_TRUE(tray.isShown());
    EXPECT_TRUE(tray.geometry().isEmpty());

    // Deleted with the application, which ends it while the display still runs.
    auto* host = new TrayHost(qApp);
    QProcessEnvironment env = XvfbSession::primary()->environment();
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    host->setProcessEnvironment(env);
    host->setStandardOutputFile(QProcess::nullDevice());
    host->setStandardErrorFile(QProcess::nullDevice());
    const pid_t self = getpid();
    host->setChildProcessModifier([self] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self)
            _exit(127);
    });
    host->start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype",
                                           "request", "--height", "32", "--SetDockType", "true"});
    ASSERT_TRUE(host->waitForStarted(10000));

    EXPECT_TRUE(waitUntil([&] { return showsState(tray, TrayIcon::Manual); }, 15000));
}
