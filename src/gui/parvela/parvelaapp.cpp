// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/parvelaapp.h"

#include "core/lang/failuretext.h"
#include "core/logging.h"
#include "core/settings/settingsfile.h"
#include "core/shell/buildconfig.h"
#include "core/shell/screensaver.h"
#include "core/wallpaper/calendarstyles.h"
#include "core/wallpaper/fonts.h"
#include "gui/parvela/about.h"
#include "gui/parvela/calendardialog.h"
#include "gui/parvela/folderlist.h"
#include "gui/parvela/imagelistactions.h"
#include "gui/parvela/netlistactions.h"
#include "gui/parvela/pictureviewer.h"
#include "gui/parvela/previewloader.h"
#include "gui/parvela/settingswindow.h"
#include "gui/parvela/trayicon.h"

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTimer>

ParvelaApp::ParvelaApp(AppPaths paths, const Clock* clock, UserDialogs* dialogs, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_clock(clock), m_dialogs(dialogs),
      m_lock(m_paths.appFolder + QStringLiteral("Parvela.lock"))
{
    m_lock.setStaleLockTime(0); // only a live process holds it; a crashed run's lock is taken over
    // SIGTERM and the end of the session end the event loop without an exit
    // request: the log still says what was lost.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ParvelaApp::noteDroppedChanges);
}

ParvelaApp::~ParvelaApp()
{
    if (m_tray)
        m_tray->removeIcon();
}

namespace {

QString folderUnusableText(const LanguageTexts& texts, const QString& folder, const QString& reason)
{
    QString text = texts.mainText(QStringLiteral("msgFOLDERUNUSABLE"));
    // A text without both places would hide the folder or the reason.
    if (!text.contains(QStringLiteral("%1")) || !text.contains(QStringLiteral("%2")))
        text = QStringLiteral("Impossibile usare la cartella di Parvela:\n%1\n\n%2");
    return text.arg(folder, reason);
}

} // namespace

void ParvelaApp::tellStartUpFailure(const QString& text)
{
    qCWarning(lcShell).noquote() << text;
    m_dialogs->tell(nullptr, QMessageBox::Warning, QStringLiteral("Parvela"), text);
}

QString ParvelaApp::startUpLanguage(const LanguageFiles& files) const
{
    const QString chosen =
        ProfileFile(m_paths.settingsPath).read(u"Language", u"Current").trimmed();
    return chosen.isEmpty() ? firstStartLanguage(m_localeEnv, files.list()) : chosen;
}

LanguageTexts ParvelaApp::startUpTexts() const
{
    QStringList folders{m_paths.appFolder};
    folders.append(m_installedFolders);
    const LanguageFiles files(folders);
    const QString path = files.pathOf(startUpLanguage(files));
    return path.isEmpty() ? LanguageTexts() : readLanguageTexts(path);
}

bool ParvelaApp::startUp()
{
    // One instance per folder. The folder itself is made first so that the
    // lock can live in it; a second instance finds it there already.
    QString folderError;
    if (!m_paths.ensureAppFolder(&folderError)) {
        tellStartUpFailure(folderUnusableText(startUpTexts(), m_paths.appFolder, folderError));
        return false;
    }
    if (!m_lock.tryLock(0)) {
        // Only a lock held by a live Parvela means another one runs; any
        // other failure is the folder's, and the user is told which.
        const LanguageTexts texts = startUpTexts();
        const QString running = texts.mainText(QStringLiteral("msgRUNNING"));
        if (m_lock.error() == QLockFile::LockFailedError)
            tellStartUpFailure(running.isEmpty() ? QStringLiteral("programma già attivo...")
                                                 : running);
        else
            tellStartUpFailure(
                folderUnusableText(texts, m_paths.appFolder,
                                   m_lock.error() == QLockFile::PermissionError
                                       ? QString::fromLocal8Bit(std::strerror(EACCES))
                                       : QStringLiteral("cannot create Parvela.lock")));
        return false;
    }

    // Where the last run's changes left off, before any list is built.
    m_changeState = std::make_unique<ChangeStateKeeper>(
        m_paths.appFolder + QStringLiteral("Parvela.state"), &m_images, &m_netPictures);
    m_changeState->load();
    QString favouritesError;
    if (!m_paths.ensureFavouritesFolder(&favouritesError))
        qCWarning(lcShell).noquote() << favouritesError;

    Scheduler::Actions actions;
    // The change itself takes the local or the net list as the settings say.
    actions.localChange = [this] { changeNow(); };
    actions.netChange = [this] { changeNow(); };
    actions.requestExit = [this] { requestExit(); };
    actions.showStatus = [this](const QString& text) {
        // A failed download stays readable past the 5-second tick.
        if (m_window && !m_heldFailure)
            m_window->setStatusText(text);
    };
    actions.placeIndicator = [this] {
        if (m_window)
            m_window->placeBusyIndicator();
    };
    actions.changeBusy = [this] { return isChanging(); };
    m_scheduler = std::make_unique<Scheduler>(
        &m_settings, m_clock, m_paths.appFolder + QStringLiteral("Parvela.ss"), std::move(actions));

    // Fonts are named by their designed faces ("Tahoma", also as the default
    // of the faces read from the settings): their stand-ins are registered
    // here, on the window's thread, before any font is made or composed with.
    registerFontStandIns();
    // The viewers speak this program's language, built-in until a file is chosen.
    PictureViewer::setTexts(m_viewerTexts);
    m_window = std::make_unique<SettingsWindow>(&m_settings, m_dialogs);
    m_window->setClock(m_clock);
    m_window->attachLocalLists(&m_folderModel, &m_images);
    m_catalogue = std::make_unique<NetCatalogue>(m_paths.appFolder, m_paths.settingsPath,
                                                 &m_netPacks, &m_netPictures, &m_settings);
    m_window->attachNetLists(&m_netPacks, &m_netPictures,
                             [this](int row) { return m_catalogue->previewAddress(row); });
    connect(&m_builder, &ImageListBuilder::started, this, &ParvelaApp::beginListWork);
    connect(&m_builder, &ImageListBuilder::finished, this, &ParvelaApp::endListWork);
    // A ticked folder that cannot be read leaves its pictures out: the user
    // hears why at once rather than at the next change.
    connect(&m_builder, &ImageListBuilder::finished, this, [this] {
        if (m_builder.failure().failed())
            m_pictureChanger.tellFailure(m_builder.failure());
    });
    connectWindow();

    // Calendar styles, then the settings, then the language.
    ProfileFile settingsFile(m_paths.settingsPath);
    m_changer.setCalendarStyles(readCalendarStyles(settingsFile));
    m_firstStart = loadSettingsFile(m_settings, settingsFile, m_userFoldersEnv).firstStart;
    // Loading chose an interval as the user would: that schedules the next change.
    m_scheduler->scheduleNextChange();

    m_window->applyButtonFaceColours();

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_changer.setBackend(chooseWallpaperBackend(environment), describeSession(environment));

    m_tray = std::make_unique<TrayIcon>();
    // At login the panel often starts after the session's programs: a
    // Parvela started with the session waits a while for one before it puts
    // up its window instead.
    m_waitingForTray = m_windowAtStart == WindowAtStart::HideIfTray && !TrayIcon::hostPresent();
    m_tray->holdBack(m_waitingForTray);
    m_hasTray = !m_waitingForTray && TrayIcon::isAvailable();
    connectTray();
    connectChanger();
    connectNet();
    m_tray->setAutoChecked(m_settings.autoEnabled());

    // The language menu, then the chosen language; a first start, which has
    // none chosen, takes the one of the user's locale.
    buildLanguageMenu();
    QString language = m_settings.currentLanguage();
    if (language.isEmpty())
        language = firstStartLanguage(m_localeEnv, m_languageList);
    if (!language.isEmpty())
        applyLanguageFile(language);
    // Put up even without a notification area: Qt docks it once one appears.
    m_tray->setTrayIcon(m_settings.autoEnabled() ? TrayIcon::Automatic : TrayIcon::Manual);
    if (m_hasTray)
        qCDebug(lcShell) << "tray icon up";
    else if (m_waitingForTray)
        qCInfo(lcShell) << "no notification area yet: waiting" << TrayWaitMs / 1000 << "s for one";
    else
        qCWarning(lcShell) << "no notification area: the settings window stays reachable";
    connect(&m_settings, &SettingsModel::changed, this, &ParvelaApp::onSettingChanged);

    m_window->placeAtBottomRight();
    if (m_firstStart)
        m_window->showFolderHint(SettingsWindow::FolderHint::AddFolder);
    if (m_windowAtStart == WindowAtStart::Show ||
        (m_windowAtStart == WindowAtStart::HideIfTray && !m_hasTray && !m_waitingForTray))
        m_window->show();
    if (m_waitingForTray)
        waitForTray();
    // Let the window paint once before the lists are built.
    QTimer::singleShot(0, this, &ParvelaApp::buildLists);
    return true;
}

void ParvelaApp::waitForTray()
{
    auto* poll = new QTimer(this);
    poll->setInterval(TrayPollMs);
    const QDeadlineTimer deadline(TrayWaitMs);
    connect(poll, &QTimer::timeout, this, [this, poll, deadline] {
        const bool found = TrayIcon::hostPresent();
        if (!found && !deadline.hasExpired())
            return;
        poll->deleteLater();
        m_waitingForTray = false;
        // Qt is asked only now, so it uses the host that has appeared.
        m_tray->holdBack(false);
        m_hasTray = found && TrayIcon::isAvailable();
        if (m_hasTray) {
            qCInfo(lcShell) << "notification area found: tray icon up";
            return;
        }
        qCWarning(lcShell) << "no notification area: the settings window stays reachable";
        if (!m_exitRequested)
            m_window->show();
    });
    poll->start();
}

void ParvelaApp::buildLists()
{
    // The pack catalogue first, then the local picture list; start-up goes
    // on once the list is built.
    m_catalogue->reloadPacks();
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&m_builder, &ImageListBuilder::finished, this, [this, once] {
        disconnect(*once);
        QTimer::singleShot(100, this, &ParvelaApp::finishStartUp);
    });
    m_builder.rebuild();
}

