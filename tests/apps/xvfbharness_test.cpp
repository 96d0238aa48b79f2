// SPDX-License-Identifier: GPL-3.0-or-later

// The xvfb test main and XvfbSession: tests draw on a private X server of
// their own, whatever a session starts ends with it, and the programs tests
// start see nothing of the desktop of whoever runs them.

#include "support/childenvironment.h"
#include "support/processresult.h"
#include "support/testfiles.h"
#include "support/xvfbsession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <memory>
#include <ostream>
#include <vector>

#include <unistd.h>

// Failure messages show names and values as text rather than as arrays of characters.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// True when every pixel of `area` on the X server's root window is `colour`.
bool screenShows(const QRect& area, const QColor& colour)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.size() != area.size())
        return false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != colour.rgb())
                return false;
    return true;
}

// Processes whose parent is this test process, living or zombie.
QStringList childProcesses()
{
    QStringList children;
    const QString self = QString::number(getpid());
    const QStringList pids = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self.toLatin1())
            children << QString::fromLatin1(stat.left(stat.lastIndexOf(')') + 1));
    }
    return children;
}

// What `program` prints when run with `env`; empty when it fails.
QByteArray outputOf(const QString& program, const QProcessEnvironment& env)
{
    const ProcessResult run = runProcess(program, {}, env, 10000);
    if (run.code != 0)
        return {};
    return run.out.toUtf8();
}

// The environment a child started with `env` really has, name to value.
QMap<QString, QString> environmentSeenBy(const QProcessEnvironment& env)
{
    QMap<QString, QString> seen;
    const QByteArray printed = outputOf(QStringLiteral("env"), env);
    for (const QByteArray& line : printed.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            seen.insert(QString::fromUtf8(line.left(equals)),
                        QString::fromUtf8(line.mid(equals + 1)));
    }
    return seen;
}

} // namespace

TEST(XvfbHarness, WidgetPixelsReachThePrivateXServer)
{
    const XvfbSession* xvfb = XvfbSession::primary();
    ASSERT_NE(xvfb, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_EQ(qEnvironmentVariable("DISPLAY"), xvfb->display());

    const QRect area(200, 150, 320, 240);
    QWidget widget;
    widget.setAutoFillBackground(true);
    widget.setGeometry(area);
    // Two colours in turn: a grab that does not follow what the window shows
    // cannot match both.
    for (const QColor& colour : {QColor(0x1e, 0x90, 0x5a), QColor(0xd2, 0x3c, 0x8c)}) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, colour);
        widget.setPalette(palette);
        if (!widget.isVisible()) {
            widget.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        }
        EXPECT_TRUE(waitUntil([&] { return screenShows(area, colour); }, 5000))
            << "the X server does not show " << qPrintable(colour.name()) << " at the window";
    }
}

TEST(XvfbHarness, SessionStartedInATestIsSeparateAndEndsWithIt)
{
    const QStringList childrenBefore = childProcesses();
    QString runtimeDir;
    {
        XvfbSession second(QSize(640, 480));
        QString error;
        ASSERT_TRUE(second.start(&error)) << qPrintable(error);
        ASSERT_TRUE(second.startTrayHost(&error)) << qPrintable(error);
        EXPECT_NE(second.display(), XvfbSession::primary()->display());
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ((QFileInfo(second.runtimeDir()).permissions() & (owner | others)).toInt(),
                  owner.toInt());

        runtimeDir = second.runtimeDir();
        const QByteArray info = outputOf("xdpyinfo", second.environment());
        EXPECT_TRUE(info.contains("dimensions:    640x480 pixels")) << info.constData();
    }
    // Not "the display no longer answers": a parallel test's server may take the
    // freed number at once.
    EXPECT_EQ(childProcesses(), childrenBefore);
    EXPECT_FALSE(QFileInfo::exists(runtimeDir));
}

