// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The keys of "Parvela.ini", each declared once: section and name, how the
// value is written, its default and valid range, and the settings model value
// it holds. Loading, saving and the model's defaults and range checks all go
// through this table, so a new key is one line in settingskeys.cpp.

#include "core/settings/settingsmodel.h"

#include <QString>
#include <QStringView>

#include <span>

// How a key's value looks in the file.
enum class SettingKind : quint8
{
    Switch,     // "1" or "0"; reads as on unless empty or "0"
    TrueFalse,  // "True" or "False"; reads as off when empty, "0" or starting with "F"
    Index,      // a number; read from the text's leading number ("12abc" is 12,
                // "abc" is 0, halves to even), the default when empty or out of range
    Choice,     // a number, only as written ("1", not "1.0" or "01"); anything else
                // is the default
    Text,       // the text as it stands; the default when empty
    FolderList, // "Number" = count, then a path key and a use switch per folder
                // (folderPathKey, folderUseKey); folders that are gone are dropped on load
    PackList,   // one line per pack: its file name = "1" + stored password, or "0"
};

// When the file is read or written for a key.
enum class SettingStore : quint8
{
    LoadAndSave,
    LoadOnly,   // read at load; a save leaves it as it is in the file
    SeedOnLoad, // LoadOnly, and a load that finds it empty writes the default there
    SaveOnly,   // written by a save; read back by whoever lists the items
    NotInFile,  // a model value only, back at its default on every load
};

struct SettingKey
{
    QStringView section;
    QStringView name; // empty for a list that makes its own keys, and off the file
    SettingKind kind;
    SettingsModel::Field field;
    int low = 0; // the numbers the model accepts, both included (0 and 1 for switches)
    int high = -1;
    int defaultNumber = 0;
    QStringView defaultText;
    SettingStore store = SettingStore::LoadAndSave;

    constexpr bool holdsNumber() const
    {
        return kind == SettingKind::Switch || kind == SettingKind::TrueFalse ||
               kind == SettingKind::Index || kind == SettingKind::Choice;
    }
    constexpr bool holdsText() const { return kind == SettingKind::Text; }
    constexpr bool accepts(int number) const
    {
        return holdsNumber() && number >= low && number <= high;
    }
    constexpr bool loaded() const
    {
        return store == SettingStore::LoadAndSave || store == SettingStore::LoadOnly ||
               store == SettingStore::SeedOnLoad;
    }
    constexpr bool saved() const
    {
        return store == SettingStore::LoadAndSave || store == SettingStore::SaveOnly;
    }

    // The model number a value read from the file stands for (number kinds).
    int numberFromFile(QStringView value) const;
    // How a model number is written (number kinds).
    QString numberInFile(int number) const;
    // The model text a value read from the file stands for (Text).
    QString textFromFile(const QString& value) const;
};

// Every key, in the order a save writes them (and a load reads them).
std::span<const SettingKey> settingKeys();

// The key that holds a model value; every field has exactly one.
const SettingKey& settingKey(SettingsModel::Field field);

// The address written as "Internet"/"homeURL" when the file has none.
QString defaultHomeUrl();

// The keys of folder entry i (1-based). Entries up to 1000 keep the classic
// keys ("Folder0001" / "Folder1001"); later ones get keys of their own, since
// the classic path key of entry 1000 + j is the use key of entry j.
QString folderPathKey(int i);
QString folderUseKey(int i);

// The Switch rule, which the folders' use keys follow too.
bool switchOn(QStringView value);
QString switchText(bool on);
