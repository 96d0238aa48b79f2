#include "shell/parvelaapp.h"

#include "library/selection.h"
#include "settings/settingsfile.h"
#include "settings/tl_ini_mgr.h"
#include "shell/screensaver.h"
#include "shell/trayicon.h"
#include "ui/settingswindow.h"
#include "ui/folderlist.h"
#include "ui/statusbar.h"
#include "ui/vekwip.h"
#include "wallpaper/shellopen.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QTreeView>

Q_LOGGING_CATEGORY(lcShell, "parvela.shell", QtWarningMsg)

ParvelaApp::ParvelaApp(AppPaths paths, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)),
      m_lock(m_paths.appFolder + QStringLiteral("Parvela.lock"))
{
    m_lock.setStaleLockTime(0); // only a live process holds it; a crashed run's lock is taken over
}

ParvelaApp::~ParvelaApp()
{
    if (m_tray)
        m_tray->distruggiICONA();
}

bool ParvelaApp::startUp()
{
    // One instance per folder. The folder itself is made first so that the
    // lock can live in it; a second instance finds it there already.
    if (!m_paths.ensureAppFolder() || !m_lock.tryLock(0)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Parvela"),
                        QStringLiteral("programma già attivo..."));
        box.exec();
        return false;
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect virt = screen->virtualGeometry();
        m_desktopWidthTwips = float(virt.width() * 1440.0 / screen->logicalDotsPerInchX());
        m_desktopHeightTwips = float(virt.height() * 1440.0 / screen->logicalDotsPerInchY());
    }

    setSettingsPath(m_paths.settingsPath);
    if (!m_paths.ensureFavouritesFolder())
        qCWarning(lcShell) << "cannot create the favourites folder" << m_paths.favouritesFolder;

    Scheduler::Actions actions;
    actions.localChange = [this] { cambiaDESKTOP(); };
    actions.netChange = [this] {
        if (m_netChange)
            m_netChange();
    };
    actions.requestExit = [this] { requestExit(); };
    actions.showStatus = [this](const QString& text) {
        if (m_window)
            m_window->sBAR->setPanelText(text);
    };
    actions.placeIndicator = [this] {
        if (m_window)
            m_window->sBAR->placeIndicator();
    };
    m_scheduler = std::make_unique<Scheduler>(&m_settings, &m_clock,
                                              m_paths.appFolder + QStringLiteral("Parvela.ss"),
                                              std::move(actions));

    m_window = std::make_unique<icnTRAY>(&m_settings);
    m_window->setLocalListModels(&m_folderModel, &m_images);
    m_window->setFeatureAvailable(icnTRAY::Feature::FolderLists, true);
    m_folderList = new FolderListController(&m_settings, &m_folderModel, m_window->lvwELE, this);
    connect(m_folderList, &FolderListController::rebuildRequested, &m_builder, &ImageListBuilder::rebuild);
    connect(m_folderList, &FolderListController::countStarted, this, &ParvelaApp::beginListWork);
    connect(m_folderList, &FolderListController::countFinished, this, &ParvelaApp::endListWork);
    connect(&m_builder, &ImageListBuilder::started, this, &ParvelaApp::beginListWork);
    connect(&m_builder, &ImageListBuilder::finished, this, &ParvelaApp::endListWork);
    connectWindow();

    // Calendar styles, then the settings, then the language.
    ProfileFile settingsFile(m_paths.settingsPath);
    iniLEGGI(m_settings, settingsFile);
    // Loading chose an interval as the user would: that schedules the next change.
    m_scheduler->trovaNUOVAORA();

    m_window->sistemaCOLORI();

    m_hasTray = TrayIcon::isAvailable();
    m_tray = std::make_unique<TrayIcon>();
    connectTray();
    m_tray->setAutoChecked(m_settings.autoEnabled());
    // Favourites, languages and the about box arrive with their own work.
    for (const char* later : {"M_PREFER", "m_lang", "M_ABO"}) {
        if (QAction* a = m_tray->action(QString::fromLatin1(later)))
            a->setEnabled(false);
    }
    // Put up even without a notification area: Qt docks it once one appears.
    m_tray->setTrayIcon(m_settings.autoEnabled() ? TrayIcon::Automatic : TrayIcon::Manual);
    if (m_hasTray)
        qCDebug(lcShell) << "tray icon up";
    else
        qCWarning(lcShell) << "no notification area: the settings window stays reachable";
    connect(&m_settings, &SettingsModel::changed, this, &ParvelaApp::onSettingChanged);

    m_window->placeAtBottomRight();
    m_window->show();
    // Let the window paint once before the lists are built.
    QTimer::singleShot(0, this, &ParvelaApp::buildLists);
    return true;
}

void ParvelaApp::buildLists()
{
    // The pack catalogue comes here, then the local picture list; start-up
    // goes on once the list is built.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&m_builder, &ImageListBuilder::finished, this, [this, once] {
        disconnect(*once);
        QTimer::singleShot(100, this, &ParvelaApp::finishStartUp);
    });
    m_builder.rebuild();
}

void ParvelaApp::beginListWork()
{
    // The change timer rests, both lists are hidden and the busy indicator
    // runs until the work is done. A count and a rebuild may overlap: the
    // first to begin saves the state, the last to end restores it.
    if (m_listWork++ > 0)
        return;
    m_timerWasRunning = m_scheduler->isRunning();
    m_scheduler->stop();
    m_window->lvwELE->hide();
    m_window->lvwIMGl->hide();
    vekWIP* bar = m_window->sBAR->indicator();
    m_indicatorWasVisible = bar->isVisible();
    bar->show();
    bar->setWipENABLED(true);
}