// A developer runs the tests from a desktop session. Its variables, set here
// in the test process, must reach no program a test starts: neither one on the
// private display nor one without a display. What the child gets instead is
// exactly the harness's own list, with folders of its own.
TEST(ChildEnvironment, NothingOfTheDevelopersDesktopReachesAChild)
{
    const std::pair<const char*, const char*> desktop[] = {
        {"HOME", "/home/developer"},
        {"XDG_CONFIG_HOME", "/home/developer/.config"},
        {"XDG_DATA_HOME", "/home/developer/.local/share"},
        {"XDG_CACHE_HOME", "/home/developer/.cache"},
        {"XDG_STATE_HOME", "/home/developer/.local/state"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"},
        {"XDG_DATA_DIRS", "/home/developer/.local/share/flatpak/exports/share:/usr/share"},
        {"XDG_CONFIG_DIRS", "/etc/xdg/xdg-gnome:/etc/xdg"},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"XDG_SESSION_DESKTOP", "gnome"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"DESKTOP_SESSION", "gnome"},
        {"GNOME_SETUP_DISPLAY", ":1"},
        {"KDE_FULL_SESSION", "true"},
        {"KDE_SESSION_VERSION", "5"},
        {"SWAYSOCK", "/run/user/1000/sway-ipc.1000.1234.sock"},
        {"WAYLAND_DISPLAY", "wayland-0"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
        {"PARVELA_WALLPAPER_BACKEND", "gnome"},
        {"PARVELA_HOME", "/home/developer/parvela"},
        {"TESSORIN_HOME", "/home/developer/tessorin"},
        {"LANG", "de_DE.UTF-8"},
        {"LC_ALL", "de_DE.UTF-8"},
        {"LC_TIME", "it_IT.UTF-8"},
        {"LANGUAGE", "de:it"},
        {"TZ", "Europe/Rome"},
        {"QT_QPA_PLATFORM", "wayland"},
        {"QT_QPA_PLATFORMTHEME", "gtk3"},
        {"QT_SCALE_FACTOR", "2"},
        {"QT_STYLE_OVERRIDE", "kvantum"},
        {"QT_LOGGING_RULES", "*.debug=true"},
        {"GSETTINGS_BACKEND", "memory"},
        {"DCONF_PROFILE", "developer"},
        {"GTK_MODULES", "appmenu-gtk-module"},
    };
    std::vector<std::unique_ptr<ScopedVariable>> set;
    for (const auto& [name, value] : desktop)
        set.push_back(std::make_unique<ScopedVariable>(name, value));

    ASSERT_NE(XvfbSession::primary(), nullptr);
    const XvfbSession& xvfb = *XvfbSession::primary();
    TempFolder root;
    const QString rootPath = QDir(root.path()).absolutePath();
    const QString sessionRoot = QFileInfo(xvfb.runtimeDir()).absolutePath();

    QStringList common = {"PATH",
                          "HOME",
                          "XDG_CONFIG_HOME",
                          "XDG_DATA_HOME",
                          "XDG_CACHE_HOME",
                          "XDG_STATE_HOME",
                          "XDG_RUNTIME_DIR",
                          "LANG",
                          "TZ",
                          "PARVELA_WALLPAPER_BACKEND"};
    // A sanitizer run hands its options on; an ordinary run has none.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            common << QString::fromLatin1(name);
    }
    const struct
    {
        const char* name;
        QProcessEnvironment env;
        QString folders;            // where the home and XDG folders must be
        QMap<QString, QString> own; // variables of this kind of child alone
    } kinds[] = {
        {"on the private display",
         xvfb.environment(),
         sessionRoot,
         {{"DISPLAY", xvfb.display()},
          {"QT_QPA_PLATFORM", "xcb"},
          {"PARVELA_WALLPAPER_BACKEND", "x11"}}},
        {"without a display",
         childEnvironment(root.path()),
         rootPath,
         {{"PARVELA_WALLPAPER_BACKEND", "none"}}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QMap<QString, QString> seen = environmentSeenBy(kind.env);
        ASSERT_FALSE(seen.isEmpty()) << "env did not run";

        QStringList expected = common;
        for (auto it = kind.own.begin(); it != kind.own.end(); ++it)
            expected << it.key();
        expected.removeDuplicates();
        expected.sort();
        QStringList names = seen.keys();
        names.sort();
        EXPECT_EQ(names, expected);

        for (const auto& [name, value] : desktop)
            EXPECT_NE(seen.value(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
        EXPECT_EQ(seen.value("PATH"), qEnvironmentVariable("PATH"));
        EXPECT_EQ(seen.value("LANG"), "C.UTF-8");
        EXPECT_EQ(seen.value("TZ"), "UTC");
        for (auto it = kind.own.begin(); it != kind.own.end(); ++it)
            EXPECT_EQ(seen.value(it.key()), it.value()) << qPrintable(it.key());

        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QFileInfo folder(seen.value(QString::fromLatin1(name)));
            EXPECT_TRUE(folder.isDir()) << name;
            EXPECT_EQ(folder.absolutePath(), kind.folders) << name;
        }
        // Distinct folders: a program must not find its cache in its settings.
        QStringList folders;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            folders << seen.value(QString::fromLatin1(name));
        folders.removeDuplicates();
        EXPECT_EQ(folders.size(), 6);
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ((QFileInfo(seen.value("XDG_RUNTIME_DIR")).permissions() & all).toInt(),
                  (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner).toInt());
    }
    EXPECT_EQ(environmentSeenBy(xvfb.environment()).value("XDG_RUNTIME_DIR"), xvfb.runtimeDir());
}

// A test that runs a program hears its code and both streams, and a program
// that hangs or crashes ends the wait with -1 instead of hanging the test.
TEST(RunProcess, GivesTheCodeAndStreamsAndNeverWaitsPastItsLimit)
{
    const TempFolder root;
    const QProcessEnvironment env = childEnvironment(root.path());
    const struct
    {
        const char* what;
        QString script;
        int timeoutMs;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"both streams and the code", QStringLiteral("cat; echo said >&2; exit 3"), 10000, 3,
         "given", "said\n"},
        {"past the limit", QStringLiteral("exec sleep 30"), 300, -1, "", ""},
        {"killed by a signal", QStringLiteral("kill -KILL $$"), 10000, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock;
        clock.start();
        const ProcessResult r = runProcess(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), c.script}, env, c.timeoutMs, "given");
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, QLatin1String(c.out));
        EXPECT_EQ(r.err, QLatin1String(c.err));
    }
    EXPECT_EQ(runProcess(QStringLiteral("/nonexistent/program"), {}, env).code, -1);
}
