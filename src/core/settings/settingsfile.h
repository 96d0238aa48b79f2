// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Loading the settings model from "Parvela.ini" and writing it back, key by
// key as settingskeys.h declares them.

#include "core/settings/profile.h"
#include "core/settings/settingskeys.h"

#include <QList>
#include <QString>

class SettingsModel;

// Loads every setting into the model, in the keys' order. Writes only the
// default home address, when the file has none (a first start leaves a file
// holding just that). The model has no unsaved changes afterwards.
void loadSettingsFile(SettingsModel& model, ProfileFile& file);

// The writes of a save, in the keys' order: folders, "Auto", "Mode", "Name",
// "Calendar", "NetArchive". Nothing is removed from the file.
QList<ProfileEntry> settingsFileEntries(const SettingsModel& model);

// Writes them in one atomic rewrite. Once written, the model has no unsaved
// changes; a write that failed leaves them unsaved.
bool saveSettingsFile(SettingsModel& model, ProfileFile& file, QString* error = nullptr);
