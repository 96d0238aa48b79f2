// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Loading the settings model from "Parvela.ini" and writing it back, key by
// key as settingskeys.h declares them.

#include "core/settings/profile.h"
#include "core/settings/settingskeys.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

class SettingsModel;

// What a load found beyond the settings themselves.
struct LoadedSettings
{
    // The file has no "Folders" section: nobody has saved a folder list yet
    // (the home address and the language are written at every first load,
    // so the file being there says nothing).
    bool firstStart = false;
    // On a first start, the user's pictures folder when it holds pictures:
    // the folder list's default, ticked, until a save writes the list.
    QString offeredFolder;
};

// Loads every setting into the model, in the keys' order. Writes only the
// default home address, when the file has none (a first start leaves a file
// holding just that). With no "Folders" section the folder list is the
// user's pictures folder (picturesfolder.h, from `env`) when it holds
// pictures, else empty. The model has no unsaved changes afterwards.
LoadedSettings
loadSettingsFile(SettingsModel& model, ProfileFile& file,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The writes of a save, in the keys' order: folders, "Auto", "Mode", "Name",
// "Calendar", "NetArchive". Nothing is removed from the file.
QList<ProfileEntry> settingsFileEntries(const SettingsModel& model);

// Writes them in one atomic rewrite. Once written, the model has no unsaved
// changes; a write that failed leaves them unsaved.
bool saveSettingsFile(SettingsModel& model, ProfileFile& file, QString* error = nullptr);
