// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The settings Parvela runs on. The settings window shows and edits them;
// the scheduler, the composer and the lists read them. Loaded once from
// "Parvela.ini" at start-up, written back only when the user saves; the model
// knows whether the user has changed anything since, so that nothing is lost
// without a word.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

struct FolderEntry
{
    QString path;
    bool checked = false;
    QString imageCount; // filled by the picture list builder; empty until then
    bool operator==(const FolderEntry&) const = default;
};

struct NetArchiveEntry
{
    QString fileName; // the pack list's file name, as listed
    bool checked = false;
    QByteArray password; // the stored, enciphered password; empty for a plain pack
    bool operator==(const NetArchiveEntry&) const = default;
};

class SettingsModel : public QObject
{
    Q_OBJECT
public:
    // Which value changed, for the views and the logic that follow it.
    enum class Field
    {
        Folders,
        AutoEnabled,
        Minutes,
        Random,
        FromTheNet,
        SaveFromTheNet,
        ChangeOnRun,
        CloseOnChange,
        DesktopMode,
        DualScreen,
        SaveName,
        CaptionPosition,
        CalendarInsert,
        Months,
        NetArchive,
        HomeUrl,
        CurrentLanguage,
    };
    Q_ENUM(Field)

    // Defaults that other code names; their keys in settingskeys.cpp take them
    // from here.
    static constexpr int DefaultMinutesIndex = 9; // 10 minutes
    static constexpr int DefaultMonthsIndex = 1;  // two months
    static constexpr int DefaultDesktopMode = 3;  // zoom
    static constexpr int TypedMinutesFallback = 15;

    // Every value starts at its key's default.
    explicit SettingsModel(QObject* parent = nullptr);

    // Any one-line value by its field, for code that walks the settings keys:
    // switches as 0 or 1, indexes as numbers. A number outside the key's
    // range, or a field of the other sort, is refused and the value stays.
    int number(Field field) const { return m_numbers[qsizetype(field)]; }
    void setNumber(Field field, int value);
    const QString& text(Field field) const { return m_texts[qsizetype(field)]; }
    void setText(Field field, const QString& value);

    // Folder list, in display order.
    const QList<FolderEntry>& folders() const { return m_folders; }
    void setFolders(const QList<FolderEntry>& folders);

    bool autoEnabled() const { return number(Field::AutoEnabled) != 0; }
    void setAutoEnabled(bool on) { setNumber(Field::AutoEnabled, on); }

    // The interval box: the selected item (-1 for none, 0 to 59 for "1" to
    // "60") and the interval in minutes it stands for.
    int minutesIndex() const { return number(Field::Minutes); }
    int changeMinutes() const
    {
        return minutesIndex() >= 0 ? minutesIndex() + 1 : TypedMinutesFallback;
    }
    // Choosing an item; -1 leaves none chosen and the interval falls back to 15.
    void setMinutesIndex(int index) { setNumber(Field::Minutes, index); }
    // Typed text: a whole number from 1 to 60 selects that item; anything else
    // is refused (false) and the previous value stays.
    bool setMinutesText(const QString& text);

    bool random() const { return number(Field::Random) != 0; }
    void setRandom(bool on) { setNumber(Field::Random, on); }
    bool fromTheNet() const { return number(Field::FromTheNet) != 0; }
    void setFromTheNet(bool on) { setNumber(Field::FromTheNet, on); }
    bool saveFromTheNet() const { return number(Field::SaveFromTheNet) != 0; }
    void setSaveFromTheNet(bool on) { setNumber(Field::SaveFromTheNet, on); }
    bool changeOnRun() const { return number(Field::ChangeOnRun) != 0; }
    void setChangeOnRun(bool on) { setNumber(Field::ChangeOnRun, on); }
    bool closeOnChange() const { return number(Field::CloseOnChange) != 0; }
    void setCloseOnChange(bool on) { setNumber(Field::CloseOnChange, on); }

    // layoutIndex: 0 centre, 1 tile, 2 fit, 3 zoom.
    int desktopMode() const { return number(Field::DesktopMode); }
    void setDesktopMode(int mode) { setNumber(Field::DesktopMode, mode); }
    bool dualScreen() const { return number(Field::DualScreen) != 0; }
    void setDualScreen(bool on) { setNumber(Field::DualScreen, on); }

    bool saveName() const { return number(Field::SaveName) != 0; }
    void setSaveName(bool on) { setNumber(Field::SaveName, on); }
    // Corner of the file-name caption, 0 to 3; not stored, 3 at every start.
    int captionPosition() const { return number(Field::CaptionPosition); }
    void setCaptionPosition(int corner) { setNumber(Field::CaptionPosition, corner); }

    bool calendarInsert() const { return number(Field::CalendarInsert) != 0; }
    void setCalendarInsert(bool on) { setNumber(Field::CalendarInsert, on); }
    // Months drawn = index + 1.
    int monthsIndex() const { return number(Field::Months); }
    void setMonthsIndex(int index) { setNumber(Field::Months, index); }

    const QList<NetArchiveEntry>& netArchive() const { return m_netArchive; }
    void setNetArchive(const QList<NetArchiveEntry>& packs);

    const QString& homeUrl() const { return text(Field::HomeUrl); }
    void setHomeUrl(const QString& url) { setText(Field::HomeUrl, url); }
    const QString& currentLanguage() const { return text(Field::CurrentLanguage); }
    void setCurrentLanguage(const QString& fileName) { setText(Field::CurrentLanguage, fileName); }

    // Whether a value a save writes has changed since the last load or save:
    // the folders (added, removed, ticked), the packs' use marks, and the
    // "Auto", "Mode", "Name" and "Calendar" keys. What is written at once by
    // its owner (the language, the home address, the calendar styles, a
    // pack's password), the caption corner, the folders' picture counts and
    // whatever changes under a ProgramChange do not count.
    bool hasUnsavedChanges() const { return m_unsaved; }
    // What the model holds is what the file holds: after a load, and after a
    // save that worked.
    void markSaved() { setUnsaved(false); }

    // While one lives, changes are the program's own, not the user's: a
    // one-off run's switches, or values their owner has just read from or
    // written to the file. The unsaved state stays as it was.
    class ProgramChange
    {
    public:
        explicit ProgramChange(SettingsModel* model) : m_model(model)
        {
            if (m_model)
                ++m_model->m_programChanges;
        }
        ~ProgramChange()
        {
            if (m_model)
                --m_model->m_programChanges;
        }
        ProgramChange(const ProgramChange&) = delete;
        ProgramChange& operator=(const ProgramChange&) = delete;

    private:
        SettingsModel* m_model;
    };

Q_SIGNALS:
    void changed(SettingsModel::Field field);
    void unsavedChangesChanged(bool unsaved);

private:
    void setUnsaved(bool unsaved);

    template <typename T> void assign(T& member, const T& value, Field field);

    // One slot per field; each field uses the one its key's kind calls for.
    QList<int> m_numbers;
    QList<QString> m_texts;
    QList<FolderEntry> m_folders;
    QList<NetArchiveEntry> m_netArchive;
    bool m_unsaved = false;
    int m_programChanges = 0;
};
