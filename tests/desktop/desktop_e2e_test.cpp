// SPDX-License-Identifier: GPL-3.0-or-later

// Parvela inside real desktops, run headless: the wallpaper it sets is what
// the desktop shows, and its tray icon is one the desktop's host shows and
// can click. A desktop that does not start fails its test: it never skips.

#include "desktopchecks.h"
#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"
#include "support/waylandsession.h"
#include "support/x11desktopsession.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A picture the size of the whole desktop, each output's rectangle in a
// colour of its own, written as a JPEG.
QByteArray outputsPicture(const QList<WaylandSession::Output>& outputs,
                          const QList<QColor>& colours)
{
    QRect all;
    for (const WaylandSession::Output& o : outputs)
        all |= QRect(o.position, o.size);
    QImage picture(all.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter p(&picture);
    for (int i = 0; i < outputs.size(); ++i)
        p.fillRect(QRect(outputs[i].position - all.topLeft(), outputs[i].size), colours[i]);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}

// Points well inside an output, clear of the bar along its top and of the
// soft edge a scaled picture has.
QList<QPoint> probesOf(QSize size)
{
    return {QPoint(40, 60), QPoint(size.width() - 40, 60),
            QPoint(size.width() / 2, size.height() / 2), QPoint(40, size.height() - 40),
            QPoint(size.width() - 40, size.height() - 40)};
}

struct DesktopCase
{
    const char* what;
    WaylandSession::Compositor compositor;
    QList<WaylandSession::Output> outputs;
    bool acrossScreens;
};

class OnWayland : public ::testing::TestWithParam<DesktopCase>
{
};

// Whether `output` comes to show `expected` all over within a while.
::testing::AssertionResult showsColour(const WaylandSession& session,
                                       const WaylandSession::Output& o, const QColor& expected)
{
    return comesToShow([&] { return session.screenshot(o.name); }, o.size, probesOf(o.size),
                       expected)
           << " (" << o.name.toStdString() << ")";
}

} // namespace

TEST_P(OnWayland, ChangeShowsThePictureOnEveryOutput)
{
    const DesktopCase& c = GetParam();
    WaylandSession session(c.compositor, c.outputs);
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();

    const QList<QColor> colours = {QColor(220, 30, 30), QColor(30, 60, 220), QColor(30, 200, 60)};
    const QString pictures = session.folder() + QStringLiteral("/pictures");
    const QString home = session.folder() + QStringLiteral("/parvela");
    ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(home));
    ASSERT_TRUE(
        writeFile(pictures + QStringLiteral("/desktop.jpg"), outputsPicture(c.outputs, colours)));
    ASSERT_TRUE(
        writeFile(home + QStringLiteral("/Parvela.ini"), settingsFor(pictures, c.acrossScreens)));
    session.handOver(session.folder());

    ParvelaOnXvfb parvela(session.environment());
    parvela.environment().insert(QStringLiteral("PARVELA_HOME"), home);
    parvela.setLauncher(session.runAs());
    const ProcessResult changed = parvela.run({QStringLiteral("--change")}, 60000);
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();

    // The desktop loads the picture on its own time: look until it shows.
    for (int i = 0; i < c.outputs.size(); ++i)
        EXPECT_TRUE(showsColour(session, c.outputs[i], colours[i])) << c.what;
}

TEST_P(OnWayland, TrayIconIsHostedAndItsActivationOpensTheWindow)
{
    const DesktopCase& c = GetParam();
    WaylandSession session(c.compositor, c.outputs);
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();
    const QString home = session.folder() + QStringLiteral("/parvela");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(
        writeFile(home + QStringLiteral("/Parvela.ini"), settingsFor(session.folder(), false)));
    session.handOver(session.folder());

    ParvelaOnXvfb parvela(session.environment());
    parvela.environment().insert(QStringLiteral("PARVELA_HOME"), home);
    parvela.setLauncher(session.runAs());
    ASSERT_TRUE(parvela.start({QStringLiteral("--session")}));
    ASSERT_TRUE(parvela.waitForStartUp()) << parvela.log().toStdString();

    QStringList items;
    ASSERT_TRUE(waitUntil([&] { return !(items = session.trayItems()).isEmpty(); }, 10000))
        << "no StatusNotifierItem registered\n"
        << parvela.log().toStdString();
    const QString screen = c.outputs.first().name;
    const QImage before = session.screenshot(screen);
    ASSERT_FALSE(before.isNull());

    // What the host sends when the icon is clicked. Hosts list an item as
    // "service/path" (waybar) or "service@/path" (GNOME's extension).
    const QString item = items.first();
    const qsizetype slash = item.indexOf(u'/');
    ASSERT_GT(slash, 0) << item.toStdString();
    QString service = item.left(slash);
    if (service.endsWith(u'@'))
        service.chop(1);
    const ProcessResult clicked =
        session.run(QStringLiteral("gdbus"),
                    {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                     service, QStringLiteral("-o"), item.mid(slash), QStringLiteral("-m"),
                     QStringLiteral("org.kde.StatusNotifierItem.Activate"), QStringLiteral("0"),
                     QStringLiteral("0")});
    ASSERT_EQ(clicked.code, 0) << clicked.err.toStdString();
    // The window covers a good part of the screen once it shows.
    EXPECT_TRUE(
        waitUntil([&] { return changedShare(session.screenshot(screen), before) > 0.05; }, 10000))
        << parvela.log().toStdString();
    EXPECT_TRUE(parvela.terminate());
}

