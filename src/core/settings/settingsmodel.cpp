#include "core/settings/settingsmodel.h"

SettingsModel::SettingsModel(QObject* parent) : QObject(parent) {}

template <typename T>
void SettingsModel::assign(T& member, const T& value, Field field)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT changed(field);
}

void SettingsModel::setFolders(const QList<FolderEntry>& folders)
{
    assign(m_folders, folders, Field::Folders);
}

void SettingsModel::setAutoEnabled(bool on) { assign(m_autoEnabled, on, Field::AutoEnabled); }

void SettingsModel::setMinutesIndex(int index)
{
    if (index < -1 || index > 59)
        return;
    const int minutes = index >= 0 ? index + 1 : TypedMinutesFallback;
    if (index == m_minutesIndex && minutes == m_changeMinutes)
        return;
    m_minutesIndex = index;
    m_changeMinutes = minutes;
    Q_EMIT changed(Field::Minutes);
}

bool SettingsModel::setMinutesText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 60)
        return false;
    setMinutesIndex(n - 1);
    return true;
}

void SettingsModel::setRandom(bool on) { assign(m_random, on, Field::Random); }
void SettingsModel::setFromTheNet(bool on) { assign(m_fromTheNet, on, Field::FromTheNet); }
void SettingsModel::setSaveFromTheNet(bool on) { assign(m_saveFromTheNet, on, Field::SaveFromTheNet); }
void SettingsModel::setChangeOnRun(bool on) { assign(m_changeOnRun, on, Field::ChangeOnRun); }
void SettingsModel::setCloseOnChange(bool on) { assign(m_closeOnChange, on, Field::CloseOnChange); }

void SettingsModel::setDesktopMode(int mode)
{
    if (mode >= 0 && mode <= 3)
        assign(m_desktopMode, mode, Field::DesktopMode);
}

void SettingsModel::setDualScreen(bool on) { assign(m_dualScreen, on, Field::DualScreen); }
void SettingsModel::setSaveName(bool on) { assign(m_saveName, on, Field::SaveName); }

void SettingsModel::setCaptionPosition(int corner)
{
    if (corner >= 0 && corner <= 3)
        assign(m_captionPosition, corner, Field::CaptionPosition);
}

void SettingsModel::setCalendarInsert(bool on) { assign(m_calendarInsert, on, Field::CalendarInsert); }

void SettingsModel::setMonthsIndex(int index)
{
    if (index >= 0 && index <= 11)
        assign(m_monthsIndex, index, Field::Months);
}

void SettingsModel::setNetArchive(const QList<NetArchiveEntry>& packs)
{
    assign(m_netArchive, packs, Field::NetArchive);
}

void SettingsModel::setHomeUrl(const QString& url) { assign(m_homeUrl, url, Field::HomeUrl); }
void SettingsModel::setCurrentLanguage(const QString& fileName)
{
    assign(m_currentLanguage, fileName, Field::CurrentLanguage);
}
