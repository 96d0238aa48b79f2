// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Desktops that take one picture per monitor (sway, the layer-shell
// background programs, Plasma's per-screen desktops) would show a canvas
// spanning all monitors whole on each of them. They get each monitor's own
// part of it instead, cut where the monitor lies and at its size in device
// pixels, each written as a bitmap of its own under a fresh name.

#include "core/wallpaper/setter/freshcopy.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

// Whether `name` is a plain monitor name (letters, digits, "-_.:"), one
// that can go into a command or a file name as it stands.
bool isPlainOutputName(const QString& name);

class OutputParts
{
public:
    // Where each monitor's part lies on a canvas whose top-left corner is
    // the monitors' common top-left corner.
    static QList<QRect> partRects(const QList<MonitorArea>& monitors);

    // Writes each monitor's part of `canvas` into `copyFolder`, or beside
    // `file` when that is empty, named after `file` (the bitmap the setter
    // was handed) and the monitor's name in `names` (its index where the name
    // is not plain; `names` empty means the monitors' own). On failure
    // nothing written stays and `error` says why.
    bool writeBeside(const QString& file, const QString& copyFolder, const QImage& canvas,
                     const QList<MonitorArea>& monitors, QStringList names, QString* error);

    qsizetype size() const { return qsizetype(m_parts.size()); }
    QString path(qsizetype index) const { return m_parts[size_t(index)].path(); }

    // The desktop took the parts: the earlier ones are shown no more.
    void keep();
    // The desktop refused them: the earlier parts stay the ones in use.
    void discard();

private:
    bool write(const QImage& canvas, const QList<MonitorArea>& monitors, const QStringList& names,
               const QString& folder, const QString& baseName, QString* error);

    std::vector<FreshCopy> m_parts;
};
