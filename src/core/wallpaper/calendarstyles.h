// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The calendar's fonts and colours in section "Calendar" of "Parvela.ini":
// six keys a style ("fntANNOnome" ... "fntMESEHIcolore") and "fntSHADOW",
// 25 in all. Read at start-up and whenever the customisation dialog closes,
// written only when that dialog is confirmed; the general settings save leaves
// them alone.

#include "core/settings/profile.h"
#include "core/wallpaper/calendar.h"

#include <QList>
#include <QLocale>
#include <QString>

// The 25 keys in their order: title, weekdays, days, today (each face, size,
// italic, bold, underline, colour), then the shadow colour.
QStringList calendarStyleKeys();

// The styles the file holds; an empty or missing value takes its default
// ("Tahoma", "8", "False", white, a blue today, a black shadow). Sizes are read
// with the decimal separator of `numbers` (or "."), colours and sizes that are
// not numbers read as 0, and a flag is false only when it begins with "F" or
// "f". Never fails.
CalendarStyles readCalendarStyles(const ProfileFile& file,
                                  const QLocale& numbers = QLocale::system());

// A size as the file keeps it: general number form, no trailing zeros, the
// decimal separator of `numbers` ("8", "8,25").
QString calendarSizeText(float size, const QLocale& numbers = QLocale::system());

// The 25 writes, in the keys' order.
QList<ProfileEntry> calendarStyleEntries(const CalendarStyles& styles,
                                         const QLocale& numbers = QLocale::system());

// Writes them in one atomic rewrite of the file; false with the reason when
// the file could not be written (it is then as it was).
bool saveCalendarStyles(const CalendarStyles& styles, ProfileFile& file, QString* error = nullptr);
