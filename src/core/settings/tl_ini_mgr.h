// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Typed access to the settings file at SettingsPath(). Reads never fail: any
// trouble reads as empty, and the typed readers then give their default or 0.

#include "core/settings/profile.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// The settings file every ini* operation works on; set once at start-up.
const QString& SettingsPath();
void setSettingsPath(const QString& path);

QString iniREADstr(QStringView section, QStringView key, const QString& def = {});
qint16 iniREADint(QStringView section, QStringView key, const QString& def = {});
qint32 iniREADlng(QStringView section, QStringView key, const QString& def = {});
float iniREADsng(QStringView section, QStringView key, const QString& def = {});
bool iniREADbool(QStringView section, QStringView key, const QString& def = {});
bool iniWRITE(const QString& section, const QString& key, const QString& value);
// Many entries, one rewrite of the file: the same bytes as one iniWRITE per
// entry in this order.
bool iniWRITEmany(const QList<ProfileEntry>& entries, QString* error = nullptr);
QString iniTRIMnull(const QString& text);

// The conversions behind the typed readers, for values read elsewhere.
// A number is: blanks, optional sign, digits with an optional fraction after
// "." or the system's decimal separator, an optional exponent, blanks.
std::optional<double> profileNumber(QStringView text);
qint16 profileInt(QStringView text); // nearest, halves to even; 0 when not numeric or out of range
qint32 profileLng(QStringView text);
float profileSng(QStringView text);
// The same with the decimal separator of `numbers` in place of the system's.
std::optional<double> profileNumber(QStringView text, const QLocale& numbers);
float profileSng(QStringView text, const QLocale& numbers);
bool profileBool(QStringView text); // false exactly on a leading "F" or "f"