using C = WaylandSession::Compositor;

INSTANTIATE_TEST_SUITE_P(
    Desktops, OnWayland,
    ::testing::Values(DesktopCase{"sway one output",
                                  C::Sway,
                                  {{QStringLiteral("HEADLESS-1"), {1920, 1080}, {0, 0}}},
                                  false},
                      // Outputs of two sizes side by side, one picture across both: the seam
                      // falls where they meet.
                      DesktopCase{"sway two outputs across",
                                  C::Sway,
                                  {{QStringLiteral("HEADLESS-1"), {1920, 1080}, {0, 0}},
                                   {QStringLiteral("HEADLESS-2"), {1280, 720}, {1920, 0}}},
                                  true},
                      DesktopCase{"GNOME Shell",
                                  C::Gnome,
                                  {{QStringLiteral("Virtual-1"), {1920, 1080}, {0, 0}}},
                                  false}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString());
        return name.toStdString();
    });

namespace {

struct X11Desktop
{
    const char* what;
    const char* currentDesktop; // XDG_CURRENT_DESKTOP
    QStringList command;        // what draws the desktop
    QString readyWindow;        // what xwininfo shows once it is drawn (default: a covering window)
};

class OnX11Desktop : public ::testing::TestWithParam<X11Desktop>
{
};

} // namespace

TEST_P(OnX11Desktop, ChangeShowsThePicture)
{
    const X11Desktop& d = GetParam();
    X11DesktopSession session(QString::fromLatin1(d.currentDesktop), d.command, d.readyWindow);
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();

    TempFolder dir;
    const QColor colour(200, 120, 20);
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_TRUE(writeFile(pictures + QStringLiteral("/desktop.jpg"),
                          solidJpeg(session.screenSize(), colour)));
    ASSERT_TRUE(
        writeFile(dir.filePath(QStringLiteral("Parvela.ini")), settingsFor(pictures, false)));
    const QImage before = session.screenshot();
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(nearColour(before.pixel(before.width() / 2, before.height() / 2), colour, 24))
        << "the desktop already shows the picture's colour: nothing to tell apart";

    ParvelaOnXvfb parvela(session.environment());
    parvela.environment().insert(QStringLiteral("PARVELA_HOME"), dir.path());
    const ProcessResult changed = parvela.run({QStringLiteral("--change")}, 60000);
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();

    EXPECT_TRUE(comesToShow([&] { return session.screenshot(); }, session.screenSize(),
                            probesOf(session.screenSize()), colour))
        << d.what << "\n"
        << changed.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OnX11Desktop,
    ::testing::Values(
        X11Desktop{"Xfce",
                   "XFCE",
                   {QStringLiteral("xfdesktop"), QStringLiteral("--disable-wm-check")},
                   QStringLiteral("\"Desktop\": (\"xfdesktop\"")},
        X11Desktop{
            "LXQt", "LXQt", {QStringLiteral("pcmanfm-qt"), QStringLiteral("--desktop")}, QString()},
        X11Desktop{"LXDE",
                   "LXDE",
                   {QStringLiteral("pcmanfm"), QStringLiteral("--desktop"),
                    QStringLiteral("--profile"), QStringLiteral("LXDE")},
                   QString()}),
    [](const ::testing::TestParamInfo<X11Desktop>& info) { return std::string(info.param.what); });

namespace {

// An X11 desktop whose panel hosts StatusNotifierItems.
struct X11Panel
{
    const char* what;
    X11Desktop desktop;
    QStringList panel;
    // Gives the panel one status tray along the top, as a first start would
    // otherwise ask the user about; false when that failed.
    std::function<bool(const X11DesktopSession&)> prepare;
};

class OnX11Panel : public ::testing::TestWithParam<X11Panel>
{
};

bool prepareXfcePanel(const X11DesktopSession& session)
{
    const QList<QStringList> properties = {
        {"-p", "/panels", "-n", "-a", "-t", "int", "-s", "1"},
        {"-p", "/panels/panel-1/plugin-ids", "-n", "-a", "-t", "int", "-s", "1"},
        {"-p", "/panels/panel-1/position", "-n", "-t", "string", "-s", "p=6;x=0;y=0"},
        {"-p", "/panels/panel-1/size", "-n", "-t", "uint", "-s", "30"},
        {"-p", "/plugins/plugin-1", "-n", "-t", "string", "-s", "systray"},
    };
    return std::all_of(properties.cbegin(), properties.cend(), [&](const QStringList& property) {
        return runProcess(QStringLiteral("xfconf-query"),
                          QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-panel")} +
                              property,
                          session.environment(), 10000)
                   .code == 0;
    });
}

bool prepareLxqtPanel(const X11DesktopSession& session)
{
    const QString config = session.environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    return !config.isEmpty() && QDir().mkpath(config + QStringLiteral("/lxqt")) &&
           writeFile(config + QStringLiteral("/lxqt/panel.conf"),
                     "[General]\n__userfile__=true\n\n[panel1]\nplugins=statusnotifier\n"
                     "position=Top\n\n[statusnotifier]\ntype=statusnotifier\n");
}

// The processes whose command line is swaybg showing a file in `folder`.
QList<qint64> swaybgsShowing(const QString& folder)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!isPid || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> words = cmdline.readAll().split('\0');
        if (words.isEmpty() || !words.first().endsWith("swaybg"))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
            continue;
        for (const QByteArray& word : words) {
            if (word.startsWith(QByteArray(folder.toLocal8Bit() + '/'))) {
                found.append(pid);
                break;
            }
        }
    }
    return found;
}

} // namespace

