// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/settingsfile.h"

#include "core/settings/netarchive.h"
#include "core/settings/picturesfolder.h"
#include "core/settings/profilenumbers.h"
#include "core/settings/settingsmodel.h"
#include "core/util/fileutil.h"

namespace {

// The count comes from the key's own entry, and the pairs are read from 1 up to it; a count that
// is not a number, is negative or is out of qint16 range reads nothing. Each folder's tick comes
// from switchOn.
QList<FolderEntry> readFolders(const ProfileDocument& doc, const SettingKey& key)
{
    // Folders whose path no longer exists are dropped without a word.
    QList<FolderEntry> folders;
    const int count = profileInt(doc.value(key.section, key.name));
    for (int i = 1; i <= count; ++i) {
        const QString path = doc.value(key.section, folderPathKey(i));
        if (!pathExists(path))
            continue;
        folders.append({path, switchOn(doc.value(key.section, folderUseKey(i))), QString()});
    }
    return folders;
}

// Writes the count before the pairs, numbered from 1 as readFolders reads them; pairs beyond a
// smaller new count stay in the file but lie past the count, so a load ignores them.
void appendFolders(QList<ProfileEntry>& out, const SettingKey& key,
                   const QList<FolderEntry>& folders)
{
    const QString section = key.section.toString();
    out.append({section, key.name.toString(), QString::number(folders.size())});
    for (int i = 1; i <= folders.size(); ++i) {
        out.append({section, folderPathKey(i), folders[i - 1].path});
        out.append({section, folderUseKey(i), switchText(folders[i - 1].checked)});
    }
}

// One entry per pack, keyed by its file name, with no count entry.
void appendPacks(QList<ProfileEntry>& out, const SettingKey& key,
                 const QList<NetArchiveEntry>& packs)
{
    const QString section = key.section.toString();
    for (const NetArchiveEntry& pack : packs) {
        out.append({section, pack.fileName, netArchiveValue(pack.checked, pack.password)});
    }
}

} // namespace

LoadedSettings loadSettingsFile(SettingsModel& model, ProfileFile& file,
                                const QProcessEnvironment& env)
{
    LoadedSettings loaded;
    // One snapshot serves the whole load, so the seeding write below does not change what later
    // keys read.
    const auto doc = file.snapshot();
    for (const SettingKey& key : settingKeys()) {
        // Keys kept out of the file take their default on every load.
        if (key.store == SettingStore::NotInFile) {
            model.setNumber(key.field, key.defaultNumber);
            continue;
        }
        // Keys the load skips keep whatever value the model already holds.
        if (!key.loaded())
            continue;
        switch (key.kind) {
        case SettingKind::FolderList:
            // The section's presence decides, not its count: a saved empty list (count 0) is not a
            // first start.
            if (doc->hasSection(key.section)) {
                model.setFolders(readFolders(*doc, key));
                break;
            }
            // Offered, not chosen: it is what the file would hold had the
            // user saved it, so it is no unsaved change, and a one-off run
            // that never shows the window uses it just the same.
            loaded.firstStart = true;
            if (const QString pictures = userPicturesFolder(env); holdsPictures(pictures)) {
                loaded.offeredFolder = pictures;
                model.setFolders({{pictures, true, QString()}});
            } else {
                model.setFolders({});
            }
            break;
        case SettingKind::PackList:
            break; // read where the packs are listed
        case SettingKind::Text: {
            const QString value = doc->value(key.section, key.name);
            // The write's result is ignored; the model gets the default through textFromFile
            // either way.
            if (value.isEmpty() && key.store == SettingStore::SeedOnLoad)
                file.write(key.section.toString(), key.name.toString(), key.defaultText.toString());
            model.setText(key.field, key.textFromFile(value));
            break;
        }
        case SettingKind::Switch:
        case SettingKind::TrueFalse:
        case SettingKind::Index:
        case SettingKind::Choice:
            model.setNumber(key.field, key.numberFromFile(doc->value(key.section, key.name)));
            break;
        }
    }
    // Called after every set, offered folder list included, so nothing read or offered counts as
    // an unsaved change.
    model.markSaved();
    return loaded;
}

QList<ProfileEntry> settingsFileEntries(const SettingsModel& model)
{
    QList<ProfileEntry> out;
    for (const SettingKey& key : settingKeys()) {
        if (!key.saved())
            continue;
        switch (key.kind) {
        case SettingKind::FolderList:
            appendFolders(out, key, model.folders());
            break;
        case SettingKind::PackList:
            appendPacks(out, key, model.netArchive());
            break;
        case SettingKind::Text:
            // The text is written as the model holds it, empty included; read back, an empty value
            // turns into the key's default text.
            out.append({key.section.toString(), key.name.toString(), model.text(key.field)});
            break;
        case SettingKind::Switch:
        case SettingKind::TrueFalse:
        case SettingKind::Index:
        case SettingKind::Choice:
            out.append({key.section.toString(), key.name.toString(),
                        key.numberInFile(model.number(key.field))});
            break;
        }
    }
    return out;
}

bool saveSettingsFile(SettingsModel& model, ProfileFile& file, QString* error)
{
    if (!file.writeMany(settingsFileEntries(model), error))
        return false;
    model.markSaved();
    return true;
}
