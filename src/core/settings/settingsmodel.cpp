// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/settingsmodel.h"

#include "core/settings/settingskeys.h"

#include <QMetaEnum>

#include <algorithm>

SettingsModel::SettingsModel(QObject* parent) : QObject(parent)
{
    const qsizetype fieldCount = QMetaEnum::fromType<Field>().keyCount();
    m_numbers.resize(fieldCount);
    m_texts.resize(fieldCount);
    for (const SettingKey& key : settingKeys()) {
        if (key.holdsNumber())
            m_numbers[qsizetype(key.field)] = key.defaultNumber;
        else if (key.holdsText())
            m_texts[qsizetype(key.field)] = key.defaultText.toString();
    }
}

namespace {

// Whether two values of a field would be written alike. Only the folders hold
// something a save leaves out: the picture count the list builder fills in.
template <typename T> bool writtenAlike(const T&, const T&)
{
    return false; // called for values that differ
}

bool writtenAlike(const QList<FolderEntry>& a, const QList<FolderEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FolderEntry& x, const FolderEntry& y) {
                          return x.path == y.path && x.checked == y.checked;
                      });
}

} // namespace

template <typename T> void SettingsModel::assign(T& member, const T& value, Field field)
{
    if (member == value)
        return;
    const bool unsaved =
        m_programChanges == 0 && settingKey(field).saved() && !writtenAlike(member, value);
    member = value;
    Q_EMIT changed(field);
    if (unsaved)
        setUnsaved(true);
}

void SettingsModel::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    Q_EMIT unsavedChangesChanged(unsaved);
}

void SettingsModel::setNumber(Field field, int value)
{
    if (settingKey(field).accepts(value))
        assign(m_numbers[qsizetype(field)], value, field);
}

void SettingsModel::setText(Field field, const QString& value)
{
    if (settingKey(field).holdsText())
        assign(m_texts[qsizetype(field)], value, field);
}

void SettingsModel::setFolders(const QList<FolderEntry>& folders)
{
    assign(m_folders, folders, Field::Folders);
}

bool SettingsModel::setMinutesText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Typed numbers count from 1, so "0" is refused rather than meaning no item.
    if (!ok || n < 1 || !settingKey(Field::Minutes).accepts(n - 1))
        return false;
    setMinutesIndex(n - 1);
    return true;
}

void SettingsModel::setNetArchive(const QList<NetArchiveEntry>& packs)
{
    assign(m_netArchive, packs, Field::NetArchive);
}
