// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/screensaver.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// The commands are tried in this order, and the first one that succeeds ends the search.
QList<QStringList> defaultCommands()
{
    return {
        {QStringLiteral("xdg-screensaver"), QStringLiteral("activate")},
        {QStringLiteral("dbus-send"), QStringLiteral("--session"),
         QStringLiteral("--dest=org.freedesktop.ScreenSaver"), QStringLiteral("--type=method_call"),
         QStringLiteral("/org/freedesktop/ScreenSaver"),
         QStringLiteral("org.freedesktop.ScreenSaver.SetActive"), QStringLiteral("boolean:true")},
    };
}

// The list is taken by value, and the rest of it is captured by both handlers, so each failure
// starts the next command with no state shared between tries; an empty list is logged and ends the
// chain.
void tryFrom(QList<QStringList> commands)
{
    if (commands.isEmpty()) {
        qCInfo(lcShell) << "no screen saver answered";
        return;
    }
    const QStringList command = commands.takeFirst();
    // Parented to the application so the process outlives this call; each handler frees it with
    // deleteLater.
    auto* p = new QProcess(QCoreApplication::instance());
    p->setProgram(command.first());
    p->setArguments(command.mid(1));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, [p, commands](int code, QProcess::ExitStatus st) {
        p->deleteLater();
        if (code != 0 || st != QProcess::NormalExit)
            tryFrom(commands);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, commands](QProcess::ProcessError e) {
        // A process that fails to start never emits finished, so that case moves on here; other
        // errors are left to the finished handler.
        if (e == QProcess::FailedToStart) {
            p->deleteLater();
            tryFrom(commands);
        }
    });
    p->start();
}

} // namespace

void startScreenSaver(const QList<QStringList>& commands)
{
    // An empty list means the defaults, so a caller cannot ask for no commands at all.
    tryFrom(commands.isEmpty() ? defaultCommands() : commands);
}
