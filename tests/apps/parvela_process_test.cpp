// SPDX-License-Identifier: GPL-3.0-or-later

// Parvela as a real process on a private X server with a tray host.

#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"

#include <QMap>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

QStringList xdotoolSearch(const QProcessEnvironment& env, const QStringList& args)
{
    const ProcessResult found = runProcess(QStringLiteral("xdotool"),
                                           QStringList{QStringLiteral("search")} + args, env, 5000);
    if (found.code != 0)
        return {};
    return found.out.split(u'\n', Qt::SkipEmptyParts);
}

struct WindowInfo
{
    quint32 id = 0;
    QRect geometry;
};

// Visible windows of a process, each with its place on the screen.
QList<WindowInfo> visibleWindows(const QProcessEnvironment& env, qint64 pid)
{
    QList<WindowInfo> out;
    for (const QString& id : xdotoolSearch(env, {QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(pid),
                                                 QStringLiteral("--name"), QStringLiteral(".")})) {
        const ProcessResult geometry = runProcess(
            QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, env, 5000);
        QMap<QString, int> v;
        for (const QString& line : geometry.out.split(u'\n')) {
            const QStringList kv = line.split(u'=');
            if (kv.size() == 2)
                v[kv[0]] = kv[1].toInt();
        }
        out.append({id.toUInt(), QRect(v[QStringLiteral("X")], v[QStringLiteral("Y")],
                                       v[QStringLiteral("WIDTH")], v[QStringLiteral("HEIGHT")])});
    }
    return out;
}

// The tray icon is a small window docked in the tray host; anything larger is
// a real window (the settings window, a message box).
QList<WindowInfo> visibleWindowsOf(const QProcessEnvironment& env, qint64 pid)
{
    QList<WindowInfo> out;
    for (const WindowInfo& w : visibleWindows(env, pid)) {
        if (w.geometry.width() > 64 || w.geometry.height() > 64)
            out.append(w);
    }
    return out;
}

std::optional<WindowInfo> trayIconOf(const QProcessEnvironment& env, qint64 pid)
{
    for (const WindowInfo& w : visibleWindows(env, pid)) {
        if (w.geometry.width() <= 64 && w.geometry.height() <= 64)
            return w;
    }
    return std::nullopt;
}

// What a window manager sends when the user presses a window's close box.
void sendCloseRequest(const QString& display, quint32 window)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    xcb_disconnect(c);
}

class ParvelaProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(XvfbSession::primary(), nullptr);
        env = parvelaEnvironment(home.path());
    }

    ParvelaOnXvfb* start(const QStringList& arguments = {})
    {
        processes.push_back(std::make_unique<ParvelaOnXvfb>(env));
        processes.back()->start(arguments);
        return processes.back().get();
    }

    // Start-up shows the window near the bottom right, builds the lists and
    // hides it again; from then on the program lives in the tray.
    bool waitForStartUp(ParvelaOnXvfb* p)
    {
        return p->waitForStartUp(15000) &&
               waitUntil([&] { return visibleWindowsOf(env, p->processId()).isEmpty(); }, 5000);
    }

    // Waits for the end of start-up with the program still running; `shown`
    // is set if any window of it showed meanwhile.
    bool waitForStartUpWatchingWindows(ParvelaOnXvfb* p, bool* shown)
    {
        return p->waitForStartUp(
            15000, [&] { *shown = *shown || !visibleWindowsOf(env, p->processId()).isEmpty(); });
    }

    QString ini() const { return home.filePath(QStringLiteral("Parvela.ini")); }
    // A saved, empty folder list: not a first start, whose window stays up.
    static QByteArray noFolders() { return "[Folders]\r\nNumber=0\r\n"; }

    TempFolder home;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<ParvelaOnXvfb>> processes;
};

} // namespace