// The panel is the tray's host: Parvela's icon goes into it, and the click the
// panel passes on opens the window.
TEST_P(OnX11Panel, TrayIconIsHostedByThePanelAndItsActivationOpensTheWindow)
{
    const X11Panel& c = GetParam();
    X11DesktopSession session(QString::fromLatin1(c.desktop.currentDesktop), c.desktop.command,
                              c.desktop.readyWindow);
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();
    ASSERT_TRUE(c.prepare(session));
    ASSERT_TRUE(session.startProgram(c.panel));

    TempFolder dir;
    ASSERT_TRUE(
        writeFile(dir.filePath(QStringLiteral("Parvela.ini")), settingsFor(dir.path(), false)));
    ParvelaOnXvfb parvela(session.environment());
    parvela.environment().insert(QStringLiteral("PARVELA_HOME"), dir.path());
    ASSERT_TRUE(parvela.start({QStringLiteral("--session")}));
    ASSERT_TRUE(parvela.waitForStartUp()) << parvela.log().toStdString();

    EXPECT_TRUE(clickingTheIconOpensAWindow(session.environment(), [&] {
        return session.screenshot();
    })) << parvela.log().toStdString();
    EXPECT_TRUE(parvela.terminate());
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OnX11Panel,
    ::testing::Values(X11Panel{"Xfce",
                               {"Xfce",
                                "XFCE",
                                {QStringLiteral("xfdesktop"), QStringLiteral("--disable-wm-check")},
                                QStringLiteral("\"Desktop\": (\"xfdesktop\"")},
                               {QStringLiteral("xfce4-panel"),
                                QStringLiteral("--disable-wm-check")},
                               prepareXfcePanel},
                      X11Panel{"LXQt",
                               {"LXQt",
                                "LXQt",
                                {QStringLiteral("pcmanfm-qt"), QStringLiteral("--desktop")},
                                QString()},
                               {QStringLiteral("lxqt-panel")},
                               prepareLxqtPanel}),
    [](const ::testing::TestParamInfo<X11Panel>& info) { return std::string(info.param.what); });

// A Wayland session that names no desktop: the compositor's protocols show
// that a swaybg of Parvela's can draw. It stays after Parvela has ended, and
// the next change replaces it rather than adding another.
TEST(OnLayerShellCompositor, OwnSwaybgShowsEachOutputsPartAndStaysAfterParvela)
{
    const QList<WaylandSession::Output> outputs = {
        {QStringLiteral("HEADLESS-1"), {1920, 1080}, {0, 0}},
        {QStringLiteral("HEADLESS-2"), {1280, 720}, {1920, 0}}};
    WaylandSession session(WaylandSession::Compositor::Sway, outputs);
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();

    const QList<QColor> colours = {QColor(220, 30, 30), QColor(30, 60, 220)};
    const QString pictures = session.folder() + QStringLiteral("/pictures");
    const QString home = session.folder() + QStringLiteral("/parvela");
    ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(home));
    ASSERT_TRUE(
        writeFile(pictures + QStringLiteral("/desktop.jpg"), outputsPicture(outputs, colours)));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Parvela.ini"), settingsFor(pictures, true)));
    session.handOver(session.folder());

    QProcessEnvironment environment = session.environment();
    environment.remove(QStringLiteral("SWAYSOCK"));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    const QString copies = home + QStringLiteral("/desktop");
    for (int change = 1; change <= 2; ++change) {
        ParvelaOnXvfb parvela(environment);
        parvela.environment().insert(QStringLiteral("PARVELA_HOME"), home);
        parvela.setLauncher(session.runAs());
        const ProcessResult changed = parvela.run({QStringLiteral("--change")}, 60000);
        ASSERT_EQ(changed.code, 0) << "change " << change << ": " << changed.err.toStdString();
        // Parvela has ended: what shows now is drawn by the swaybg it left.
        for (int i = 0; i < outputs.size(); ++i)
            EXPECT_TRUE(showsColour(session, outputs[i], colours[i])) << "change " << change;
        QList<qint64> ours;
        EXPECT_TRUE(waitUntil([&] { return (ours = swaybgsShowing(copies)).size() == 1; }, 5000))
            << "change " << change << ": " << ours.size() << " swaybg of ours run\n"
            << changed.err.toStdString();
    }
}