void ParvelaApp::beginListWork()
{
    // The change timer rests and the window shows the lists busy until the
    // work is done. A count and a rebuild may overlap: the first to begin
    // saves the state, the last to end restores it.
    if (m_listWork++ > 0)
        return;
    m_timerWasRunning = m_scheduler->isRunning();
    m_scheduler->stop();
    m_window->showListsBusy(true);
}

void ParvelaApp::endListWork()
{
    if (m_listWork == 0 || --m_listWork > 0)
        return;
    if (m_timerWasRunning)
        m_scheduler->start();
    m_window->showListsBusy(false);
}

void ParvelaApp::changeNow()
{
    // An empty list, or a change under way, leaves the scheduled time.
    if (m_pictureChanger.changeNow(m_scheduler->screenSaverRun()))
        m_scheduler->clearNextChangeTime();
}

void ParvelaApp::rememberPlace(bool net)
{
    // The change goes ahead either way; only the next run would start afresh.
    if (!m_changeState)
        return;
    QString error;
    if (!(net ? m_changeState->saveNet(&error) : m_changeState->saveLocal(&error)))
        qCWarning(lcShell).noquote() << "where the changes left off was not kept:" << error;
}

void ParvelaApp::openPreview(const QString& address)
{
    if (address.isEmpty())
        return;
    auto* loader = new PreviewLoader(m_window.get(), m_paths.appFolder, &m_network);
    loader->setFailureTexts(m_downloadTexts);
    loader->setWindowTitle(m_texts.loaderTitle);
    connect(loader, &PreviewLoader::showPicture, m_window.get(), &SettingsWindow::showInViewer);
    loader->show();
    loader->fetchPreview(address);
}

