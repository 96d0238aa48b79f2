// SPDX-License-Identifier: GPL-3.0-or-later

// The control socket: where it lives, and what the server does with requests
// a well-behaved client never sends.

#include "core/shell/control.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QByteArray exchange(const QString& path, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    socket.flush();
    QByteArray answer;
    while (socket.waitForReadyRead(5000) || socket.bytesAvailable() > 0) {
        answer += socket.readAll();
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    return answer + socket.readAll();
}

// Runs `request` from another thread while this one serves.
QByteArray ask(const QString& path, const QByteArray& request)
{
    auto future = QtConcurrent::run([=] { return exchange(path, request); });
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 10000));
    return future.result();
}

} // namespace

TEST(ControlSocket, OneNamePerFolderInTheRuntimeFolder)
{
    TempFolder dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString a = dir.filePath(QStringLiteral("a"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QDir().mkpath(a));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
    ASSERT_TRUE(QFile::link(a, dir.filePath(QStringLiteral("link-to-a"))));

    const QString socket = control::socketPath(a, runtime);
    EXPECT_TRUE(socket.startsWith(runtime + QStringLiteral("/parvela-"))) << socket.toStdString();
    EXPECT_TRUE(socket.endsWith(QStringLiteral(".socket")));
    // The same folder by another name, with or without the slash, is the same Parvela.
    EXPECT_EQ(control::socketPath(dir.filePath(QStringLiteral("link-to-a")), runtime), socket);
    EXPECT_EQ(control::socketPath(a + u'/', runtime), socket);
    EXPECT_NE(control::socketPath(dir.filePath(QStringLiteral("b")), runtime), socket);

    // Without a runtime folder the socket lives in the folder itself.
    EXPECT_EQ(control::socketPath(a, QString()),
              QFileInfo(a).canonicalFilePath() + QStringLiteral("/Parvela.socket"));
    EXPECT_EQ(control::socketPath(a, dir.filePath(QStringLiteral("missing"))),
              control::socketPath(a, QString()));
    // A path too long for a local socket is no path at all.
    const QString deep = dir.filePath(QString(120, u'x'));
    ASSERT_TRUE(QDir().mkpath(deep));
    EXPECT_TRUE(control::socketPath(deep, QString()).isEmpty());
}

TEST(ControlServer, AnswersEachCommandOnceAndRefusesTheRest)
{
    TempFolder dir;
    const QString path = control::socketPath(dir.path(), dir.path());
    // A socket file left by a Parvela that died is replaced.
    ASSERT_TRUE(writeFile(path, "stale"));
    QList<control::Command> received;
    ControlServer server(path, [&](control::Command c) {
        received << c;
        return control::Answer{c != control::Command::Quit, QStringLiteral("done\nand more")};
    });
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    const QFileInfo info(path);
    EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(info.ownerId(), ::getuid());

    // One line out per line in, kept on one line.
    EXPECT_EQ(ask(path, "status\n"), "ok done and more\n");
    EXPECT_EQ(ask(path, "quit\n"), "error done and more\n");
    EXPECT_EQ(ask(path, "reboot\n"), "error unknown command\n");
    // A request longer than any command is cut off unanswered.
    EXPECT_EQ(ask(path, QByteArray(ControlServer::MaxRequestLength + 10, 'a')), "");
    EXPECT_EQ(received,
              (QList<control::Command>{control::Command::Status, control::Command::Quit}));

    bool notRunning = true;
    auto answer = QtConcurrent::run(
        [&] { return sendControlCommand(path, control::Command::Show, &notRunning, 5000); });
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }, 10000));
    EXPECT_TRUE(answer.result().ok);
    EXPECT_EQ(answer.result().text, QStringLiteral("done and more"));
    EXPECT_FALSE(notRunning);
}

TEST(ControlClient, NoServerMeansNotRunning)
{
    TempFolder dir;
    const QString path = control::socketPath(dir.path(), dir.path());
    for (bool leftBehind : {false, true}) {
        if (leftBehind) {
            ASSERT_TRUE(writeFile(path, "")); // not a socket
        }
        bool notRunning = false;
        const control::Answer answer =
            sendControlCommand(path, control::Command::Status, &notRunning, 2000);
        EXPECT_FALSE(answer.ok);
        EXPECT_TRUE(notRunning) << answer.text.toStdString();
    }
}

TEST(ControlStatus, DescribesTheRunningProgramOnOneLine)
{
    control::Status s;
    EXPECT_EQ(control::describe(s), QStringLiteral("source: local folders; automatic: off; next "
                                                   "change: none; picture: none yet; "
                                                   "autostart: off"));
    s.fromTheNet = true;
    s.autoEnabled = true;
    s.changeMinutes = 15;
    s.nextChange = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 40));
    s.picture = QStringLiteral("http://example.org/p/1.jpg");
    s.changing = true;
    s.autostart = true;
    EXPECT_EQ(control::describe(s),
              QStringLiteral("source: internet lists; automatic: on, every 15 min; next change: "
                             "09:05; picture: http://example.org/p/1.jpg; a change is under way; "
                             "autostart: on"));
}
