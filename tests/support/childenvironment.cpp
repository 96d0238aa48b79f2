// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/childenvironment.h"

#include <QDir>
#include <QFile>

QProcessEnvironment childEnvironment(const QString& root)
{
    QProcessEnvironment env;
    const QString path = qEnvironmentVariable("PATH");
    // An empty or unset PATH falls back to a common system list so the child can still find
    // programs.
    env.insert(QStringLiteral("PATH"),
               path.isEmpty() ? QStringLiteral("/usr/local/bin:/usr/bin:/bin") : path);
    // Set by the build for a sanitizer run; a program under test built with the
    // same sanitizer needs the same suppressions.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
    }

    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_STATE_HOME", "state"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    const QDir base(root);
    // Each folder is made under root when missing, and mkpath also succeeds when it exists, so two
    // calls with one root share the same folders.
    for (const auto& f : folders) {
        const QString folder = base.absoluteFilePath(QLatin1String(f.folder));
        QDir().mkpath(folder);
        env.insert(QLatin1String(f.variable), folder);
    }
    // The XDG rules demand mode 0700, and Qt complains about any other.
    QFile::setPermissions(base.absoluteFilePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("PARVELA_WALLPAPER_BACKEND"), QStringLiteral("none"));
    return env;
}

// The old value and whether it was set are taken before any change, since the destructor must tell
// an unset variable from an empty one.
ScopedVariable::ScopedVariable(const char* name, const QByteArray& value)
    : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    // A default-constructed QByteArray is null and unsets; an empty but non-null one sets the
    // variable to an empty string.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedVariable::~ScopedVariable()
{
    if (m_wasSet)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}
