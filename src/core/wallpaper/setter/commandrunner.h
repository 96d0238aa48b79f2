// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one way the wallpaper backends start other programs: a program and a list
// of arguments, never a shell line. Tests swap in the recording runner to see
// exactly what a backend would run on a desktop the machine does not have.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct CommandResult
{
    bool started = false; // false: the program is missing or could not be run
    int exitCode = -1;    // -1 after a crash or a time-out
    QByteArray standardOutput;
    // What the program said about its failure; the desktop tools explain
    // themselves there, and the reason handed up quotes it.
    QByteArray standardError;
    // Why it did not run to its own end (missing program, crash, time-out).
    QString problem;

    bool ok() const { return started && exitCode == 0; }
};

// The sentence a failed backend hands up for a command that did not succeed:
// the command line (long arguments shortened), then how it ended and what it
// wrote to stderr.
QString commandFailure(const QString& program, const QStringList& arguments,
                       const CommandResult& result);

class CommandRunner;

// Runs the command through `runner`; false, with commandFailure's sentence in
// `error`, when it did not succeed.
bool runCommand(CommandRunner& runner, const QString& program, const QStringList& arguments,
                QString* error = nullptr);

class CommandRunner
{
public:
    virtual ~CommandRunner() = default;
    // Runs `program` with `arguments` to its end and returns what it reported.
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
};

// Runs the program for real and waits for it, so it belongs on a worker thread.
// A program still running after the time-out is killed and counts as failed.
class ProcessRunner : public CommandRunner
{
public:
    // Without `environment` the child gets this process's environment.
    explicit ProcessRunner(int timeoutMs = 5000,
                           std::optional<QProcessEnvironment> environment = std::nullopt);
    CommandResult run(const QString& program, const QStringList& arguments) override;

private:
    int m_timeoutMs;
    std::optional<QProcessEnvironment> m_environment;
};

// Runs nothing: keeps every call and answers from `answer` (success with no
// output when unset).
class RecordingCommandRunner : public CommandRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        bool operator==(const Call&) const = default;
    };

    CommandResult run(const QString& program, const QStringList& arguments) override;

    QList<Call> calls;
    std::function<CommandResult(const Call&)> answer;
};
