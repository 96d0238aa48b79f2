// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/freshcopy.h"

#include "core/util/atomicfile.h"

#include <QDir>
#include <QFileInfo>

FreshCopy::FreshCopy(QString folder, const QString& sourceName) : m_folder(std::move(folder))
{
    const QFileInfo source(sourceName);
    const QString suffix = source.suffix().isEmpty() ? QString() : "." + source.suffix();
    m_names[0] = source.completeBaseName() + "-a" + suffix;
    m_names[1] = source.completeBaseName() + "-b" + suffix;
}

bool FreshCopy::write(const QByteArray& bytes, QString* error)
{
    m_path.clear();
    QDir dir(m_folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return false;
    }
    const QFileInfo a(dir.filePath(m_names[0]));
    const QFileInfo b(dir.filePath(m_names[1]));
    // Normally only one copy exists and the desktop shows it. Both exist only
    // after an interrupted change; then the older one is the safer to replace.
    if (!a.exists())
        m_written = 0;
    else if (!b.exists())
        m_written = 1;
    else
        m_written = a.lastModified() <= b.lastModified() ? 0 : 1;

    const QString path = QFileInfo(dir.filePath(m_names[m_written])).absoluteFilePath();
    if (!writeFileAtomically(path, bytes, error)) {
        m_written = -1;
        return false;
    }
    m_path = path;
    return true;
}

void FreshCopy::keep()
{
    if (m_written >= 0)
        QFile::remove(QDir(m_folder).filePath(m_names[1 - m_written]));
    m_written = -1;
}

void FreshCopy::discard()
{
    if (m_written >= 0)
        QFile::remove(QDir(m_folder).filePath(m_names[m_written]));
    m_written = -1;
}
