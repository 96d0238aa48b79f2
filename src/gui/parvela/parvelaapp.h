// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Parvela's running program: brings the settings, the window, the tray icon
// and the scheduler up in order, routes every command between them, and
// decides when the process really ends.

#include "core/change/localchangesource.h"
#include "core/change/netchangesource.h"
#include "core/change/picturechanger.h"
#include "core/lang/languagefiles.h"
#include "core/library/folderlistmodel.h"
#include "core/library/imagelistbuilder.h"
#include "core/library/imagelistmodel.h"
#include "core/net/netchange.h"
#include "core/packs/netcatalogue.h"
#include "core/packs/netlists.h"
#include "core/settings/settingsmodel.h"
#include "core/shell/changestatekeeper.h"
#include "core/shell/scheduler.h"
#include "core/util/apppaths.h"
#include "core/util/clock.h"
#include "core/wallpaper/wallpaperchanger.h"
#include "gui/common/qttranslation.h"
#include "gui/common/userdialogs.h"
#include "gui/parvela/downloadfailuretexts.h"
#include "gui/parvela/pictureviewer.h"

#include <QLockFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>

#include <memory>
#include <optional>

class About;
class CalendarPickers;
class SettingsWindow;
class TrayIcon;

class ParvelaApp : public QObject
{
    Q_OBJECT
public:
    // Every "now" of the program (next change, status bar, favourite names)
    // comes from `clock`; every message, question, picker
    // and opened folder goes through `dialogs`.
    explicit ParvelaApp(AppPaths paths, const Clock* clock = &SystemClock::instance(),
                        UserDialogs* dialogs = &UserDialogs::system(), QObject* parent = nullptr);
    ~ParvelaApp() override;

    // Folders of the language files installed with the program, searched
    // after appFolder (see installedDataFolders); none unless set before
    // startUp().
    void setInstalledDataFolders(const QStringList& folders) { m_installedFolders = folders; }
    // The environment whose locale chooses a first start's language; the
    // process's own unless set before startUp().
    void setLocaleEnvironment(const QProcessEnvironment& env) { m_localeEnv = env; }
    // The environment whose home and "user-dirs.dirs" name the pictures
    // folder a first start offers; the process's own unless set before
    // startUp().
    void setUserFoldersEnvironment(const QProcessEnvironment& env) { m_userFoldersEnv = env; }
    // No folder list had been saved when the settings were loaded: the
    // window stays up after start-up to show the way.
    bool firstStart() const { return m_firstStart; }

    // The start-up sequence up to showing the window; the rest follows from
    // the event loop. False when another instance runs on the same folder:
    // the user has been told and nothing was written.
    bool startUp();

    // Whether start-up shows the settings window. A Parvela started with the
    // session keeps it hidden when there is a notification area to reach it
    // from; a one-off change from the command line never shows it.
    enum class WindowAtStart
    {
        Show,
        HideIfTray,
        Hide
    };
    void setWindowAtStart(WindowAtStart mode) { m_windowAtStart = mode; }

    // A change of either road, its download included.
    bool isChanging() const { return m_pictureChanger.isChanging(); }
    // Every change: the scheduler's, and a double-click on either list.
    PictureChanger& pictureChanger() { return m_pictureChanger; }

    // Why the last change failed (or what it passed by), in the current
    // language; empty after a change that met no trouble. The window, the
    // tray icon's tip and --status show it.
    QString failureMessage() const;

    // "&Anteprima...": the loader fetches the address and the viewer shows it.
    void openPreview(const QString& address);

    SettingsModel& settings() { return m_settings; }
    ImageListModel& images() { return m_images; }
    ImageListBuilder& imageListBuilder() { return m_builder; }
    NetPackListModel& netPacks() { return m_netPacks; }
    NetImageListModel& netPictures() { return m_netPictures; }
    NetCatalogue& netCatalogue() { return *m_catalogue; }
    NetWallpaperChange& netChange() { return m_netChange; }
    Scheduler& scheduler() { return *m_scheduler; }
    WallpaperChanger& changer() { return m_changer; }
    SettingsWindow* window() const { return m_window.get(); }
    TrayIcon* tray() const { return m_tray.get(); }
    const AppPaths& paths() const { return m_paths; }

