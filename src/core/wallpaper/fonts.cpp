// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QList>

namespace {

// Debian's fonts-wine puts Tahoma where fontconfig does not look.
const char WineTahomaFile[] = "/usr/share/wine/fonts/tahoma.ttf";

struct DesignedFace
{
    QLatin1String face;
    QStringList standIns;
};

QList<DesignedFace> registerTable()
{
    QList<DesignedFace> table = {
        // The settings window's fixed-size frames were laid out for Tahoma's
        // widths, so the stand-ins go by width first: DejaVu Sans Condensed,
        // of the same Verdana-like build, then Liberation Sans and Arimo with
        // Arial's widths, and only then DejaVu Sans, the right shapes but
        // wider. The caption measures whatever it draws with, so any of them
        // serves it. Older Wine packages install their Tahoma where fontconfig
        // sees it, under "Wine Tahoma".
        {TahomaFace,
         {QStringLiteral("Wine Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
          QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
          QStringLiteral("DejaVu Sans")}},
        {TrebuchetFace, {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
    };

    if (!QFontDatabase::families().contains(TahomaFace, Qt::CaseInsensitive) &&
        QFile::exists(QLatin1String(WineTahomaFile))) {
        const int id = QFontDatabase::addApplicationFont(QLatin1String(WineTahomaFile));
        // Named "Tahoma" it answers for the face itself; under any other name
        // it is still the best stand-in.
        const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
        for (auto it = loaded.crbegin(); it != loaded.crend(); ++it) {
            if (it->compare(TahomaFace, Qt::CaseInsensitive) != 0)
                table[0].standIns.prepend(*it);
        }
    }

    // Where none is installed, the desktop's own font rather than whatever
    // fontconfig would match to an unknown name.
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (DesignedFace& d : table) {
        if (!system.isEmpty() && !d.standIns.contains(system, Qt::CaseInsensitive))
            d.standIns.append(system);
        QFont::insertSubstitutions(d.face, d.standIns);
    }
    return table;
}

const QList<DesignedFace>& table()
{
    // A function-local static: registered once even when the first font is
    // made on a worker (the wallpaper is composed off the window's thread).
    static const QList<DesignedFace> registered = registerTable();
    return registered;
}

} // namespace

QStringList fontStandIns(const QString& face)
{
    for (const DesignedFace& d : table()) {
        if (face.compare(d.face, Qt::CaseInsensitive) == 0)
            return d.standIns;
    }
    return {};
}

void registerFontStandIns()
{
    table();
}

QFont designedFont(const QString& face, qreal pointSize)
{
    registerFontStandIns();
    QFont font(face);
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QString resolvedFamily(const QFont& font)
{
    registerFontStandIns();
    return QFontInfo(font).family();
}
