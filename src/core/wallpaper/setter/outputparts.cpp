// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/outputparts.h"

#include <QFileInfo>

#include <algorithm>

bool isPlainOutputName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || name == u"." || name == u"..")
        return false;
    static const QString allowed = QStringLiteral("-_.:");
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || allowed.contains(c);
    });
}

QList<QRect> OutputParts::partRects(const QList<MonitorArea>& monitors)
{
    if (monitors.isEmpty())
        return {};
    QPoint origin = monitors.first().geometry.topLeft();
    for (const MonitorArea& m : monitors)
        origin = QPoint(std::min(origin.x(), m.geometry.x()), std::min(origin.y(), m.geometry.y()));
    QList<QRect> rects;
    for (const MonitorArea& m : monitors)
        rects.append(m.geometry.translated(-origin));
    return rects;
}

bool OutputParts::write(const QImage& canvas, const QList<MonitorArea>& monitors,
                        const QStringList& names, const QString& folder, const QString& baseName,
                        QString* error)
{
    discard();
    m_parts.clear();
    const QList<QRect> rects = partRects(monitors);
    m_parts.reserve(size_t(rects.size()));
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QString name = names.value(i);
        const QString tag = isPlainOutputName(name) ? name : QString::number(i + 1);
        m_parts.emplace_back(folder, baseName + u'-' + tag + QStringLiteral(".bmp"));
        // A monitor reaching past the canvas (one added since it was composed)
        // gets black where the canvas ends rather than a part of another size.
        QString why;
        if (!m_parts.back().writeBitmap(canvas.copy(rects[i]), &why)) {
            m_parts.pop_back();
            discard();
            m_parts.clear();
            if (error)
                *error = why;
            return false;
        }
    }
    return true;
}

bool OutputParts::writeBeside(const QString& file, const QString& copyFolder, const QImage& canvas,
                              const QList<MonitorArea>& monitors, QStringList names, QString* error)
{
    if (names.isEmpty()) {
        for (const MonitorArea& m : monitors)
            names.append(m.name);
    }
    const QFileInfo handed(file);
    // "FromNET-a" when a fresh copy was handed: the parts take the base name.
    return write(canvas, monitors, names, copyFolder.isEmpty() ? handed.absolutePath() : copyFolder,
                 handed.completeBaseName().section(u'-', 0, 0), error);
}

void OutputParts::keep()
{
    for (FreshCopy& part : m_parts)
        part.keep();
}

void OutputParts::discard()
{
    for (FreshCopy& part : m_parts)
        part.discard();
}
