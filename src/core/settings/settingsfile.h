#pragma once
// Loading the settings model from "Parvela.ini" and writing it back.

#include "core/settings/profile.h"

#include <QList>
#include <QString>

class SettingsModel;

// The address written as "Internet"/"homeURL" when the file has none.
QString defaultHomeUrl();

// The keys of folder entry i (1-based). Entries up to 1000 keep the classic
// keys ("Folder0001" / "Folder1001"); later ones get keys of their own, since
// the classic path key of entry 1000 + j is the use key of entry j.
QString folderPathKey(int i);
QString folderUseKey(int i);

// Loads every setting into the model, in the documented order. Writes only
// the default home address, when the file has none (a first start leaves a
// file holding just that).
void iniLEGGI(SettingsModel& model, ProfileFile& file);

// The writes of a save, in order: folders, "Auto", "Mode", "Name",
// "Calendar", "NetArchive". Nothing is removed from the file.
QList<ProfileEntry> iniSALVAentries(const SettingsModel& model);

// Writes them in one atomic rewrite.
bool iniSALVA(const SettingsModel& model, ProfileFile& file, QString* error = nullptr);
