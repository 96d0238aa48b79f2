// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/lang/languagefiles.h"
#include "core/logging.h"
#include "core/shell/autostart.h"
#include "core/shell/commandline.h"
#include "core/shell/control.h"
#include "core/util/apppaths.h"
#include "core/util/datafolders.h"
#include "gui/common/signalquit.h"
#include "gui/parvela/parvelaapp.h"
#include "gui/parvela/remotecontrol.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

#include <cstdio>
#include <optional>

namespace {

void print(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PARVELA_VERSION));
}

// Sends the command to the Parvela running on this user's folder; nothing
// when none runs and the command can be done here instead (--change).
std::optional<int> sendToRunning(int argc, char** argv, control::Command command)
{
    // A client needs no display.
    QCoreApplication app(argc, argv);
    setNames();
    const AppPaths paths = AppPaths::resolve();
    bool notRunning = false;
    const control::Answer answer =
        sendControlCommand(control::socketPath(paths.appFolder), command, &notRunning);
    if (notRunning && command == control::Command::Change)
        return std::nullopt;
    if (notRunning) {
        print(stderr,
              QStringLiteral("parvela: no Parvela is running on %1\n").arg(paths.appFolder));
        return 1;
    }
    if (answer.ok) {
        print(stdout, answer.text + u'\n');
        return 0;
    }
    print(stderr, QStringLiteral("parvela: %1\n").arg(answer.text));
    return 1;
}

int setAutostart(int argc, char** argv, bool on)
{
    QCoreApplication app(argc, argv);
    setNames();
    const QString entry = autostart::entryPath();
    QString error;
    if (!autostart::setEnabled(entry, on, QCoreApplication::applicationFilePath(), &error)) {
        print(stderr, QStringLiteral("parvela: autostart not changed: %1\n").arg(error));
        return 1;
    }
    print(stdout,
          on ? QStringLiteral("autostart on: %1\n").arg(entry) : QStringLiteral("autostart off\n"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParvelaCommandLine commandLine = parseParvelaCommandLine(arguments);

    bool changeOnce = false;
    switch (commandLine.kind) {
    case ParvelaCommandLine::Kind::Error:
        print(stderr, QStringLiteral("parvela: %1\n\n%2").arg(commandLine.error, parvelaUsage()));
        return UsageExitCode;
    case ParvelaCommandLine::Kind::Help:
        print(stdout, parvelaUsage());
        return 0;
    case ParvelaCommandLine::Kind::Version:
        print(stdout, QStringLiteral("parvela %1\n").arg(QStringLiteral(PARVELA_VERSION)));
        return 0;
    case ParvelaCommandLine::Kind::Autostart:
        return setAutostart(argc, argv, commandLine.autostartOn);
    case ParvelaCommandLine::Kind::Control:
        if (const std::optional<int> code = sendToRunning(argc, argv, commandLine.command))
            return *code;
        changeOnce = true; // none runs: this process changes the wallpaper and ends
        break;
    case ParvelaCommandLine::Kind::Run:
        break;
    }

    // The command line is ours alone: Qt gets only the program's name.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    setNames();
    QApplication::setDesktopFileName(QStringLiteral("parvela"));
    addInstalledIconFolder();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("parvela")));
    // The program lives in the notification area: closing the window only
    // hides it, and only an exit request ends the process.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    ParvelaApp parvela(AppPaths::resolve());
    // The language files installed with the program; run from the build
    // tree, those of the sources.
    parvela.setInstalledDataFolders(installedDataFolders(QCoreApplication::applicationDirPath(),
                                                         QStringLiteral(PARVELA_BUILD_DIR),
                                                         QStringLiteral(PARVELA_SOURCE_DATA_DIR)));
    if (changeOnce)
        parvela.setWindowAtStart(ParvelaApp::WindowAtStart::Hide);
    else if (commandLine.session)
        parvela.setWindowAtStart(ParvelaApp::WindowAtStart::HideIfTray);
    bool changed = false;
    QObject::connect(&parvela, &ParvelaApp::wallpaperChanged,
                     [&changed](bool ok) { changed = changed || ok; });
    if (!parvela.startUp())
        return 1;

    std::optional<ControlServer> server;
    if (changeOnce) {
        // Change-on-start and change-and-quit for this run only; nothing is saved.
        parvela.changeOnceThenQuit();
    } else {
        server.emplace(control::socketPath(parvela.paths().appFolder),
                       [&parvela](control::Command c) { return answerControlCommand(parvela, c); });
        QString error;
        if (!server->listen(&error))
            qCWarning(lcShell).noquote() << "no control from the command line:" << error;
    }

    const int code = app.exec();
    if (!changeOnce)
        return code;
    if (!changed) {
        const QString why = parvela.failureMessage();
        print(stderr, why.isEmpty() ? QStringLiteral("parvela: the wallpaper was not changed\n")
                                    : QStringLiteral("parvela: %1\n").arg(why));
        return 1;
    }
    // Changed, past a broken picture or a folder gone: the user hears of it.
    if (const QString notice = parvela.failureMessage(); !notice.isEmpty())
        print(stderr, QStringLiteral("parvela: %1\n").arg(notice));
    print(stdout, QStringLiteral("wallpaper changed\n"));
    return 0;
}
