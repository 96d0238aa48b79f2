#pragma once
// Parvela's running program: brings the settings, the window, the tray icon
// and the scheduler up in order, routes every command between them, and
// decides when the process really ends.

#include "settings/settingsmodel.h"
#include "shell/apppaths.h"
#include "shell/scheduler.h"

#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

class icnTRAY;
class TrayIcon;

class ParvelaApp : public QObject
{
    Q_OBJECT
public:
    explicit ParvelaApp(AppPaths paths, QObject* parent = nullptr);
    ~ParvelaApp() override;

    // The start-up sequence up to showing the window; the rest follows from
    // the event loop. False when another instance runs on the same folder:
    // the user has been told and nothing was written.
    bool startUp();

    // What a change does, by source; the picture issues plug in here.
    void setChangeActions(std::function<void()> local, std::function<void()> net);

    SettingsModel& settings() { return m_settings; }
    Scheduler& scheduler() { return *m_scheduler; }
    icnTRAY* window() const { return m_window.get(); }
    TrayIcon* tray() const { return m_tray.get(); }
    const AppPaths& paths() const { return m_paths; }

    // Virtual screen size in twips, taken at start-up.
    float desktopWidthTwips() const { return m_desktopWidthTwips; }
    float desktopHeightTwips() const { return m_desktopHeightTwips; }

    // Sets ExitRequested and closes the window, which ends the program.
    void requestExit();

Q_SIGNALS:
    // Start-up is over: the window is hidden and the scheduler runs (or the
    // program is about to end after change-and-quit).
    void startUpFinished();

private:
    void buildLists();
    void finishStartUp();
    void connectWindow();
    void connectTray();
    void onSettingChanged(SettingsModel::Field field);
    void showWindow();
    void hideWindow();
    void toggleWindow();
    void openFavourites();
    void saveSettings();
    void quitNow();

    AppPaths m_paths;
    QLockFile m_lock;
    SettingsModel m_settings;
    SystemClock m_clock;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<icnTRAY> m_window;
    std::unique_ptr<TrayIcon> m_tray;
    std::function<void()> m_localChange;
    std::function<void()> m_netChange;
    bool m_hasTray = false;
    bool m_exitRequested = false;
    float m_desktopWidthTwips = 0;
    float m_desktopHeightTwips = 0;
};