TEST_F(ParvelaProcess, FirstStartWritesTheHomeAddressAndTheLocalesLanguage)
{
    // Run from the build tree, the program finds the shipped language files
    // of the sources; a first start takes the one of the user's locale.
    const struct
    {
        const char* locale;
        const char* language;
    } cases[] = {{"C.UTF-8", "english.lang"},
                 {"pt_BR.UTF-8", "english.lang"},
                 {"de_AT.UTF-8", "deutsch.lang"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        TempFolder folder;
        env.insert(QStringLiteral("PARVELA_HOME"), folder.path());
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.locale));
        const QString settings = folder.filePath(QStringLiteral("Parvela.ini"));
        ParvelaOnXvfb* p = start();
        // No folder list saved yet: the window stays up after start-up, beside
        // the tray icon, to show a new user the way.
        ASSERT_TRUE(p->waitForStartUp(15000));
        QTest::qWait(500);
        EXPECT_FALSE(visibleWindowsOf(env, p->processId()).isEmpty());
        EXPECT_TRUE(waitUntil([&] { return trayIconOf(env, p->processId()).has_value(); }, 10000));
        const QByteArray bytes = readFile(settings);
        EXPECT_TRUE(bytes.startsWith("[Internet]\r\nhomeURL=")) << bytes.constData();
        const QByteArray language =
            QByteArray("\r\n[Language]\r\nCurrent=") + c.language + QByteArray("\r\n");
        EXPECT_TRUE(bytes.endsWith(language)) << bytes.constData();
        EXPECT_EQ(bytes.count('\n'), 4) << bytes.constData();
        ASSERT_TRUE(p->terminate());
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_EQ(readFile(settings), bytes); // nothing is saved at exit
    }
}

TEST_F(ParvelaProcess, ASecondInstanceSaysSoAndEnds)
{
    ASSERT_TRUE(writeFile(ini(), noFolders()));
    ParvelaOnXvfb* first = start();
    ASSERT_TRUE(waitForStartUp(first));
    const QByteArray before = readFile(ini());

    ParvelaOnXvfb* second = start();
    QList<WindowInfo> boxes;
    ASSERT_TRUE(waitUntil(
        [&] { return !(boxes = visibleWindowsOf(env, second->processId())).isEmpty(); }, 15000));
    const QStringList titled =
        xdotoolSearch(env, {QStringLiteral("--pid"), QString::number(second->processId()),
                            QStringLiteral("--name"), QStringLiteral("^Parvela$")});
    EXPECT_FALSE(titled.isEmpty());
    // A close request the box may not be ready for yet is simply sent again.
    // The wait is long for a busy machine: a sanitizer build also checks for
    // leaks on the way out.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : visibleWindowsOf(env, second->processId()))
                sendCloseRequest(XvfbSession::primary()->display(), w.id);
            return second->waitForFinished(300);
        },
        30000));
    ASSERT_FALSE(second->isRunning());
    EXPECT_NE(second->exitCode(), 0);

    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(readFile(ini()), before);
}

TEST_F(ParvelaProcess, ChangeAndQuitEndsAfterLoading)
{
    ASSERT_TRUE(writeFile(ini(), "[Auto]\r\nCloseOnChange=1\r\n"));
    ParvelaOnXvfb parvela(env);
    EXPECT_TRUE(parvela.runToEnd(15000));
}

