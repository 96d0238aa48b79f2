// SPDX-License-Identifier: GPL-3.0-or-later

// The backends for desktops this machine does not run, seen through the
// commands they would run.

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/hyprlandsetter.h"
#include "core/wallpaper/setter/kdesetter.h"
#include "core/wallpaper/setter/swaysetter.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include "bitmaps.h"
#include "printers.h"
#include "support/testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Call = RecordingCommandRunner::Call;

struct Recorded
{
    Recorded(WallpaperBackend backend, const QString& copyFolder)
        : runner(std::make_shared<RecordingCommandRunner>()),
          setter(makeWallpaperSetter(backend, {copyFolder, {}, {}}, runner))
    {
    }
    std::shared_ptr<RecordingCommandRunner> runner;
    std::unique_ptr<WallpaperSetter> setter;
};

// The picture address in a Plasma script, read back the way a JavaScript
// engine would read the string literal.
QString scriptImage(const QString& script)
{
    const QString line = script.section(u'\n', 0, 0);
    const QString prefix = "var image = ";
    if (!line.startsWith(prefix) || !line.endsWith(u';'))
        return {};
    const QString literal = line.mid(prefix.size()).chopped(1);
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    return doc.isArray() ? doc.array().at(0).toString() : QString();
}

} // namespace

TEST(CommandBackends, LxqtLxdeAndSwayGetTheFileAndTheirOwnWordForEachStyle)
{
    TempFolder dir;
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    const QString copies = dir.filePath("desktop");
    const struct
    {
        int style;
        bool spanned;
        const char* lxqt;
        const char* sway;
        const char* lxde;
    } cases[] = {
        {0, false, "center", "center", "center"},
        {1, false, "tile", "tile", "tile"},
        {2, false, "stretch", "stretch", "stretch"},
        {2, true, "stretch", "stretch", "screen"},
    };
    for (const auto& c : cases) {
        Recorded lxqt(WallpaperBackend::Lxqt, copies);
        ASSERT_TRUE(lxqt.setter->setDesktopWallpaper(source, c.style, c.spanned));
        ASSERT_EQ(lxqt.runner->calls.size(), 1);
        const QString lxqtFile = lxqt.runner->calls[0].arguments.value(1);
        EXPECT_EQ(lxqt.runner->calls[0],
                  (Call{"pcmanfm-qt", {"--set-wallpaper", lxqtFile, "--wallpaper-mode", c.lxqt}}));

        Recorded sway(WallpaperBackend::Sway, copies);
        ASSERT_TRUE(sway.setter->setDesktopWallpaper(source, c.style, c.spanned));
        ASSERT_EQ(sway.runner->calls.size(), 1);
        const QString swayFile = sway.runner->calls[0].arguments.value(3);
        EXPECT_EQ(sway.runner->calls[0],
                  (Call{"swaymsg", {"output", "*", "bg", swayFile, c.sway}}));

        Recorded lxde(WallpaperBackend::Lxde, copies);
        ASSERT_TRUE(lxde.setter->setDesktopWallpaper(source, c.style, c.spanned));
        ASSERT_EQ(lxde.runner->calls.size(), 1);
        const QString lxdeFile = lxde.runner->calls[0].arguments.value(1);
        EXPECT_EQ(lxde.runner->calls[0],
                  (Call{"pcmanfm", {"--set-wallpaper", lxdeFile, "--wallpaper-mode", c.lxde}}));

        EXPECT_NE(lxqtFile, swayFile) << "each change gets a fresh name";
        for (const QString& file : {lxqtFile, swayFile})
            EXPECT_TRUE(file.startsWith(copies + "/FromNET-")) << qPrintable(file);
    }
}

