// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The two contents the writer loop (faultwriter.cpp) alternates between, and
// that the kill tests compare what a kill leaves with.

#include "core/packs/packformat.h"
#include "core/settings/settingsmodel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace faultcontent {

// Settings that differ in every group the save writes; many folders make the
// file a few kilobytes, so a kill often lands while it is being written.
inline void fillSettings(SettingsModel& m, int variant)
{
    QList<FolderEntry> folders;
    for (int i = 0; i < 60; ++i) {
        folders.append({QStringLiteral("/srv/pictures/variant%1/album %2 with a long name")
                            .arg(variant)
                            .arg(i),
                        (i + variant) % 2 == 0, QString()});
    }
    m.setFolders(folders);
    m.setAutoEnabled(variant == 1);
    m.setMinutesIndex(variant == 1 ? 3 : 7);
    m.setRandom(variant == 0);
    m.setDesktopMode(variant == 1 ? 1 : 3);
    m.setCaptionPosition(variant == 1 ? 2 : 4);
    m.setHomeUrl(QStringLiteral("https://example.org/home%1/").arg(variant));
}

// A pack list of a few hundred pictures; the second one protected.
inline PackContent pack(int variant)
{
    PackContent c;
    c.baseAddress = QStringLiteral("https://example.org/packs/001_Variant%1/").arg(variant);
    for (int i = 0; i < 300 + variant * 50; ++i)
        c.images.append({QStringLiteral("picture_%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                         qint64(1000 + i * 37 + variant)});
    if (variant == 1)
        c.password = QStringLiteral("kept safe");
    c.stamp = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0));
    c.locale = QLocale::c();
    return c;
}

} // namespace faultcontent
