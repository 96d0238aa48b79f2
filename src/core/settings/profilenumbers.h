// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Numbers and flags as the profile files write them. The conversions never
// fail: a text that is not a number reads as 0 (or no value).

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// A number is: blanks, optional sign, digits with an optional fraction after
// "." or the system's decimal separator, an optional exponent, blanks.
std::optional<double> profileNumber(QStringView text);
qint16 profileInt(QStringView text); // nearest, halves to even; 0 when not numeric or out of range
qint32 profileInt32(QStringView text);
float profileFloat(QStringView text);
// The same with the decimal separator of `numbers` in place of the system's.
std::optional<double> profileNumber(QStringView text, const QLocale& numbers);
float profileFloat(QStringView text, const QLocale& numbers);
bool profileBool(QStringView text); // false exactly on a leading "F" or "f"