TEST(CommandBackends, SwayIsNeverGivenANameItWouldSplitOrExpand)
{
    TempFolder dir;
    const QImage picture = patternPicture(8, 8);
    for (const char* folder : {"my pictures", "a;exec xterm", "$(touch x)", "a,b", "`id`", "q'uote",
                               "d\"q", "~user", "tab\there"}) {
        const QString source = writeBitmap(dir.filePath(folder) + "/FromNET.bmp", picture);
        ASSERT_FALSE(source.isEmpty()) << folder;
        Recorded sway(WallpaperBackend::Sway, {});
        EXPECT_FALSE(sway.setter->setDesktopWallpaper(source, 0)) << folder;
        EXPECT_TRUE(sway.runner->calls.isEmpty()) << folder;
    }
    EXPECT_TRUE(SwaySetter::isPlainPath("/home/anna/.local/share/parvela/desktop/FromNET-a.bmp"));
    EXPECT_TRUE(
        SwaySetter::isPlainPath(QString::fromUtf8("/home/jürgen/Bilder+2024/FromNET-b.bmp")));
}

TEST(CommandBackends, SwayGivesEachOutputItsOwnPartOfAPictureAcrossTheScreens)
{
    // Two monitors of different sizes, the second left of and below the
    // first's top: the canvas covers both, from the leftmost and topmost edge.
    TempFolder dir;
    const QString copies = dir.filePath("desktop");
    QImage canvas(300, 220, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter(&canvas).fillRect(QRect(100, 0, 200, 150), Qt::red);
    QPainter(&canvas).fillRect(QRect(0, 60, 100, 160), Qt::blue);
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), canvas);
    const QList<MonitorArea> monitors = {{"DP-1", QRect(0, 0, 200, 150)},
                                         {"XWAYLAND1", QRect(-100, 60, 100, 160)}};
    const struct
    {
        const char* what;
        QByteArray outputs; // what `swaymsg -t get_outputs` answers
        QStringList names;
    } cases[] = {
        {"names sway knows",
         R"([{"name":"DP-1","rect":{"x":0,"y":0}},)"
         R"({"name":"XWAYLAND1","rect":{"x":-100,"y":60}}])",
         {"DP-1", "XWAYLAND1"}},
        {"a name of Xwayland's, found by its place",
         R"([{"name":"DP-1","rect":{"x":0,"y":0}},{"name":"HDMI-A-1","rect":{"x":-100,"y":60}}])",
         {"DP-1", "HDMI-A-1"}},
        {"no answer: the monitors' own names", "", {"DP-1", "XWAYLAND1"}},
    };
    for (const auto& c : cases) {
        auto runner = std::make_shared<RecordingCommandRunner>();
        runner->answer = [&](const Call& call) {
            CommandResult r;
            r.started = true;
            r.exitCode = 0;
            if (call.arguments.contains("get_outputs"))
                r.standardOutput = c.outputs;
            return r;
        };
        auto setter = makeWallpaperSetter(WallpaperBackend::Sway, {copies, monitors, {}}, runner);
        ASSERT_TRUE(setter->setDesktopWallpaper(source, 2, true)) << c.what;
        ASSERT_EQ(runner->calls.size(), 2) << c.what;
        const QStringList& args = runner->calls[1].arguments;
        ASSERT_EQ(args.size(), 11) << c.what << ": " << args.join(' ').toStdString();
        EXPECT_EQ(args.mid(0, 3), (QStringList{"output", c.names[0], "bg"})) << c.what;
        EXPECT_EQ(args.mid(4, 4), (QStringList{"stretch", ";", "output", c.names[1]})) << c.what;
        EXPECT_EQ(args.value(10), "stretch");
        const QImage first(args[3]);
        const QImage second(args[9]);
        ASSERT_EQ(first.size(), QSize(200, 150)) << c.what;
        ASSERT_EQ(second.size(), QSize(100, 160)) << c.what;
        EXPECT_EQ(first.pixel(5, 5), qRgb(255, 0, 0));
        EXPECT_EQ(first.pixel(195, 145), qRgb(255, 0, 0));
        EXPECT_EQ(second.pixel(5, 5), qRgb(0, 0, 255));
        EXPECT_EQ(second.pixel(95, 155), qRgb(0, 0, 255));
    }
    const QStringList kept = QDir(copies).entryList(QDir::Files);
    EXPECT_FALSE(kept.contains("FromNET-a.bmp") || kept.contains("FromNET-b.bmp"))
        << "the parts go out, no copy of the whole canvas: " << kept.join(' ').toStdString();

    // One screen, or one picture for each screen: the whole file for all.
    auto runner = std::make_shared<RecordingCommandRunner>();
    auto setter = makeWallpaperSetter(WallpaperBackend::Sway, {copies, monitors, {}}, runner);
    ASSERT_TRUE(setter->setDesktopWallpaper(source, 2, false));
    ASSERT_EQ(runner->calls.size(), 1);
    EXPECT_EQ(runner->calls[0].arguments.value(1), "*");

    // An output name sway would read as more than a name is never sent.
    for (const char* name : {"*", "DP-1;exec xterm", "a b", ""}) {
        auto refused = std::make_shared<RecordingCommandRunner>();
        auto s = makeWallpaperSetter(WallpaperBackend::Sway,
                                     {copies, {{name, QRect(0, 0, 200, 150)}, monitors[1]}, {}},
                                     refused);
        EXPECT_FALSE(s->setDesktopWallpaper(source, 2, true)) << name;
        EXPECT_EQ(refused->calls.size(), 1) << name << ": only the question for the outputs";
    }
}