    // The font and colour pickers of the calendar dialog (tests script them).
    void setCalendarPickers(CalendarPickers* pickers) { m_calendarPickers = pickers; }
    // CalendarDialog, modal; the stored styles are read again when it closes.
    void customizeCalendar();

    // buildLanguageMenu: the language submenu, from the files found at start-up.
    void buildLanguageMenu();
    const QList<LanguageFile>& languages() const { return m_languageList; }
    const LanguageFiles& languageFiles() const { return m_languages; }
    // applyLanguageFile: applies the named language file to the window, the menus
    // and the messages, and remembers the choice at once. Nothing changes
    // when the file is not found.
    void applyLanguageFile(const QString& fileName);
    // The locale of Qt's translation in use for its own dialogs; empty for none.
    QString qtTranslationLocale() const { return m_qtTranslation.locale(); }

    // The about box, modal over the settings window; shown again if open.
    void showAbout();
    About* aboutBox() const;

    // Sets exitRequested and closes the window, which ends the program. A
    // change under way is finished first.
    void requestExit();
    // The user's "Esci": as requestExit, but a download under way is given up
    // rather than waited for (it may take minutes on a slow server). With
    // unsaved settings it first asks whether to save them: a save that fails,
    // or Cancel, keeps the program running.
    void exitNow();
    // An exit asked for from outside ("parvela --quit"): as exitNow, but with
    // nobody to answer, unsaved settings are dropped and the log says so.
    void exitOnCommand();

    // A run that changes the wallpaper once and ends: change-on-start and
    // change-and-quit for this run only, not a change of the user's to save.
    void changeOnceThenQuit();

    // How long a Parvela started with the session waits for a notification
    // area before it shows its window, and how often it looks.
    static constexpr int TrayWaitMs = 10000;
    static constexpr int TrayPollMs = 250;

Q_SIGNALS:
    // A wallpaper change has ended, well or not.
    void wallpaperChanged(bool ok);
    // Start-up is over: the window is hidden and the scheduler runs (or the
    // program is about to end after change-and-quit).
    void startUpFinished();

private:
    void buildLists();
    // Looks for a notification area every TrayPollMs until one appears (the
    // icon goes in at once) or TrayWaitMs have passed (the window shows).
    void waitForTray();
    void beginListWork();
    void endListWork();
    void finishStartUp();
    void connectWindow();
    void connectTray();
    void connectChanger();
    void connectNet();
    void saveDownload();
    void onSettingChanged(SettingsModel::Field field);
    void showWindow();
    void hideWindow();
    // Status panel 1 shows the next change time, while one is due.
    void showNextChange();
    // The about box, the preview loader and the image viewer: they go
    // before the settings window hides or the program ends.
    void closeSecondaryWindows();
    void toggleWindow();
    void openFavourites();
    // False when the file could not be written; the user has been told.
    bool saveSettings();
    void quitNow();
    // Says in the log that unsaved settings end with the program, once.
    void noteDroppedChanges();
    void setRestingTrayIcon();
    // The transfer's state in status panel 1: a failure ends it with its
    // reason and holds it there (the scheduler's tick does not replace it)
    // until the next change begins.
    void showTransferState(int state, const QString& text);
    void releaseTransferFailure();
    void tellWrongPassword(const QString& packFileName);
    void tellStartUpFailure(const QString& text);
    // The texts of the language start-up will load, read before anything is
    // written: the refusals of a start-up speak it too.
    LanguageTexts startUpTexts() const;
    QString startUpLanguage(const LanguageFiles& files) const;
    // Shows the picture changer's failure wherever the user may look.
    void showFailure();
    // Writes where the local (or net) list's changes left off.
    void rememberPlace(bool net);
    // The scheduler's change: once a picture is on its way, no change is
    // scheduled until the scheduler sets the next one.
    void changeNow();

