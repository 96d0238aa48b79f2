// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What is left of the old typed settings access: the path its readers worked
// on. Nothing reads it any more; the number conversions are in
// core/settings/profilenumbers.h.

#include "core/settings/profile.h"
#include "core/settings/profilenumbers.h"

#include <QString>

inline QString& settingsPathStorage()
{
    static QString path;
    return path;
}
inline const QString& SettingsPath()
{
    return settingsPathStorage();
}
inline void setSettingsPath(const QString& path)
{
    settingsPathStorage() = path;
}