TEST(CommandBackends, KdeRunsOneScriptThatSetsEveryDesktop)
{
    TempFolder dir;
    const QString copies = dir.filePath("desktop");
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    const struct
    {
        int style;
        bool spanned;
        int fillMode;
    } cases[] = {{0, false, 6}, {1, false, 3}, {2, false, 0}, {2, true, 0}};
    for (const auto& c : cases) {
        Recorded kde(WallpaperBackend::Kde, copies);
        ASSERT_TRUE(kde.setter->setDesktopWallpaper(source, c.style, c.spanned));
        ASSERT_EQ(kde.runner->calls.size(), 1);
        const Call& call = kde.runner->calls[0];
        EXPECT_EQ(call.program, "dbus-send");
        ASSERT_EQ(call.arguments.size(), 8);
        EXPECT_EQ(call.arguments.mid(0, 7),
                  (QStringList{"--session", "--print-reply", "--reply-timeout=4000",
                               "--dest=org.kde.plasmashell", "--type=method_call", "/PlasmaShell",
                               "org.kde.PlasmaShell.evaluateScript"}));
        ASSERT_TRUE(call.arguments[7].startsWith("string:"));
        const QString script = call.arguments[7].mid(7);
        EXPECT_TRUE(QUrl(scriptImage(script)).toLocalFile().startsWith(copies + "/FromNET-"))
            << qPrintable(script);
        EXPECT_TRUE(script.contains("desktops()"));
        EXPECT_TRUE(script.contains("d.wallpaperPlugin = \"org.kde.image\";"));
        EXPECT_TRUE(script.contains(QString("d.writeConfig(\"FillMode\", %1);").arg(c.fillMode)))
            << qPrintable(script);
    }
}

TEST(CommandBackends, KdeScriptCarriesAnyPathExactly)
{
    // Whatever the folder is called, the script names exactly that file and
    // nothing of the name leaks out of its string.
    for (const QString& path :
         {QString("/home/a/plain/FromNET-a.bmp"), QString("/tmp/q\"uote/x.bmp"),
          QString("/tmp/back\\slash/x.bmp"), QString("/tmp/it's/x.bmp"),
          QString("/tmp/\";evil();\"/x.bmp"), QString("/tmp/new\nline/x.bmp"),
          QString::fromUtf8("/tmp/caf\u00e9 \u2028 #1%20/x.bmp")}) {
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        const QString script = KdeSetter::plasmaScript(url, 6);
        EXPECT_EQ(QUrl(scriptImage(script)).toLocalFile(), path) << qPrintable(script);
        // The address hides most special characters; the literal must hold
        // them as well when they come through raw.
        const QString raw = KdeSetter::plasmaScript(path, 6);
        EXPECT_EQ(scriptImage(raw), path) << qPrintable(raw);
        EXPECT_EQ(raw.count(u'\n'), 9) << "no line of the script is broken";
    }
}