    // Texts a language file will supply; built-in until then.
    struct Texts
    {
        QString passwordTitle = QStringLiteral("Lista protetta");       // PasswordPromptTitle
        QString passwordText = QStringLiteral("Scrivi la password:");   // PasswordPromptText
        QString wrongPasswordTitle = QStringLiteral("Password errata"); // pswdWRONGmt
        // "%1": the pack's file name.
        QString wrongPasswordText =
            QStringLiteral("La password della lista %1 è sbagliata: la lista resta senza spunta.\n"
                           "Spuntala di nuovo per riprovare."); // pswdWRONGms
        // "%1": why (the file and the system's reason).
        QString settingsNotSaved =
            QStringLiteral("Impostazioni non salvate:\n%1");                  // msgNOTSAVEDset
        QString pictureNotKept = QStringLiteral("Immagine non salvata:\n%1"); // msgNOTSAVEDimg
        QString loaderTitle = QStringLiteral("Parvela loader");               // prvTITLE
        UserDialogs::SaveQuestion unsavedQuestion = {
            QStringLiteral("Impostazioni non salvate"), // exitUNSAVEDmt
            QStringLiteral("Le impostazioni sono cambiate e non sono state salvate. "
                           "Salvarle prima di uscire?"), // exitUNSAVEDms
            QStringLiteral("&Salva"),                    // exitSAVE
            QStringLiteral("&Non salvare"),              // exitDISCARD
            QStringLiteral("Annulla"),                   // exitCANCEL
        };
    };

    AppPaths m_paths;
    Texts m_texts;
    DownloadFailureTexts m_downloadTexts;
    PictureViewer::Texts m_viewerTexts;
    // The failed transfer status panel 1 holds; none while it shows anything else.
    std::optional<DownloadFailure> m_heldFailure;
    // Everything the language files loaded so far gave, the later on top:
    // for the windows made after the choice (the about box).
    LanguageTexts m_languageTexts;
    QtTranslation m_qtTranslation;
    QStringList m_installedFolders;
    QProcessEnvironment m_localeEnv = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment m_userFoldersEnv = QProcessEnvironment::systemEnvironment();
    bool m_firstStart = false;
    LanguageFiles m_languages;
    QList<LanguageFile> m_languageList;
    QPointer<About> m_about;
    const Clock* m_clock;
    UserDialogs* m_dialogs;
    QLockFile m_lock;
    SettingsModel m_settings;
    ImageListModel m_images;
    FolderListModel m_folderModel{&m_settings};
    ImageListBuilder m_builder{&m_settings, &m_images};
    WallpaperChanger m_changer{&m_settings, m_paths, m_clock};
    QNetworkAccessManager m_network;
    NetPackListModel m_netPacks;
    NetImageListModel m_netPictures;
    std::unique_ptr<NetCatalogue> m_catalogue;
    NetWallpaperChange m_netChange{&m_changer, &m_settings, m_paths, m_clock, &m_network};
    LocalChangeSource m_localSource{&m_images, &m_changer};
    NetChangeSource m_netSource{&m_netPictures, &m_netChange};
    PictureChanger m_pictureChanger{&m_settings, &m_localSource, &m_netSource};
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ChangeStateKeeper> m_changeState;
    std::unique_ptr<SettingsWindow> m_window;
    std::unique_ptr<TrayIcon> m_tray;
    CalendarPickers* m_calendarPickers = nullptr;
    // Saved by beginListWork for endListWork.
    int m_listWork = 0;
    bool m_timerWasRunning = false;
    bool m_hasTray = false;
    // Started with the session before any notification area: see waitForTray.
    bool m_waitingForTray = false;
    bool m_exitRequested = false;
    // The user answered the unsaved-settings question, or the log has told
    // of the loss: either way nothing more is said.
    bool m_unsavedSettled = false;
    WindowAtStart m_windowAtStart = WindowAtStart::Show;
};
