#pragma once
// The settings Parvela runs on. The settings window shows and edits them;
// the scheduler, the composer and the lists read them. Loaded once from
// "Parvela.ini" at start-up, written back only when the user saves.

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
    QString fileName;   // the pack list's file name, as listed
    bool checked = false;
    QByteArray password; // the stored, enciphered password; empty for a plain pack
    bool operator==(const NetArchiveEntry&) const = default;
};

class SettingsModel : public QObject
{
    Q_OBJECT
public:
    // Which value changed, for the views and the logic that follow it.
    enum class Field {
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

    static constexpr int DefaultMinutesIndex = 9; // 10 minutes
    static constexpr int DefaultMonthsIndex = 1;  // two months
    static constexpr int DefaultDesktopMode = 3;  // zoom
    static constexpr int TypedMinutesFallback = 15;

    explicit SettingsModel(QObject* parent = nullptr);

    // Folder list, in display order.
    const QList<FolderEntry>& folders() const { return m_folders; }
    void setFolders(const QList<FolderEntry>& folders);

    bool autoEnabled() const { return m_autoEnabled; }
    void setAutoEnabled(bool on);

    // The interval box: the selected item (-1 for none, 0 to 59 for "1" to
    // "60") and the interval in minutes it stands for.
    int minutesIndex() const { return m_minutesIndex; }
    int changeMinutes() const { return m_changeMinutes; }
    // Choosing an item; -1 leaves none chosen and the interval falls back to 15.
    void setMinutesIndex(int index);
    // Typed text: a whole number from 1 to 60 selects that item; anything else
    // is refused (false) and the previous value stays.
    bool setMinutesText(const QString& text);

    bool random() const { return m_random; }
    void setRandom(bool on);
    bool fromTheNet() const { return m_fromTheNet; }
    void setFromTheNet(bool on);
    bool saveFromTheNet() const { return m_saveFromTheNet; }
    void setSaveFromTheNet(bool on);
    bool changeOnRun() const { return m_changeOnRun; }
    void setChangeOnRun(bool on);
    bool closeOnChange() const { return m_closeOnChange; }
    void setCloseOnChange(bool on);

    // LayoutIndex: 0 centre, 1 tile, 2 fit, 3 zoom.
    int desktopMode() const { return m_desktopMode; }
    void setDesktopMode(int mode);
    bool dualScreen() const { return m_dualScreen; }
    void setDualScreen(bool on);

    bool saveName() const { return m_saveName; }
    void setSaveName(bool on);
    // Corner of the file-name caption, 0 to 3; not stored, 3 at every start.
    int captionPosition() const { return m_captionPosition; }
    void setCaptionPosition(int corner);

    bool calendarInsert() const { return m_calendarInsert; }
    void setCalendarInsert(bool on);
    // Months drawn = index + 1.
    int monthsIndex() const { return m_monthsIndex; }
    void setMonthsIndex(int index);

    const QList<NetArchiveEntry>& netArchive() const { return m_netArchive; }
    void setNetArchive(const QList<NetArchiveEntry>& packs);

    const QString& homeUrl() const { return m_homeUrl; }
    void setHomeUrl(const QString& url);
    const QString& currentLanguage() const { return m_currentLanguage; }
    void setCurrentLanguage(const QString& fileName);

Q_SIGNALS:
    void changed(SettingsModel::Field field);

private:
    template <typename T>
    void assign(T& member, const T& value, Field field);

    QList<FolderEntry> m_folders;
    bool m_autoEnabled = false;
    int m_minutesIndex = DefaultMinutesIndex;
    int m_changeMinutes = DefaultMinutesIndex + 1;
    bool m_random = false;
    bool m_fromTheNet = false;
    bool m_saveFromTheNet = false;
    bool m_changeOnRun = false;
    bool m_closeOnChange = false;
    int m_desktopMode = DefaultDesktopMode;
    bool m_dualScreen = false;
    bool m_saveName = false;
    int m_captionPosition = 3;
    bool m_calendarInsert = false;
    int m_monthsIndex = DefaultMonthsIndex;
    QList<NetArchiveEntry> m_netArchive;
    QString m_homeUrl;
    QString m_currentLanguage;
};