TEST(CommandBackends, KdeGivesEachScreenItsOwnPartOfAPictureAcrossTheScreens)
{
    // Two monitors of different sizes, the second left of and below the
    // first's top, and a copy folder whose name the script must hold as it is.
    TempFolder dir;
    const QString copies = dir.filePath("it's \"desk\"\\top");
    QImage canvas(300, 220, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter(&canvas).fillRect(QRect(100, 0, 200, 150), Qt::red);
    QPainter(&canvas).fillRect(QRect(0, 60, 100, 160), Qt::blue);
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), canvas);
    const QList<MonitorArea> monitors = {{"DP-1", QRect(0, 0, 200, 150)},
                                         {"HDMI-2", QRect(-100, 60, 100, 160)}};
    auto runner = std::make_shared<RecordingCommandRunner>();
    auto setter = makeWallpaperSetter(WallpaperBackend::Kde, {copies, monitors, {}}, runner);
    ASSERT_TRUE(setter->setDesktopWallpaper(source, 0, true));
    ASSERT_EQ(runner->calls.size(), 1);
    EXPECT_EQ(runner->calls[0].program, "dbus-send");
    const QString script = runner->calls[0].arguments.last().mid(7);

    // Each part as the script lists it: the monitor's place on the canvas and
    // the address of its own bitmap.
    const QRegularExpression line(
        R"(^    \{x: (-?\d+), y: (-?\d+), w: (\d+), h: (\d+), image: (".*")\},$)");
    QList<QRect> places;
    QStringList files;
    for (const QString& text : script.split(u'\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        places.append(QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                            m.captured(4).toInt()));
        const QJsonDocument literal = QJsonDocument::fromJson(("[" + m.captured(5) + "]").toUtf8());
        files.append(QUrl(literal.array().at(0).toString()).toLocalFile());
    }
    ASSERT_EQ(places, (QList<QRect>{QRect(100, 0, 200, 150), QRect(0, 60, 100, 160)}))
        << qPrintable(script);
    for (const QString& file : files)
        EXPECT_TRUE(file.startsWith(copies + "/FromNET-")) << qPrintable(file);
    const QImage first(files.value(0));
    const QImage second(files.value(1));
    ASSERT_EQ(first.size(), QSize(200, 150));
    ASSERT_EQ(second.size(), QSize(100, 160));
    EXPECT_EQ(first.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(first.pixel(195, 145), qRgb(255, 0, 0));
    EXPECT_EQ(second.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(second.pixel(95, 155), qRgb(0, 0, 255));
    // Each part fills its screen: the layout is already drawn into it.
    EXPECT_TRUE(script.contains("d.writeConfig(\"FillMode\", 0);")) << qPrintable(script);
    EXPECT_TRUE(script.contains("screenGeometry(all[i].screen)")) << qPrintable(script);

    // One screen, or a picture for each screen alike: the whole picture on
    // every desktop, as before.
    for (const auto& [screens, spanned] :
         {std::pair{monitors.mid(0, 1), true}, std::pair{monitors, false}}) {
        auto whole = std::make_shared<RecordingCommandRunner>();
        auto s = makeWallpaperSetter(WallpaperBackend::Kde, {copies, screens, {}}, whole);
        ASSERT_TRUE(s->setDesktopWallpaper(source, 0, spanned));
        ASSERT_EQ(whole->calls.size(), 1);
        const QString plain = whole->calls[0].arguments.last().mid(7);
        EXPECT_EQ(QImage(QUrl(scriptImage(plain)).toLocalFile()).size(), canvas.size());
        EXPECT_TRUE(plain.contains("d.writeConfig(\"FillMode\", 6);")) << qPrintable(plain);
    }
}

TEST(CommandBackends, KdeTakesPlasmasOwnToolOnlyWithoutDbusSend)
{
    TempFolder dir;
    const QString copies = dir.filePath("desktop");
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    const CommandResult ok{true, 0, {}, {}, {}};
    const CommandResult missing{false, -1, {}, {}, "No such file or directory"};
    const CommandResult refused{true, 1, {}, "org.kde.plasmashell was not provided\n", {}};
    const struct
    {
        const char* what;
        CommandResult dbusSend;
        CommandResult tool;
        QStringList programs; // run, in order
        bool changed;
        QStringList told; // in the error
    } cases[] = {
        {"the script is sent", ok, ok, {"dbus-send"}, true, {}},
        // The tool would send the same script to the same shell.
        {"Plasma refuses the script", refused, ok, {"dbus-send"}, false, {"was not provided"}},
        {"no dbus-send", missing, ok, {"dbus-send", "plasma-apply-wallpaperimage"}, true, {}},
        {"neither program",
         missing,
         missing,
         {"dbus-send", "plasma-apply-wallpaperimage"},
         false,
         {"`dbus-send ", "; `plasma-apply-wallpaperimage "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recorded kde(WallpaperBackend::Kde, copies);
        kde.runner->answer = [&c](const Call& call) {
            return call.program == "dbus-send" ? c.dbusSend : c.tool;
        };
        QString error;
        EXPECT_EQ(kde.setter->setDesktopWallpaper(source, 2, false, &error), c.changed);
        QStringList programs;
        for (const Call& call : kde.runner->calls)
            programs.append(call.program);
        EXPECT_EQ(programs, c.programs);
        for (const QString& part : c.told)
            EXPECT_TRUE(error.contains(part)) << qPrintable(error);
        if (programs.size() == 2) {
            // The tool gets the same fresh copy the script named, as a plain path.
            const QString script = kde.runner->calls[0].arguments.last().mid(7);
            EXPECT_EQ(kde.runner->calls[1].arguments,
                      QStringList{QUrl(scriptImage(script)).toLocalFile()});
            EXPECT_TRUE(kde.runner->calls[1].arguments.value(0).startsWith(copies + "/FromNET-"));
        }
    }
}

TEST(CommandBackends, AFailedCommandIsAFailedChangeThatSaysWhy)
{
    TempFolder dir;
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    const struct
    {
        CommandResult result;
        const char* told; // besides the program's name
    } failures[] = {
        {{true, 1, {}, "cannot reach the desktop\n", {}},
         "exit status 1: cannot reach the desktop"},
        {{false, -1, {}, {}, "No such file or directory"}, "could not be started (No such file"},
        {{true, -1, {}, {}, "killed after 5000 ms"}, "did not end normally (killed after 5000 ms)"},
    };
    for (const auto backend :
         {WallpaperBackend::Kde, WallpaperBackend::Lxqt, WallpaperBackend::Sway}) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(failure.told);
            Recorded r(backend, dir.filePath("desktop"));
            r.runner->answer = [&failure](const Call&) { return failure.result; };
            QString error;
            EXPECT_FALSE(r.setter->setDesktopWallpaper(source, 0, false, &error)) << int(backend);
            // Plasma's own tool is tried too when dbus-send is missing.
            const bool second = backend == WallpaperBackend::Kde && !failure.result.started;
            ASSERT_EQ(r.runner->calls.size(), second ? 2 : 1) << int(backend);
            EXPECT_TRUE(error.startsWith("`" + r.runner->calls[0].program + " "))
                << qPrintable(error);
            EXPECT_TRUE(error.contains(QLatin1String(failure.told))) << qPrintable(error);
        }
    }
}

namespace {

// A Hyprland setter whose hyprpaper answers `listloaded` with `loaded`, or
// does not run when it is null.
struct RecordedHyprland
{
    RecordedHyprland(const QString& copyFolder, const QList<MonitorArea>& monitors,
                     const char* loaded)
        : runner(std::make_shared<RecordingCommandRunner>()),
          setter(
              makeWallpaperSetter(WallpaperBackend::Hyprland, {copyFolder, monitors, {}}, runner))
    {
        runner->answer = [loaded](const Call& call) {
            if (call.arguments.value(1) == "listloaded")
                return loaded ? CommandResult{true, 0, loaded, {}, {}}
                              : CommandResult{true, 1, {}, "Couldn't connect to hyprpaper", {}};
            return CommandResult{true, 0, "ok", {}, {}};
        };
    }
    std::shared_ptr<RecordingCommandRunner> runner;
    std::unique_ptr<WallpaperSetter> setter;
};

Call hyprpaper(const QString& command, const QString& argument)
{
    return {"hyprctl", {"hyprpaper", command, argument}};
}

} // namespace

TEST(CommandBackends, HyprlandPreloadsShowsThenUnloadsOnlyItsOwnPreviousFile)
{
    TempFolder dir;
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    const QString copies = dir.filePath("desktop");
    const QByteArray loaded = (copies + "/FromNET-b.bmp\n/home/anna/own.png\n").toUtf8();
    const struct
    {
        int style;
        const char* shown; // the file as hyprpaper's "wallpaper" takes it
    } cases[] = {{2, ""}, {1, ""}, {0, "contain:"}};
    for (const auto& c : cases) {
        RecordedHyprland h(copies, {}, loaded.constData());
        ASSERT_TRUE(h.setter->setDesktopWallpaper(source, c.style)) << c.style;
        const QString file = copies + "/FromNET-a.bmp";
        EXPECT_EQ(h.runner->calls,
                  (QList<Call>{{"hyprctl", {"hyprpaper", "listloaded"}},
                               hyprpaper("preload", file),
                               hyprpaper("wallpaper", "," + QString(c.shown) + file),
                               hyprpaper("unload", copies + "/FromNET-b.bmp")}))
            << c.style;
        QFile::remove(file);
    }
}

TEST(CommandBackends, HyprlandGivesEachMonitorItsPartAndRefusesNamesHyprpaperWouldSplit)
{
    TempFolder dir;
    const QList<MonitorArea> monitors = {{"DP-1", QRect(0, 0, 10, 8)},
                                         {"HDMI-A-1", QRect(10, 0, 6, 4)}};
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(16, 8));
    const QString copies = dir.filePath("desktop");
    RecordedHyprland h(copies, monitors, "");
    ASSERT_TRUE(h.setter->setDesktopWallpaper(source, 2, true));
    const QString left = copies + "/FromNET-DP-1-a.bmp";
    const QString right = copies + "/FromNET-HDMI-A-1-a.bmp";
    EXPECT_EQ(h.runner->calls, (QList<Call>{{"hyprctl", {"hyprpaper", "listloaded"}},
                                            hyprpaper("preload", left),
                                            hyprpaper("wallpaper", "DP-1," + left),
                                            hyprpaper("preload", right),
                                            hyprpaper("wallpaper", "HDMI-A-1," + right)}));

    // A "," would split hyprpaper's "MONITOR,FILE" pair; a blank, its words.
    for (const char* folder : {"a,b", "my pictures"}) {
        const QString odd =
            writeBitmap(dir.filePath(folder) + "/FromNET.bmp", patternPicture(8, 8));
        RecordedHyprland refused({}, {}, "");
        QString error;
        EXPECT_FALSE(refused.setter->setDesktopWallpaper(odd, 2, false, &error)) << folder;
        EXPECT_TRUE(error.contains("hyprpaper cannot be given")) << error.toStdString();
        EXPECT_EQ(refused.runner->calls.size(), 1) << folder << ": only the question was asked";
    }
}

TEST(CommandBackends, HyprlandWithoutHyprpaperTakesTheSwaybgRoad)
{
    TempFolder dir;
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    auto runner = std::make_shared<RecordingCommandRunner>();
    runner->answer = [](const Call&) { return CommandResult{true, 1, {}, {}, {}}; };
    // A swaybg that is not there: what the change reports shows the road taken.
    HyprlandSetter setter({dir.filePath("desktop"), {}, {}}, runner,
                          SwaybgProgram{dir.filePath("missing/swaybg"), 100});
    QString error;
    EXPECT_FALSE(setter.setDesktopWallpaper(source, 2, false, &error));
    EXPECT_EQ(runner->calls, (QList<Call>{{"hyprctl", {"hyprpaper", "listloaded"}}}));
    EXPECT_TRUE(error.contains("install swaybg")) << error.toStdString();
}
