// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace autostart {
namespace {

// One argument of an Exec key: quoted, with the characters that stay special
// inside quotes escaped, then escaped again as a desktop-entry string value.
QString quotedArgument(const QString& argument)
{
    QString quoted;
    for (QChar c : argument) {
        // Each double quote, backquote, dollar sign and backslash gets a backslash in front,
        // because these keep a special meaning inside the quotes of an Exec argument; for example
        // a$b becomes a\$b.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // The second pass doubles every backslash, including those added above, because the key's
    // value is also read as a string with its own escapes. For example a\b becomes a\\b, then
    // "a\\b" once quoted, then "a\\\\b".
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    // Percent signs are doubled so that the desktop does not read them as field codes.
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

} // namespace

QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/parvela.desktop");
}

bool isEnabled(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        // The line is trimmed so that keys, values and group headers compare whatever spaces
        // surround them.
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.startsWith('[')) {
            // Only keys in the [Desktop Entry] group count; Hidden or X-GNOME-Autostart-enabled in
            // any other group is skipped.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // A file that opens and has neither mark counts as enabled, even when it is empty.
    return true;
}

QByteArray entryText(const QString& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Parvela\n"
           "Comment=Changes the desktop wallpaper from the notification area\n"
           "Exec=" +
           quotedArgument(executable).toUtf8() +
           " --session\n"
           "Icon=parvela\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool setEnabled(const QString& entryPath, bool on, const QString& executable, QString* error)
{
    if (!on) {
        QFile file(entryPath);
        // An entry that is already gone counts as removed.
        if (!file.exists() || file.remove())
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1")
                         .arg(QFileInfo(entryPath).absolutePath());
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any existing entry whole.
    QSaveFile file(entryPath);
    if (file.open(QIODevice::WriteOnly) && file.write(entryText(executable)) >= 0 && file.flush() &&
        file.commit()) // commit() misses a failed last flush
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace autostart
