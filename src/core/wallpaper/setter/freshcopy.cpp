// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/freshcopy.h"

#include "core/util/atomicfile.h"
#include "core/util/failure.h"
#include "core/wallpaper/bmpwriter.h"

#include <QDir>
#include <QFileInfo>

FreshCopy::FreshCopy(QString folder, const QString& sourceName) : m_folder(std::move(folder))
{
    const QFileInfo source(sourceName);
    const QString suffix = source.suffix().isEmpty() ? QString() : "." + source.suffix();
    m_names[0] = source.completeBaseName() + "-a" + suffix;
    m_names[1] = source.completeBaseName() + "-b" + suffix;
}

QString FreshCopy::nextPath(QString* error)
{
    m_path.clear();
    m_written = -1;
    QDir dir(m_folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return {};
    }
    const QFileInfo a(dir.filePath(m_names[0]));
    const QFileInfo b(dir.filePath(m_names[1]));
    // Normally only one copy exists and the desktop shows it. Both exist only
    // after an interrupted change; then the older one is the safer to replace.
    int next = 0;
    if (!a.exists())
        next = 0;
    else if (!b.exists())
        next = 1;
    else
        next = a.lastModified() <= b.lastModified() ? 0 : 1;
    m_written = next;
    return QFileInfo(dir.filePath(m_names[next])).absoluteFilePath();
}

bool FreshCopy::write(const QByteArray& bytes, QString* error)
{
    const QString path = nextPath(error);
    if (path.isEmpty() || !writeFileAtomically(path, bytes, error)) {
        m_written = -1;
        return false;
    }
    m_path = path;
    return true;
}

bool FreshCopy::writeBitmap(const QImage& picture, QString* error)
{
    const QString path = nextPath(error);
    Failure failure;
    if (path.isEmpty() || !saveBmp24(picture, path, &failure)) {
        if (error && !path.isEmpty())
            *error = failure.logText();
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
