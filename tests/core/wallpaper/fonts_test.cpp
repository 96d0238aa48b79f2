// SPDX-License-Identifier: GPL-3.0-or-later

// The one table of designed faces and stand-ins, as Qt resolves it: a font
// asked for by its designed name is drawn with the best stand-in installed.

#include "core/wallpaper/fonts.h"

#include "core/creator/creatorfont.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

TEST(Fonts, ADesignedFaceIsDrawnWithTheBestInstalledStandIn)
{
    registerFontStandIns();
    const struct
    {
        QString face;
        // What scripts/install-deps installs, in the order the table must try it.
        QStringList ordered;
    } cases[] = {
        // Narrow before wide: the settings window was laid out for Tahoma.
        {TahomaFace,
         {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans"),
          QStringLiteral("DejaVu Sans")}},
        {TrebuchetFace, {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face.toStdString());
        const QStringList standIns = fontStandIns(c.face);
        for (qsizetype i = 1; i < c.ordered.size(); ++i)
            EXPECT_LT(standIns.indexOf(c.ordered[i - 1]), standIns.indexOf(c.ordered[i]))
                << c.ordered[i - 1].toStdString() << " before " << c.ordered[i].toStdString();
        EXPECT_TRUE(standIns.indexOf(c.ordered[0]) >= 0);

        for (const QFont& asked : {QFont(c.face), designedFont(c.face, 9)}) {
            if (installed(c.face)) {
                // A machine with the face itself (Wine's copy included).
                EXPECT_EQ(resolvedFamily(asked).compare(c.face, Qt::CaseInsensitive), 0)
                    << resolvedFamily(asked).toStdString();
                continue;
            }
            QString best;
            for (const QString& standIn : standIns) {
                if (installed(standIn)) {
                    best = standIn;
                    break;
                }
            }
            ASSERT_FALSE(best.isEmpty()) << "no stand-in installed";
            EXPECT_EQ(resolvedFamily(asked), resolvedFamily(QFont(best)))
                << "the best installed stand-in is " << best.toStdString();
        }
    }
    EXPECT_TRUE(fontStandIns(QStringLiteral("Courier New")).isEmpty());
}

TEST(Fonts, TessorinAsksForTrebuchet)
{
    const QFont font = creatorFont();
    EXPECT_EQ(font.family(), TrebuchetFace);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 7.8);
    EXPECT_EQ(resolvedFamily(font), resolvedFamily(QFont(TrebuchetFace)));
    EXPECT_FALSE(QFontInfo(font).fixedPitch());
}