TEST_F(ParvelaProcess, ClosingTheWindowKeepsTheProgramInTheTray)
{
    // Automatic mode shows that the scheduler keeps running with the window closed.
    ASSERT_TRUE(writeFile(ini(), noFolders() + "[Auto]\r\nEnabled=1\r\n"));
    ParvelaOnXvfb* p = start();
    ASSERT_TRUE(waitForStartUp(p));

    // Bring the window back through the tray icon: a click on it.
    std::optional<WindowInfo> icon;
    ASSERT_TRUE(
        waitUntil([&] { return (icon = trayIconOf(env, p->processId())).has_value(); }, 10000));
    const QPoint centre = icon->geometry.center();
    // The pointer then leaves the icon, or its tooltip would count as one more
    // window of the program's when it shows.
    const ProcessResult click =
        runProcess(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(centre.x()),
                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1"),
                    QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")},
                   env, 5000);
    ASSERT_NE(click.code, -1);
    QList<WindowInfo> windows;
    ASSERT_TRUE(waitUntil(
        [&] { return !(windows = visibleWindowsOf(env, p->processId())).isEmpty(); }, 10000))
        << "a click on the tray icon did not show the window";

    EXPECT_TRUE(waitUntil(
        [&] {
            const QList<WindowInfo> shown = visibleWindowsOf(env, p->processId());
            for (const WindowInfo& w : shown)
                sendCloseRequest(XvfbSession::primary()->display(), w.id);
            return shown.isEmpty();
        },
        30000));
    EXPECT_TRUE(trayIconOf(env, p->processId()).has_value());
    QTest::qWait(500);
    EXPECT_TRUE(p->isRunning());
    ASSERT_TRUE(p->terminate());
    EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(ParvelaProcess, StartedWithTheSessionItNeverShowsItsWindow)
{
    ParvelaOnXvfb* p = start({QStringLiteral("--session")});
    bool shown = false;
    ASSERT_TRUE(waitForStartUpWatchingWindows(p, &shown));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(waitUntil([&] { return trayIconOf(env, p->processId()).has_value(); }, 10000));
    ASSERT_TRUE(p->terminate());
}

TEST_F(ParvelaProcess, StartedWithTheSessionBeforeThePanelItWaitsForTheNotificationArea)
{
    // At login the panel often comes up after the session's programs: a
    // display of the test's own whose tray host starts late.
    XvfbSession late;
    QString error;
    ASSERT_TRUE(late.start(&error)) << qPrintable(error);
    env = parvelaEnvironment(home.path(), &late);

    ParvelaOnXvfb* p = start({QStringLiteral("--session")});
    bool shown = false;
    ASSERT_TRUE(waitForStartUpWatchingWindows(p, &shown));
    QTest::qWait(1000);
    ASSERT_TRUE(late.startTrayHost(&error)) << qPrintable(error);
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = shown || !visibleWindowsOf(env, p->processId()).isEmpty();
            return trayIconOf(env, p->processId()).has_value();
        },
        10000))
        << "the icon did not go into the notification area that started later";
    EXPECT_FALSE(shown) << "the window showed before the notification area came up";
    ASSERT_TRUE(p->terminate());
}

TEST_F(ParvelaProcess, QuitFromTheCommandLineDropsUnsavedChangesAndSaysSo)
{
    ASSERT_TRUE(writeFile(ini(), noFolders() + "[Auto]\r\nEnabled=0\r\n"));
    ParvelaOnXvfb* p = start();
    ASSERT_TRUE(waitForStartUp(p));
    const QByteArray before = readFile(ini());
    auto command = [&](const char* option) {
        return p->run({QString::fromLatin1(option)}, 10000).code == 0;
    };
    // The tray's switch, the user's change of a saved setting.
    ASSERT_TRUE(command("--toggle-auto"));
    ASSERT_TRUE(command("--quit"));
    ASSERT_TRUE(p->waitForFinished(10000)) << "--quit did not end the program";
    EXPECT_EQ(p->exitCode(), 0);
    const QByteArray err = p->log();
    EXPECT_TRUE(err.contains("unsaved settings changes dropped")) << err.constData();
    EXPECT_EQ(readFile(ini()), before) << "nothing is saved at exit";
}

