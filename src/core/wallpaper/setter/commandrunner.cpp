// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/commandrunner.h"

#include <QProcess>

namespace {

// A desktop script or a long path would drown the rest of the log line.
constexpr qsizetype kShownArgumentChars = 80;

QString shownCommand(const QString& program, const QStringList& arguments)
{
    QStringList words{program};
    for (const QString& argument : arguments) {
        QString word = argument.size() > kShownArgumentChars
                           ? argument.left(kShownArgumentChars) + QStringLiteral("...")
                           : argument;
        word.replace(u'\n', u' ');
        words.append(word);
    }
    return words.join(u' ');
}

} // namespace

QString commandFailure(const QString& program, const QStringList& arguments,
                       const CommandResult& result)
{
    QString text = QStringLiteral("`%1` ").arg(shownCommand(program, arguments));
    if (!result.started)
        text += QStringLiteral("could not be started");
    else if (result.exitCode >= 0)
        text += QStringLiteral("ended with exit status %1").arg(result.exitCode);
    else
        text += QStringLiteral("did not end normally");
    if (!result.problem.isEmpty())
        text += QStringLiteral(" (%1)").arg(result.problem);
    const QString said = QString::fromLocal8Bit(result.standardError).trimmed();
    if (!said.isEmpty())
        text += QStringLiteral(": ") + said;
    return text;
}

bool runCommand(CommandRunner& runner, const QString& program, const QStringList& arguments,
                QString* error)
{
    const CommandResult result = runner.run(program, arguments);
    if (!result.ok() && error)
        *error = commandFailure(program, arguments, result);
    return result.ok();
}

ProcessRunner::ProcessRunner(int timeoutMs, std::optional<QProcessEnvironment> environment)
    : m_timeoutMs(timeoutMs), m_environment(std::move(environment))
{
}

CommandResult ProcessRunner::run(const QString& program, const QStringList& arguments)
{
    CommandResult result;
    QProcess process;
    if (m_environment)
        process.setProcessEnvironment(*m_environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(m_timeoutMs)) {
        result.problem = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(m_timeoutMs)) {
        result.problem = QStringLiteral("killed after %1 ms").arg(m_timeoutMs);
        process.kill();
        process.waitForFinished(1000);
        result.standardError = process.readAllStandardError();
        return result;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else
        result.problem = QStringLiteral("crashed");
    return result;
}

CommandResult RecordingCommandRunner::run(const QString& program, const QStringList& arguments)
{
    calls.append({program, arguments});
    if (answer)
        return answer(calls.constLast());
    return {true, 0, {}, {}, {}};
}