void ParvelaApp::saveDownload()
{
    QString error;
    const QString copy =
        keepDownloadedPicture(m_paths.appFolder, QStringLiteral("_saved"), m_clock->now(), &error);
    if (!error.isEmpty()) {
        // The user pressed the button and would otherwise believe it worked.
        qCWarning(lcNet).noquote() << "download not kept:" << error;
        m_dialogs->tell(m_window.get(), QMessageBox::Warning, QStringLiteral("Parvela"),
                        m_texts.pictureNotKept.arg(error));
    } else if (!copy.isEmpty()) {
        qCInfo(lcNet).noquote() << "download kept as" << copy;
    }
}

void ParvelaApp::connectNet()
{
    useSystemProxy();
    m_catalogue->setPasswordPrompt([this](const QString& fileName) {
        return m_dialogs->askPassword(m_window.get(), m_texts.passwordTitle,
                                      fileName + u'\n' + m_texts.passwordText,
                                      m_window->promptCorner());
    });
    m_catalogue->setWrongPasswordNotice(
        [this](const QString& fileName) { tellWrongPassword(fileName); });
    connect(&m_netPacks, &NetPackListModel::useMarkToggled, this,
            [this] { m_catalogue->rebuildPictureList(); });
    NetListActions* actions = m_window->netActions();
    // A double-click applies at once; the next automatic change keeps its time.
    connect(actions, &NetListActions::applyNetPicture, this, [this](int row) {
        m_pictureChanger.applyRow(m_netSource, row, m_scheduler->screenSaverRun());
    });
    connect(actions, &NetListActions::previewRequested, this,
            [this](const QString& address) { openPreview(address); });
    connect(m_window.get(), &SettingsWindow::saveDownloadRequested, this,
            &ParvelaApp::saveDownload);
    connect(m_window.get(), &SettingsWindow::appFolderRequested, this,
            [this] { m_dialogs->open(m_paths.appFolder); });

    connect(&m_netChange, &NetWallpaperChange::started, this, [this] {
        m_tray->setTrayIcon(TrayIcon::Updating);
        m_window->showDownloadBusy(true);
    });
    connect(&m_netChange, &NetWallpaperChange::downloadEnded, this,
            [this] { m_window->showDownloadBusy(false); });
    connect(&m_netChange, &NetWallpaperChange::stateChanged, this, &ParvelaApp::showTransferState);
    // Whichever road the next change takes, the old failure is past.
    connect(&m_pictureChanger, &PictureChanger::changeStarted, this,
            &ParvelaApp::releaseTransferFailure);
    connect(&m_netChange, &NetWallpaperChange::deferredExitDue, this, &ParvelaApp::requestExit);
}

