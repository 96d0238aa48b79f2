// SPDX-License-Identifier: GPL-3.0-or-later

// The main of every test executable. The build picks the application type:
// core tests get a QGuiApplication and widget tests a QApplication, both on the
// offscreen platform; xvfb tests get a QApplication on a private Xvfb of their
// own (with a tray host for xvfb-tray), so they can run in parallel and never
// touch the developer's desktop. Programs the tests start get an environment
// of their own (support/childenvironment.h), never this process's.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <QByteArray>
#include <QDir>
#include <QList>

#ifdef PARVELA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include "support/testfiles.h"
#ifdef PARVELA_TEST_XVFB
#include "support/xvfbsession.h"
#endif

extern char** environ;

namespace {

// The Qt settings of the desktop the tests are run from (scale factors, font
// resolution, platform theme, style) change what the widgets under test draw
// and measure. Only the platform, which the mains below decide, and the
// developer's logging choices stay.
void forgetDesktopQtSettings()
{
    const QList<QByteArray> kept = {"QT_QPA_PLATFORM", "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN",
                                    "QT_FATAL_WARNINGS", "QT_DEBUG_PLUGINS"};
    QList<QByteArray> dropped;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        const QByteArray name = text.left(text.indexOf('='));
        if (name.startsWith("QT_") && !kept.contains(name))
            dropped << name;
    }
    for (const QByteArray& name : dropped)
        qunsetenv(name.constData());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    forgetDesktopQtSettings();
    // A ParvelaApp made inside a test chooses its wallpaper backend from this
    // process's environment, which on a developer's machine names the desktop
    // in use: no backend unless a test picks one.
    qputenv("PARVELA_WALLPAPER_BACKEND", "none");

    // Qt warns in every test when XDG_RUNTIME_DIR is unset, as on CI machines.
    std::unique_ptr<TempFolder> runtimeDir;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        runtimeDir = std::make_unique<TempFolder>();
        qputenv("XDG_RUNTIME_DIR", runtimeDir->path().toLocal8Bit());
    }

#ifdef PARVELA_TEST_XVFB
    // Discovery at build time only lists the names; it must not need a display.
    const bool listing = GTEST_FLAG_GET(list_tests);
    std::unique_ptr<XvfbSession> xvfb;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        xvfb = std::make_unique<XvfbSession>();
        QString error;
        bool ok = xvfb->start(&error);
#ifdef PARVELA_TEST_TRAY
        ok = ok && xvfb->startTrayHost(&error);
#endif
        if (!ok) {
            std::fprintf(stderr, "test main: no private X display: %s\n", qPrintable(error));
            return 1;
        }
        XvfbSession::setPrimary(xvfb.get());
        const QProcessEnvironment env = xvfb->environment();
        for (const char* name : {"DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
            qputenv(name, env.value(name).toLocal8Bit());
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
#else
    // Even a platform the developer chose (wayland, xcb) would put the
    // windows under test on the real desktop.
#ifdef PARVELA_TEST_SCREENS
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" PARVELA_TEST_SCREENS);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#endif

    // A first start inside a test offers the pictures folder that
    // "user-dirs.dirs" names; the developer's own must never be one. Tests
    // that want one give ParvelaApp an environment of their own.
    TempFolder userConfig;
    const QString emptyPictures = userConfig.filePath(QStringLiteral("no-pictures"));
    if (!QDir().mkpath(emptyPictures) ||
        !writeFile(userConfig.filePath(QStringLiteral("user-dirs.dirs")),
                   "XDG_PICTURES_DIR=\"" + emptyPictures.toUtf8() + "\"\n")) {
        std::fprintf(stderr, "test main: cannot write the tests' user-dirs.dirs\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());

    int result = 0;
    {
        // The application goes before the server: Qt ends the process when its
        // X connection breaks.
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
#ifdef PARVELA_TEST_XVFB
    XvfbSession::setPrimary(nullptr);
    xvfb.reset();
#endif
    return result;
}
