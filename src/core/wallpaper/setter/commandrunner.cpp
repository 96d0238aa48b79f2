#include "core/wallpaper/setter/commandrunner.h"

#include <QLoggingCategory>
#include <QProcess>

Q_DECLARE_LOGGING_CATEGORY(lcWallpaperSetter)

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
    // The desktop tools explain their failures on stderr; the log shows them.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(m_timeoutMs)) {
        qCInfo(lcWallpaperSetter) << "cannot run" << program << process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(m_timeoutMs)) {
        qCWarning(lcWallpaperSetter) << program << "did not finish in" << m_timeoutMs << "ms";
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.standardOutput = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    if (result.exitCode != 0)
        qCInfo(lcWallpaperSetter) << program << arguments.value(0) << "ended with"
                                  << result.exitCode;
    return result;
}

CommandResult RecordingCommandRunner::run(const QString& program, const QStringList& arguments)
{
    calls.append({program, arguments});
    if (answer)
        return answer(calls.constLast());
    return {true, 0, {}};
}