void ParvelaApp::showTransferState(int state, const QString& text)
{
    if (state != StateError) {
        releaseTransferFailure();
        m_window->setStatusText(text);
        return;
    }
    m_heldFailure = m_netChange.download().lastFailure();
    m_window->setStatusText(m_downloadTexts.errorStateText(*m_heldFailure));
}

void ParvelaApp::releaseTransferFailure()
{
    m_heldFailure.reset();
}

void ParvelaApp::tellWrongPassword(const QString& packFileName)
{
    // Said at once, over the window the password was typed in: the pack the
    // user meant to use stays unticked, and this says why.
    const QString& text = m_texts.wrongPasswordText;
    m_dialogs->tell(m_window.get(), QMessageBox::Warning, m_texts.wrongPasswordTitle,
                    text.contains(QLatin1String("%1")) ? text.arg(packFileName)
                                                       : packFileName + u'\n' + text);
}

void ParvelaApp::setRestingTrayIcon()
{
    m_tray->setTrayIcon(m_settings.autoEnabled() ? TrayIcon::Automatic : TrayIcon::Manual);
}

void ParvelaApp::finishStartUp()
{
    // A first start keeps the window up: a tray icon alone tells a new user
    // nothing. Started with the session, or for a one-off change, it stays
    // out of the way as ever.
    const bool keepWindow = m_firstStart && m_windowAtStart == WindowAtStart::Show;
    if (m_hasTray && !keepWindow)
        m_window->hide();

    if (m_settings.autoEnabled()) {
        if (m_settings.changeOnRun())
            m_scheduler->changeNow();
        m_window->enableIntervalControls(true);
    } else {
        m_window->enableIntervalControls(false);
        if (m_settings.changeOnRun())
            m_scheduler->changeNow();
    }

    if (m_settings.closeOnChange()) {
        m_window->enableIntervalControls(false);
        QTimer::singleShot(1000, this, &ParvelaApp::requestExit);
    } else {
        m_scheduler->start();
    }
    qCDebug(lcShell) << "start-up finished";
    Q_EMIT startUpFinished();
}

