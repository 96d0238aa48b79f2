// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// What a program run to its end left: its exit code and what it wrote.
struct ProcessResult
{
    // -1 when it did not start, crashed, or was killed at the time limit.
    int code = -1;
    QString out;
    QString err;
};

// Runs `program` with `env` to its end, `input` on its standard input (which
// is then closed). A program still running after `timeoutMs` is killed: the
// caller sees -1, never a hung test. Blocks without running the event loop,
// so nothing of the test's own happens meanwhile.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& env, int timeoutMs = 30000,
                         const QByteArray& input = {});

// The last `count` lines of a program's log file, for a failure message;
// empty when there is no such file.
QString logTail(const QString& path, int count = 8);

// Ends a program a test started and lets go of it: asked to end (SIGTERM),
// then killed when it has not ended within three seconds. Nothing happens to
// a null one.
void endProcess(std::unique_ptr<QProcess>& process);
