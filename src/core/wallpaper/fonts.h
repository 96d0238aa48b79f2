// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The faces the programs were designed with and what stands in for them where
// a machine lacks them: one table, handed to Qt's own font substitution, so
// that QFont("Tahoma") finds the best stand-in wherever a font is made, faces
// read from the user's settings included.

#include <QFont>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// Parvela's face: its window, the wallpaper caption, and the stored default
// of every face the user may choose.
inline constexpr QLatin1String TahomaFace("Tahoma");
// Tessorin's face.
inline constexpr QLatin1String TrebuchetFace("Trebuchet MS");

// The stand-ins Qt tries for a designed face, best first, ending with the
// desktop's own font (Wine's Tahoma, when it had to be loaded under another
// name, leads Tahoma's); empty for any other face.
QStringList fontStandIns(const QString& face);

// Loads Wine's Tahoma when fontconfig does not see a Tahoma, then registers the
// table with QFont::insertSubstitutions. Once per process; later calls do
// nothing. Needs a QGuiApplication. The font functions below call it, so code
// that makes its fonts through them need not.
void registerFontStandIns();

// The designed face at this size. A sans-serif hint steers the last fallback
// should no stand-in be installed either.
QFont designedFont(const QString& face, qreal pointSize);

// The family Qt really draws the font with, after substitution.
QString resolvedFamily(const QFont& font);