void ParvelaApp::endListWork()
{
    if (m_listWork == 0 || --m_listWork > 0)
        return;
    vekWIP* bar = m_window->sBAR->indicator();
    bar->setWipENABLED(false);
    bar->setVisible(m_indicatorWasVisible);
    if (m_timerWasRunning)
        m_scheduler->start();
    m_window->lvwIMGl->show();
    m_window->lvwELE->show();
    m_window->fitLocalLists();
}

void ParvelaApp::cambiaDESKTOP()
{
    const int seconds = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    const int k = chooseNextPicture(m_images, m_settings.random(), selectionSeed(seconds));
    if (k == 0)
        return; // an empty list: nothing changes, the scheduled time stays
    const QModelIndex chosen = m_images.index(k - 1, ImageListModel::NameColumn);
    m_window->lvwIMGl->setCurrentIndex(chosen);
    m_window->lvwIMGl->scrollTo(chosen);
    qCDebug(lcShell) << "picture" << k << m_images.path(k - 1);
    if (m_applyPicture)
        m_applyPicture(k);
    m_scheduler->clearNextChangeTime();
}

void ParvelaApp::finishStartUp()
{
    if (m_hasTray)
        m_window->hide();

    if (m_settings.autoEnabled()) {
        if (m_settings.changeOnRun())
            m_scheduler->cambiaADESSO();
        m_window->attivaCONTROLLIauto(true);
    } else {
        m_window->attivaCONTROLLIauto(false);
        if (m_settings.changeOnRun())
            m_scheduler->cambiaADESSO();
    }

    if (m_settings.closeOnChange()) {
        m_window->attivaCONTROLLIauto(false);
        QTimer::singleShot(1000, this, &ParvelaApp::requestExit);
    } else {
        m_scheduler->start();
    }
    qCDebug(lcShell) << "start-up finished";
    Q_EMIT startUpFinished();
}

void ParvelaApp::connectWindow()
{
    icnTRAY* w = m_window.get();
    connect(w, &icnTRAY::changeNowRequested, this, [this] { m_scheduler->cambiaADESSO(); });
    // Choosing an interval starts it anew, even when it is the same one.
    connect(w, &icnTRAY::intervalChosen, this, [this] { m_scheduler->trovaNUOVAORA(); });
    connect(w, &icnTRAY::saveRequested, this, &ParvelaApp::saveSettings);
    connect(w, &icnTRAY::hideRequested, this, &ParvelaApp::hideWindow);
    connect(w, &icnTRAY::exitClosing, this, &ParvelaApp::quitNow);
    connect(w, &icnTRAY::trayMenuRequested, this, [this](const QPoint& at) {
        if (m_tray)
            m_tray->popUpMenu(at);
    });
}

void ParvelaApp::connectTray()
{
    TrayIcon* t = m_tray.get();
    connect(t, &TrayIcon::changeNow, this, [this] { m_scheduler->cambiaADESSO(); });
    connect(t, &TrayIcon::toggleAuto, this,
            [this] { m_settings.setAutoEnabled(!m_settings.autoEnabled()); });
    connect(t, &TrayIcon::screenSaver, this, [] { startScreenSaver(); });
    connect(t, &TrayIcon::openFavourites, this, &ParvelaApp::openFavourites);
    connect(t, &TrayIcon::showSettings, this, &ParvelaApp::showWindow);
    connect(t, &TrayIcon::exitRequested, this, &ParvelaApp::requestExit);
    connect(t, &TrayIcon::leftPressed, this, &ParvelaApp::toggleWindow);
    connect(t, &TrayIcon::doubleClicked, this, &ParvelaApp::showWindow);
}

void ParvelaApp::onSettingChanged(SettingsModel::Field field)
{
    if (field != SettingsModel::Field::AutoEnabled)
        return;
    const bool on = m_settings.autoEnabled();
    m_tray->setTrayIcon(on ? TrayIcon::Automatic : TrayIcon::Manual);
    m_tray->setAutoChecked(on);
    m_window->attivaCONTROLLIauto(on);
}

void ParvelaApp::showWindow()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void ParvelaApp::hideWindow()
{
    // Without a notification area a hidden window could never come back.
    m_hasTray = TrayIcon::isAvailable();
    if (m_hasTray)
        m_window->hide();
    else
        m_window->showMinimized();
}

void ParvelaApp::toggleWindow()
{
    if (m_window->isVisible() && !m_window->isMinimized())
        m_window->hide();
    else
        showWindow();
}

void ParvelaApp::openFavourites()
{
    m_paths.ensureFavouritesFolder();
    shellOPEN(m_paths.favouritesFolder);
}

void ParvelaApp::saveSettings()
{
    ProfileFile file(m_paths.settingsPath);
    QString error;
    if (!iniSALVA(m_settings, file, &error)) {
        // The user pressed save and would otherwise believe it worked.
        qCWarning(lcShell) << "settings not saved:" << error;
        QMessageBox::warning(m_window.get(), QStringLiteral("Parvela"),
                             QStringLiteral("Impostazioni non salvate:\n%1").arg(error));
    }
}

void ParvelaApp::requestExit()
{
    m_exitRequested = true;
    m_window->setExitRequested(true);
    m_window->close();
    quitNow();
}

void ParvelaApp::quitNow()
{
    if (!m_exitRequested)
        return;
    m_scheduler->stop();
    if (m_tray)
        m_tray->distruggiICONA();
    QCoreApplication::exit(0);
}
