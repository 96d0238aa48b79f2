#include "core/settings/settingsmodel.h"

#include "core/settings/settingskeys.h"

#include <QMetaEnum>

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

template <typename T> void SettingsModel::assign(T& member, const T& value, Field field)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT changed(field);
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