void ParvelaApp::connectWindow()
{
    SettingsWindow* w = m_window.get();
    connect(w, &SettingsWindow::changeNowRequested, this, [this] { m_scheduler->changeNow(); });
    // Choosing an interval starts it anew, even when it is the same one.
    connect(w, &SettingsWindow::intervalChosen, this, [this] {
        m_scheduler->scheduleNextChange();
        showNextChange();
    });
    connect(w, &SettingsWindow::saveRequested, this, &ParvelaApp::saveSettings);
    // The maker's page of wallpapers; the settings' "homeURL" is not it.
    connect(w, &SettingsWindow::webPageRequested, this,
            [this] { m_dialogs->open(QStringLiteral(PARVELA_WALLPAPERS_URL)); });
    connect(w, &SettingsWindow::calendarDialogRequested, this, &ParvelaApp::customizeCalendar);
    connect(w, &SettingsWindow::hideRequested, this, &ParvelaApp::hideWindow);
    connect(w, &SettingsWindow::exitClosing, this, &ParvelaApp::quitNow);
    connect(w, &SettingsWindow::trayMenuRequested, this, [this](const QPoint& at) {
        if (m_tray)
            m_tray->popUpMenu(at);
    });

    FolderListController* folders = w->folderList();
    connect(folders, &FolderListController::rebuildRequested, &m_builder,
            &ImageListBuilder::rebuild);
    connect(folders, &FolderListController::countStarted, this, &ParvelaApp::beginListWork);
    connect(folders, &FolderListController::countFinished, this, &ParvelaApp::endListWork);
    // A double-click applies at once; the next automatic change keeps its time.
    connect(w->imageActions(), &ImageListActions::applyPicture, this, [this](int row) {
        m_pictureChanger.applyRow(m_localSource, row, m_scheduler->screenSaverRun());
    });
    w->imageActions()->setChangeBusy([this] { return isChanging(); });
}

void ParvelaApp::connectChanger()
{
    // Before each scheduled change the ticked folders are looked at.
    m_localSource.setFolders(&m_settings);
    // After the change under way has its picture: a rebuild empties the list.
    connect(&m_localSource, &LocalChangeSource::foldersReturned, &m_builder,
            &ImageListBuilder::rebuild, Qt::QueuedConnection);
    connect(&m_changer, &WallpaperChanger::started, this,
            [this] { m_tray->setTrayIcon(TrayIcon::Updating); });
    connect(&m_pictureChanger, &PictureChanger::pictureChosen, this,
            [this](ChangeSource* source, int row) {
                const bool net = source == &m_netSource;
                rememberPlace(net);
                if (!net)
                    m_window->selectPicture(row);
            });
    // Whichever list it came from; an internet change ends after its download
    // and the change that follows.
    connect(&m_pictureChanger, &PictureChanger::changeEnded, this, [this](bool ok) {
        setRestingTrayIcon();
        Q_EMIT wallpaperChanged(ok);
    });
    // Until the next change that goes well; the next one is scheduled as usual.
    connect(&m_pictureChanger, &PictureChanger::failureChanged, this, [this](const Failure& f) {
        if (f.failed())
            qCWarning(lcShell).noquote() << "told the user:" << f.logText();
        showFailure();
    });
    connect(&m_changer, &WallpaperChanger::deferredExitDue, this, &ParvelaApp::requestExit);
    // A favourite is saved silently but for the beep, which also says that
    // there was nothing to save.
    connect(&m_changer, &WallpaperChanger::favouriteSaved, this, [] { QApplication::beep(); });
    connect(m_window.get(), &SettingsWindow::favouriteRequested, &m_changer,
            &WallpaperChanger::saveFavourite);
}

QString ParvelaApp::failureMessage() const
{
    return failureText(m_pictureChanger.failure(), m_languageTexts);
}

void ParvelaApp::showFailure()
{
    const QString text = failureMessage();
    if (m_window)
        m_window->setFailureText(text);
    if (m_tray)
        m_tray->setFailureText(text);
}

void ParvelaApp::connectTray()
{
    TrayIcon* t = m_tray.get();
    connect(t, &TrayIcon::changeNow, this, [this] { m_scheduler->changeNow(); });
    connect(t, &TrayIcon::toggleAuto, this,
            [this] { m_settings.setAutoEnabled(!m_settings.autoEnabled()); });
    connect(t, &TrayIcon::screenSaver, this, [] { startScreenSaver(); });
    connect(t, &TrayIcon::openFavourites, this, &ParvelaApp::openFavourites);
    connect(t, &TrayIcon::saveFavourite, &m_changer, &WallpaperChanger::saveCurrentFavourite);
    connect(t, &TrayIcon::showSettings, this, &ParvelaApp::showWindow);
    connect(t, &TrayIcon::exitRequested, this, &ParvelaApp::exitNow);
    connect(t, &TrayIcon::about, this, &ParvelaApp::showAbout);
    connect(t, &TrayIcon::languageChosen, this, [this](int index) {
        if (index >= 0 && index < m_languageList.size())
            applyLanguageFile(m_languageList.at(index).fileName);
    });
    connect(t, &TrayIcon::leftPressed, this, &ParvelaApp::toggleWindow);
    connect(t, &TrayIcon::doubleClicked, this, &ParvelaApp::showWindow);
}