TEST_F(ParvelaProcess, OneShotChangesMoveOnFromRunToRun)
{
    // `parvela --change` with none running changes once and ends; the next
    // such run goes on from the picture the last one showed.
    env.insert(QStringLiteral("PARVELA_WALLPAPER_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("parvela.shell.debug=true"));
    TempFolder pictures;
    auto addPicture = [&](int i) {
        return writeSolidPicture(pictures.filePath(QStringLiteral("%1.bmp").arg(i)), {32, 24},
                                 QColor::fromHsv(i * 25, 200, 200));
    };
    auto useFolder = [&](const QByteArray& more) {
        return writeFile(ini(), "[Folders]\r\nNumber=1\r\nFolder0001=" + pictures.path().toUtf8() +
                                    "\r\nFolder1001=1\r\n" + more);
    };
    // The file name of the picture a run chose.
    auto changeOnce = [&](const QStringList& arguments = {QStringLiteral("--change")}) {
        const ProcessResult r = runProcess(ParvelaOnXvfb::program(), arguments, env);
        if (r.code == -1)
            return QStringLiteral("(did not end)");
        const QString& err = r.err;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("picture \\d+ \"[^\"]*/([^\"/]+)\"")).match(err);
        EXPECT_EQ(r.code, 0) << err.toStdString();
        return m.hasMatch() ? m.captured(1) : QStringLiteral("(none) ") + err;
    };

    {
        SCOPED_TRACE("list order");
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(addPicture(i));
        ASSERT_TRUE(useFolder({}));
        // A list seen for the first time starts as ever: the second picture.
        QStringList shown{changeOnce()};
        const QByteArray settings = readFile(ini());
        shown << changeOnce() << changeOnce();
        EXPECT_EQ(shown, QStringList({QStringLiteral("2.bmp"), QStringLiteral("3.bmp"),
                                      QStringLiteral("1.bmp")}));
        // A picture added in front: 1.bmp is still listed, so 2.bmp follows.
        ASSERT_TRUE(addPicture(0));
        EXPECT_EQ(changeOnce(), QStringLiteral("2.bmp"));
        // Where the runs left off lives in a file of its own.
        EXPECT_EQ(readFile(ini()), settings);
        EXPECT_FALSE(readFile(home.filePath(QStringLiteral("Parvela.state"))).isEmpty());
    }
    {
        SCOPED_TRACE("change on start, change and quit");
        ASSERT_TRUE(useFolder("[Auto]\r\nChangeOnRun=1\r\nCloseOnChange=1\r\n"));
        EXPECT_EQ(changeOnce({}), QStringLiteral("3.bmp"));
        EXPECT_EQ(changeOnce({}), QStringLiteral("0.bmp"));
    }
    {
        SCOPED_TRACE("random order");
        for (int i = 4; i <= 11; ++i)
            ASSERT_TRUE(addPicture(i));
        ASSERT_TRUE(useFolder("[Auto]\r\nRandom=1\r\n"));
        // Twelve pictures: the first seven changes (before the wipe) differ.
        std::set<QString> shown;
        for (int run = 0; run < 7; ++run)
            shown.insert(changeOnce());
        EXPECT_EQ(shown.size(), 7u)
            << QStringList(shown.begin(), shown.end()).join(u' ').toStdString();
    }
}

TEST_F(ParvelaProcess, OneShotChangesOnAFreshAccountUseThePicturesFolder)
{
    // No folder list was ever saved: every `parvela --change` takes the
    // pictures folder that the desktop's user-dirs.dirs names, and writes no
    // folder list of its own.
    TempFolder user;
    const QString userHome = user.filePath(QStringLiteral("home"));
    const QString config = user.filePath(QStringLiteral("config"));
    ASSERT_TRUE(writeFile(config + QStringLiteral("/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    const QString pictures = userHome + QStringLiteral("/Bilder");
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(writeFile(pictures + QStringLiteral("/%1.jpg").arg(i),
                              solidJpeg({32, 24}, QColor::fromHsv(i * 60, 200, 200))));
    env.insert(QStringLiteral("HOME"), userHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("PARVELA_WALLPAPER_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("parvela.shell.debug=true"));

    QStringList shown;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ProcessResult r =
            runProcess(ParvelaOnXvfb::program(), {QStringLiteral("--change")}, env);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("picture \\d+ \"([^\"]*)\"")).match(r.err);
        ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
        shown << m.captured(1);
        EXPECT_FALSE(readFile(ini()).contains("[Folders]")) << "nothing was saved";
    }
    EXPECT_EQ(shown, QStringList({pictures + QStringLiteral("/2.jpg"),
                                  pictures + QStringLiteral("/1.jpg")}));
}
