// SPDX-License-Identifier: GPL-3.0-or-later

// Parvela inside a real KDE Plasma shell on a private X server: the
// wallpaper it sets is what Plasma's desktop shows, and its tray icon is one
// Plasma's StatusNotifierWatcher knows and can activate. Built only when
// asked (its packages are large); when built, a Plasma that does not start
// fails the test: it never skips.

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/wallpapersetter.h"
#include "desktopchecks.h"
#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"
#include "support/x11desktopsession.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Points well inside the screen, clear of Plasma's panel along the bottom.
QList<QPoint> probesOf(QSize size)
{
    return {QPoint(40, 40), QPoint(size.width() - 40, 40),
            QPoint(size.width() / 2, size.height() / 2), QPoint(40, size.height() - 120),
            QPoint(size.width() - 40, size.height() - 120)};
}

X11DesktopSession plasmaSession()
{
    return X11DesktopSession(QStringLiteral("KDE"),
                             {QStringLiteral("plasmashell"), QStringLiteral("--no-respawn")});
}

ProcessResult gdbus(const X11DesktopSession& session, const QStringList& arguments,
                    int timeoutSeconds = 5)
{
    return sessionCall(session.environment(), arguments, timeoutSeconds);
}

// Starts Plasma as a session's start-up leaves it: its desktop drawn and
// answering scripts (it draws before it has loaded everything, and a machine
// busy with other tests can keep it from answering for seconds), and its
// tray's watcher running. The watcher is a module of kded5, which the
// start-up loads; plasmashell alone only asks for it and waits, so the test
// loads it as the start-up does and waits until Plasma's tray has registered
// as the host.
bool startPlasma(X11DesktopSession& session, QString* error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("plasmashell")).isEmpty()) {
        *error = QStringLiteral(
            "plasmashell is not installed (scripts/install-deps --with-plasma brings it)");
        return false;
    }
    if (!session.start(error))
        return false;
    const ProcessResult answered =
        gdbus(session,
              {QStringLiteral("-d"), QStringLiteral("org.kde.plasmashell"), QStringLiteral("-o"),
               QStringLiteral("/PlasmaShell"), QStringLiteral("-m"),
               QStringLiteral("org.kde.PlasmaShell.evaluateScript"), QStringLiteral("")},
              30);
    if (answered.code != 0) {
        *error = QStringLiteral("Plasma does not answer scripts: ") + answered.err;
        return false;
    }
    const ProcessResult loaded =
        gdbus(session,
              {QStringLiteral("-d"), QStringLiteral("org.kde.kded5"), QStringLiteral("-o"),
               QStringLiteral("/kded"), QStringLiteral("-m"),
               QStringLiteral("org.kde.kded5.loadModule"), QStringLiteral("statusnotifierwatcher")},
              30);
    if (loaded.code != 0 || !loaded.out.contains(u"true")) {
        *error = QStringLiteral("kded5 did not load the StatusNotifierWatcher: ") + loaded.err;
        return false;
    }
    if (!waitUntil(
            [&] {
                return watcherProperty(session.environment(),
                                       QStringLiteral("IsStatusNotifierHostRegistered"))
                    .contains(u"true");
            },
            15000)) {
        *error = QStringLiteral("Plasma's tray did not register as the StatusNotifierHost");
        return false;
    }
    return true;
}

} // namespace

TEST(Plasma, ChangeShowsThePicture)
{
    X11DesktopSession session = plasmaSession();
    QString error;
    ASSERT_TRUE(startPlasma(session, &error)) << error.toStdString();

    TempFolder dir;
    const QColor colour(200, 120, 20);
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    ASSERT_TRUE(writeFile(pictures + QStringLiteral("/desktop.jpg"),
                          solidJpeg(session.screenSize(), colour)));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Parvela.ini")), settingsFor(pictures)));

    ParvelaOnXvfb parvela(session.environment());
    parvela.environment().insert(QStringLiteral("PARVELA_HOME"), dir.path());
    const ProcessResult changed = parvela.run({QStringLiteral("--change")}, 60000);
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();

    EXPECT_TRUE(comesToShow([&] { return session.screenshot(); }, session.screenSize(),
                            probesOf(session.screenSize()), colour))
        << changed.err.toStdString();
}

TEST(Plasma, TrayIconIsRegisteredAndItsActivationOpensTheWindow)
{
    X11DesktopSession session = plasmaSession();
    QString error;
    ASSERT_TRUE(startPlasma(session, &error)) << error.toStdString();
    TempFolder dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Parvela.ini")), settingsFor(dir.path())));

    ParvelaOnXvfb parvela(session.environment());
    parvela.environment().insert(QStringLiteral("PARVELA_HOME"), dir.path());
    ASSERT_TRUE(parvela.start({QStringLiteral("--session")}));
    ASSERT_TRUE(parvela.waitForStartUp()) << parvela.log().toStdString();

    // What Plasma's tray sends when the icon is clicked.
    EXPECT_TRUE(clickingTheIconOpensAWindow(session.environment(), [&] {
        return session.screenshot();
    })) << parvela.log().toStdString();
    EXPECT_TRUE(parvela.terminate());
}

class PlasmaScaled : public ::testing::TestWithParam<int>
{
};

TEST_P(PlasmaScaled, ItsScreenTakesItsOwnPartOfAPictureAcrossTheScreens)
{
    // Xvfb gives Plasma one screen (it has no second RandR monitor to offer,
    // and its Xinerama heads all lie at the origin), so the picture spans that
    // screen and a monitor to its right that Plasma does not have. The
    // screen's desktop must show its own part filling it, not the whole
    // picture squeezed in; also when Plasma is scaled and measures its screen
    // in its own larger pixels while the parts are cut in the screen's.
    X11DesktopSession session = plasmaSession();
    session.setDesktopVariable(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam()));
    QString error;
    ASSERT_TRUE(startPlasma(session, &error)) << error.toStdString();

    const QSize screen = session.screenSize();
    const QColor own(200, 120, 20);
    const QColor other(30, 60, 220);
    QImage canvas(screen.width() + 400, screen.height(), QImage::Format_RGB32);
    canvas.fill(other);
    QPainter(&canvas).fillRect(QRect(QPoint(0, 0), screen), own);
    TempFolder dir;
    const QString file = dir.filePath(QStringLiteral("FromNET.bmp"));
    ASSERT_TRUE(canvas.save(file, "BMP"));

    WallpaperSetterOptions options;
    options.copyFolder = dir.filePath(QStringLiteral("desktop"));
    options.monitors = {{QStringLiteral("LEFT"), QRect(QPoint(0, 0), screen)},
                        {QStringLiteral("RIGHT"), QRect(screen.width(), 0, 400, screen.height())}};
    auto setter =
        makeWallpaperSetter(WallpaperBackend::Kde, options,
                            std::make_shared<ProcessRunner>(10000, session.environment()));
    ASSERT_TRUE(setter->setDesktopWallpaper(file, canvas, 2, true, &error)) << error.toStdString();

    QImage shot;
    const bool shown = waitUntil(
        [&] {
            shot = session.screenshot();
            if (shot.size() != screen)
                return false;
            for (const QPoint& at : probesOf(shot.size())) {
                if (!nearColour(shot.pixel(at), own, 24))
                    return false;
            }
            return true;
        },
        20000);
    EXPECT_TRUE(shown)
        << "the right edge shows "
        << (shot.isNull()
                ? std::string("nothing")
                : QColor(shot.pixel(shot.width() - 40, shot.height() / 2)).name().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Plasma, PlasmaScaled, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Scale" + std::to_string(info.param);
                         });