void ParvelaApp::onSettingChanged(SettingsModel::Field field)
{
    // The internet's failure does not stay on the local page.
    if (field == SettingsModel::Field::FromTheNet && m_heldFailure) {
        releaseTransferFailure();
        m_window->setStatusText(QString());
    }
    // The scheduler has taken up a new interval (or automatic mode) by now.
    if (field == SettingsModel::Field::Minutes)
        showNextChange();
    if (field != SettingsModel::Field::AutoEnabled)
        return;
    const bool on = m_settings.autoEnabled();
    if (!isChanging())
        setRestingTrayIcon();
    m_tray->setAutoChecked(on);
    m_window->enableIntervalControls(on);
    // Switched off, no change is due: the time goes now, as at the next tick.
    if (on)
        showNextChange();
    else if (!isChanging())
        m_window->setStatusText(QString());
}

void ParvelaApp::showWindow()
{
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void ParvelaApp::closeSecondaryWindows()
{
    if (m_about)
        m_about->close();
    m_window->closeViewers();
}

void ParvelaApp::hideWindow()
{
    closeSecondaryWindows();
    // Without a notification area a hidden window could never come back.
    // While waiting for one, Qt is not asked yet (see waitForTray).
    m_hasTray = m_waitingForTray ? TrayIcon::hostPresent() : TrayIcon::isAvailable();
    if (m_hasTray)
        m_window->hide();
    else
        m_window->showMinimized();
}

void ParvelaApp::toggleWindow()
{
    if (m_window->isVisible() && !m_window->isMinimized()) {
        closeSecondaryWindows();
        m_window->hide();
    } else {
        showWindow();
    }
}

void ParvelaApp::openFavourites()
{
    QString error;
    if (!m_paths.ensureFavouritesFolder(&error))
        qCWarning(lcShell).noquote() << error;
    m_dialogs->open(m_paths.favouritesFolder);
}

void ParvelaApp::buildLanguageMenu()
{
    QStringList folders{m_paths.appFolder};
    folders.append(m_installedFolders);
    m_languages = LanguageFiles(folders);
    m_languageList = m_languages.list();
    QStringList captions;
    for (const LanguageFile& file : std::as_const(m_languageList))
        captions.append(file.caption);
    m_tray->setLanguages(captions);
}

void ParvelaApp::applyLanguageFile(const QString& fileName)
{
    ProfileFile settingsFile(m_paths.settingsPath);
    const std::optional<LanguageTexts> texts =
        loadLanguage(fileName, m_languages, m_settings, settingsFile);
    if (!texts)
        return;
    qCDebug(lcShell) << "language" << fileName;
    m_languageTexts.takeOver(*texts);
    showFailure();
    m_window->applyLanguage(*texts);
    m_tray->applyLanguage(*texts);
    if (m_about)
        m_about->applyLanguage(m_languageTexts);
    // Qt's own dialogs follow; a file that names no locale leaves them be.
    m_qtTranslation.use(texts->locale);
    texts->takeMain(m_texts.passwordText, "pswdREQms");
    texts->takeMain(m_texts.passwordTitle, "pswdREQmt");
    texts->takeMain(m_texts.unsavedQuestion.title, "exitUNSAVEDmt");
    texts->takeMain(m_texts.unsavedQuestion.text, "exitUNSAVEDms");
    texts->takeMain(m_texts.unsavedQuestion.save, "exitSAVE");
    texts->takeMain(m_texts.unsavedQuestion.discard, "exitDISCARD");
    texts->takeMain(m_texts.unsavedQuestion.cancel, "exitCANCEL");
    texts->takeMain(m_texts.settingsNotSaved, "msgNOTSAVEDset");
    texts->takeMain(m_texts.pictureNotKept, "msgNOTSAVEDimg");
    texts->takeMain(m_texts.loaderTitle, "prvTITLE");
    // The failures of the internet lists and the viewer.
    texts->takeMain(m_texts.wrongPasswordTitle, "pswdWRONGmt");
    texts->takeMain(m_texts.wrongPasswordText, "pswdWRONGms");
    m_downloadTexts.take(*texts);
    texts->takeMain(m_viewerTexts.cannotShow, "viewFAILEDms");
    texts->takeMain(m_viewerTexts.unreadable, "viewUNREADABLE");
    texts->takeMain(m_viewerTexts.undecodable, "viewUNDECODABLE");
    PictureViewer::setTexts(m_viewerTexts);
    const QString nextUpdate = texts->mainText(QStringLiteral("msgNEXTUPDATEms"));
    if (!nextUpdate.isEmpty()) {
        m_scheduler->setNextUpdateText(nextUpdate);
        showNextChange();
    }
    // A failure on show is said again in the new language.
    if (m_heldFailure)
        m_window->setStatusText(m_downloadTexts.errorStateText(*m_heldFailure));
}

void ParvelaApp::showNextChange()
{
    // The status panel says it at once, not only at the next tick, which
    // would show the old time for up to five seconds meanwhile.
    if (m_settings.autoEnabled() && m_scheduler->nextChangeTime().isValid() && !isChanging() &&
        !m_heldFailure)
        m_window->setStatusText(m_scheduler->statusText());
}

void ParvelaApp::showAbout()
{
    if (!m_about) {
        m_about = new About(m_window.get(), m_dialogs);
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->applyLanguage(m_languageTexts);
    }
    m_about->centreOver(m_window.get());
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

About* ParvelaApp::aboutBox() const
{
    return m_about;
}

void ParvelaApp::customizeCalendar()
{
    // Where the current language file really is: appFolder or installed.
    CalendarDialog dialog(m_changer.calendarStyles(), m_paths.settingsPath,
                          m_languages.pathOf(m_settings.currentLanguage()), m_window.get(),
                          m_calendarPickers);
    dialog.exec();
    // Whichever way it closed: what the file holds is what the wallpaper draws.
    m_changer.setCalendarStyles(readCalendarStyles(ProfileFile(m_paths.settingsPath)));
}

bool ParvelaApp::saveSettings()
{
    ProfileFile file(m_paths.settingsPath);
    QString error;
    if (!saveSettingsFile(m_settings, file, &error)) {
        // The user pressed save and would otherwise believe it worked.
        qCWarning(lcShell) << "settings not saved:" << error;
        m_dialogs->tell(m_window.get(), QMessageBox::Warning, QStringLiteral("Parvela"),
                        m_texts.settingsNotSaved.arg(error));
        return false;
    }
    return true;
}

void ParvelaApp::requestExit()
{
    // A change under way finishes first; its end asks again. A net change
    // covers its download and the change that follows.
    if (m_netChange.isBusy() ? m_netChange.deferExit() : m_changer.deferExit())
        return;
    m_exitRequested = true;
    m_window->setExitRequested(true);
    m_window->close();
    quitNow();
}

void ParvelaApp::exitNow()
{
    if (m_settings.hasUnsavedChanges()) {
        switch (m_dialogs->askToSave(m_window.get(), m_texts.unsavedQuestion)) {
        case UserDialogs::SaveAnswer::Save:
            if (!saveSettings())
                return; // told already; the changes are still there to save
            break;
        case UserDialogs::SaveAnswer::Discard:
            qCInfo(lcShell) << "unsaved settings discarded at the user's word";
            m_unsavedSettled = true;
            break;
        case UserDialogs::SaveAnswer::Cancel:
            return;
        }
    }
    m_netChange.cancelDownload();
    requestExit();
}

void ParvelaApp::exitOnCommand()
{
    // Nobody is asked: the exit itself logs what it drops.
    m_netChange.cancelDownload();
    requestExit();
}

void ParvelaApp::changeOnceThenQuit()
{
    const SettingsModel::ProgramChange forThisRun(&m_settings);
    m_settings.setChangeOnRun(true);
    m_settings.setCloseOnChange(true);
}

void ParvelaApp::noteDroppedChanges()
{
    if (m_unsavedSettled || !m_settings.hasUnsavedChanges())
        return;
    m_unsavedSettled = true;
    // Settings are saved only when the user asks; an exit nobody could be
    // asked about keeps that rule, but not silently.
    qCWarning(lcShell) << "unsaved settings changes dropped: they were never saved";
}

void ParvelaApp::quitNow()
{
    if (!m_exitRequested)
        return;
    noteDroppedChanges();
    m_scheduler->stop();
    closeSecondaryWindows();
    if (m_tray)
        m_tray->removeIcon();
    QCoreApplication::exit(0);
}
