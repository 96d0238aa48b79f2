// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/wlpcreate.h"

#include "core/logging.h"

#include "core/creator/creatorfont.h"
#include "core/creator/packmaker.h"
#include "core/creator/tessorinsave.h"
#include "core/packs/packformat.h"
#include "core/util/apppaths.h"
#include "core/util/clock.h"
#include "core/util/fileutil.h"
#include "gui/tessorin/dirrename.h"
#include "gui/tessorin/qzbrowsedisk2.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

namespace {

// Used as the window title and as the title of the window's messages.
const QString ProgramName = QStringLiteral("Tessorin");

// Used only when the constructor is given no folder: AppPaths::resolve is given the TESSORIN_HOME
// variable, the app name and the "Tessorin.save" marker. A folder that cannot be created is only
// logged, and its path is returned anyway, so later writes there report their own errors.
QString resolveCreatorFolder()
{
    const AppPaths paths =
        AppPaths::resolve(QStringLiteral("TESSORIN_HOME"), {}, QStringLiteral("tessorin"),
                          QStringLiteral("Tessorin.save"));
    QString error;
    if (!paths.ensureAppFolder(&error))
        qCWarning(lcCreator) << "cannot create" << paths.appFolder << error;
    return paths.appFolder;
}

// The names of the pictures that could not be read, for the closing message.
QString unreadableNote(const SheetResult& result)
{
    // With nothing unreadable the note is empty, so callers can append it unconditionally.
    if (result.unreadable.isEmpty())
        return {};
    QStringList names;
    for (const QString& path : result.unreadable)
        names.append(QFileInfo(path).fileName());
    // Caps the list at ten names: with 13 unreadable files, ten names are shown, followed by "… (3
    // more)".
    const int shown = 10;
    QString list = QStringList(names.mid(0, shown)).join(QStringLiteral("\n    "));
    if (names.size() > shown)
        list += QStringLiteral("\n    … (%1 more)").arg(names.size() - shown);
    return QStringLiteral("\n\nNot pictures, left grey on the sheet:\n    ") + list;
}

} // namespace

// The creator folder is made absolute, or resolved when empty, and passed through withSlash so
// that plain concatenations such as m_creatorFolder + "Tessorin.save" or + testName + ".txt" form
// paths inside it.
wlpCREATE::wlpCREATE(const QString& creatorFolder, UserDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_creatorFolder(withSlash(creatorFolder.isEmpty() ? resolveCreatorFolder()
                                                        : QDir(creatorFolder).absolutePath())),
      m_savePath(m_creatorFolder + QStringLiteral("Tessorin.save")), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("wlpCREATE"));
    setWindowTitle(ProgramName);
    setFont(creatorFont());
    // Must run before the combo box, browser and edits are touched below.
    buildControls();

    // Until a folder is chosen the list holds the working folder, every file.
    m_filFolder = QDir::currentPath();
    m_filPattern = QStringLiteral("*.*");
    // Until a folder is clicked, the make and test buttons already have the working folder's
    // pictures to work on.
    m_fil = packPictures(listFolderFiles(m_filFolder, m_filPattern));

    // The index change emits currentTextChanged, which hands "*.jpg" to the browser; m_fil keeps
    // its "*.*" listing until the next refresh.
    m_cmbEXT->setCurrentIndex(1); // "*.jpg", passed on to the browser
    // Filling the site and prefix edits fires proposeAgain, which changes nothing while no folder
    // has been proposed yet.
    readSAVE();

    // A signal ends the program without closing the window: the remembered
    // fields are written all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &wlpCREATE::saveSettings);
}

wlpCREATE::~wlpCREATE()
{
    // A sheet still being drawn is cancelled and waited for, so the worker has ended before the
    // window and its child watcher are destroyed.
    if (m_sheetWatcher) {
        m_sheetWatcher->cancel();
        m_sheetWatcher->waitForFinished();
    }
}

void wlpCREATE::buildControls()
{
    // These helpers give each widget an object name. Buttons are also collected in m_buttons, so
    // setBusy can switch them all at once.
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        m_buttons.append(b);
        return b;
    };

    // Top: pattern and the chosen folder's counters.
    m_cmbEXT = new QComboBox(this);
    m_cmbEXT->setObjectName(QStringLiteral("cmbEXT"));
    // The pattern can be typed freely; with NoInsert, typed patterns are not added as new items,
    // but they still reach the browser through currentTextChanged.
    m_cmbEXT->setEditable(true);
    m_cmbEXT->addItems({"*.*", "*.jpg", "*.bmp", "*.gif", "*.ico", "*.doc"});
    m_cmbEXT->setInsertPolicy(QComboBox::NoInsert);
    m_lblFILES = label("lblFILES", QString());
    m_lblSIZE = label("lblSIZE", QString());
    // The counters get room for their largest expected text, so the top row keeps its width as the
    // numbers change.
    m_lblFILES->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("0,000,000 of 0,000,000")));
    m_lblSIZE->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000,000,000,000")));
    auto* top = new QHBoxLayout;
    top->addWidget(label("Label7", QStringLiteral("show only:")));
    top->addWidget(m_cmbEXT);
    top->addSpacing(12);
    top->addWidget(label("Label4", QStringLiteral("files:")));
    top->addWidget(m_lblFILES);
    top->addWidget(label("Label5", QStringLiteral("size:")));
    top->addWidget(m_lblSIZE);
    top->addStretch();

    // The browser shares m_dialogs, so its questions go through the same channel as the window's.
    m_browser = new QzBrowseDisk2(this, m_dialogs);
    m_browser->setObjectName(QStringLiteral("qzBR"));
    m_browser->setOnlyFolders(false);
    m_browser->setRunOnDblCLick(true);
    m_browser->setBorderStyle(0);
    m_browser->setFont(creatorFont());
    m_browser->setMinimumSize(460, 280);

    m_txtPRE = edit("txtPRE", packAddressPlaceholder());
    m_txtURL = edit("txtURL", packAddressPlaceholder());
    m_txtPREFIX = edit("txtPREFIX", QStringLiteral("001_"));
    m_txtNOME = edit("txtNOME", QStringLiteral("[WlpFileNameHere]"));
    m_optPSWD = new QCheckBox(QStringLiteral("protect with password"), this);
    m_optPSWD->setObjectName(QStringLiteral("optPSWD"));
    m_lblPSWD = label("lblPSWD", QStringLiteral("password:"));
    // Empty: a pack is protected only by a password its publisher chose, never
    // by one every copy of the program holds. A secret, hidden unless the user
    // asks to see it.
    m_txtPSWD = edit("txtPSWD", QString());
    m_txtPSWD->setEchoMode(QLineEdit::Password);
    // The trailing eye action toggles between hidden and plain echo; it starts unchecked, matching
    // Password mode.
    QAction* reveal = m_txtPSWD->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition);
    reveal->setCheckable(true);
    reveal->setToolTip(QStringLiteral("show the password"));
    connect(reveal, &QAction::toggled, this, [this](bool shown) {
        m_txtPSWD->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    m_lblPSWD->setVisible(false);
    m_txtPSWD->setVisible(false);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(label("Label1", QStringLiteral("root site url:")), 0, 0);
    fields->addWidget(m_txtPRE, 0, 1, 1, 3);
    fields->addWidget(label("Label6", QStringLiteral("full images url:")), 1, 0);
    fields->addWidget(m_txtURL, 1, 1, 1, 3);
    fields->addWidget(label("Label3", QStringLiteral("WLP prefix:")), 2, 0);
    fields->addWidget(m_txtPREFIX, 2, 1);
    fields->addWidget(label("Label2", QStringLiteral("file name:")), 2, 2);
    fields->addWidget(m_txtNOME, 2, 3);
    fields->setColumnStretch(3, 2);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_optPSWD);
    passwordRow->addSpacing(12);
    passwordRow->addWidget(m_lblPSWD);
    passwordRow->addWidget(m_txtPSWD, 1);
    fields->addLayout(passwordRow, 3, 0, 1, 4);
    // Keeps the row's height while the password box is hidden.
    fields->setRowMinimumHeight(3, m_txtPSWD->sizeHint().height());

    QPushButton* make = button("Command1", QString());
    // "&&" shows a literal ampersand rather than a mnemonic. The two-line text is why the minimum
    // height is two line heights plus padding.
    make->setText(QStringLiteral("[make]\r\nWLP && JPG"));
    make->setMinimumHeight(2 * fontMetrics().height() + 16);
    make->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("WLP & JPG")) + 36);
    QPushButton* renamer = button("Command2", QStringLiteral("[tool] &files renamer"));
    QPushButton* testWlp = button("Command4", QStringLiteral("[test] &WLP file"));
    QPushButton* testJpg = button("Command3", QStringLiteral("[test] &JPG preview"));
    QPushButton* quit = button("Command6", QStringLiteral("[&quit]"));
    auto* side = new QGridLayout;
    side->addWidget(renamer, 0, 0);
    side->addWidget(testWlp, 0, 1);
    side->addWidget(testJpg, 1, 1);
    side->addWidget(quit, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(make);
    buttons->addSpacing(8);
    buttons->addLayout(side, 1);

    auto* page = new QVBoxLayout(this);
    // SetFixedSize locks the window to the layout's size hint, matching the fixed-size window
    // hint.
    page->setSizeConstraint(QLayout::SetFixedSize);
    page->addLayout(top);
    page->addWidget(m_browser, 1);
    page->addLayout(fields);
    page->addLayout(buttons);

    // Only the browser's filter changes here; m_fil and the counters follow on the next folder
    // click or refresh.
    connect(m_cmbEXT, &QComboBox::currentTextChanged, this,
            [this](const QString& pattern) { m_browser->setPattern(pattern); });
    // The proposal comes before the relisting, and setNAME clears the typed flags for the new
    // folder.
    connect(m_browser, &QzBrowseDisk2::Click, this, [this] {
        setNAME(m_browser->MyCurDir());
        filREFRESH();
    });
    // The proposals follow the site address and the prefix they were made
    // from, except where the user has typed over them since the folder click.
    connect(m_txtPRE, &QLineEdit::textChanged, this, &wlpCREATE::proposeAgain);
    connect(m_txtPREFIX, &QLineEdit::textChanged, this, &wlpCREATE::proposeAgain);
    // textEdited fires only for user typing, not for setText, so the proposals filled in by code
    // never set these flags.
    connect(m_txtURL, &QLineEdit::textEdited, this, [this] { m_addressTyped = true; });
    connect(m_txtNOME, &QLineEdit::textEdited, this, [this] { m_nameTyped = true; });
    connect(m_optPSWD, &QCheckBox::toggled, this, [this](bool on) {
        m_lblPSWD->setVisible(on);
        m_txtPSWD->setVisible(on);
    });
    // An empty test name means the real pack next to the pictures; the checkbox chooses a
    // protected or a plain pack.
    connect(make, &QPushButton::clicked, this, [this] {
        if (m_optPSWD->isChecked())
            creaWLPpswd(QString());
        else
            creaWLP(QString());
    });
    // The test pack is always unprotected and is written as locTEST.txt in the creator folder.
    connect(testWlp, &QPushButton::clicked, this, [this] { creaWLP(QStringLiteral("locTEST")); });
    connect(testJpg, &QPushButton::clicked, this, &wlpCREATE::testSheet);
    connect(renamer, &QPushButton::clicked, this, &wlpCREATE::openRenamer);
    // Closing goes through closeEvent, which stops any sheet and saves the fields.
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

QString wlpCREATE::formatted(qint64 n) const
{
    // Used both for file counts and for byte totals; packSizeText formats the number for the
    // current locale.
    return packSizeText(n, QLocale());
}

void wlpCREATE::readSAVE()
{
    // A missing or unreadable save leaves the defaults set by buildControls.
    const std::optional<TessorinSave> save = ::readSAVE(m_savePath);
    if (!save)
        return;
    m_txtPRE->setText(save->siteAddress);
    // The prefix is optional in the save; when absent, "001_" stays.
    if (save->prefix)
        m_txtPREFIX->setText(*save->prefix);
}

void wlpCREATE::saveSettings()
{
    // closeEvent and aboutToQuit both call this; the flag makes only the first call write, e.g.
    // closing then quitting writes once.
    if (m_saved)
        return;
    m_saved = true;
    QString error;
    // A failed write is only logged; closing goes ahead.
    if (!writeSAVE(m_savePath, m_txtPRE->text(), m_txtPREFIX->text(), &error))
        qCWarning(lcCreator).noquote() << error;
}

void wlpCREATE::setNAME(const QString& path)
{
    // When proposePack gives nothing, the previously proposed folder and the fields are left as
    // they were.
    const std::optional<PackProposal> proposal =
        proposePack(path, m_txtPRE->text(), m_txtPREFIX->text());
    if (!proposal)
        return;
    m_proposedFolder = path;
    // A new folder's proposals replace whatever the user typed for the previous one.
    m_addressTyped = false;
    m_nameTyped = false;
    m_txtURL->setText(proposal->address);
    m_txtNOME->setText(proposal->fileName);
}

void wlpCREATE::proposeAgain()
{
    // Rebuilds the proposal for the last proposed folder after a site or prefix change, leaving
    // alone any field the user has typed over.
    const std::optional<PackProposal> proposal =
        proposePack(m_proposedFolder, m_txtPRE->text(), m_txtPREFIX->text());
    if (!proposal)
        return; // no folder chosen yet
    if (!m_addressTyped)
        m_txtURL->setText(proposal->address);
    if (!m_nameTyped)
        m_txtNOME->setText(proposal->fileName);
}

void wlpCREATE::filREFRESH()
{
    setCursor(Qt::WaitCursor);
    bool readable = false;
    const QString folder = m_browser->MyCurDir();
    const QString pattern = m_cmbEXT->currentText();
    // The listing reports through `readable` whether the folder could be read at all.
    QList<FolderFile> files = packPictures(listFolderFiles(folder, pattern, &readable));
    // An unreadable folder keeps the previous list and counters, so making still uses the earlier
    // folder.
    if (readable) {
        m_filFolder = folder;
        m_filPattern = pattern;
        m_fil = std::move(files);
        m_lblFILES->setText(formatted(m_fil.size()));
        // The bytes of what the pack will list (the browser's own total would
        // also count an earlier sheet).
        m_lblSIZE->setText(formatted(totalSize(m_fil)));
    }
    unsetCursor();
}

void wlpCREATE::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    for (QPushButton* b : m_buttons)
        b->setEnabled(!busy || b->objectName() == QLatin1String("Command6"));
    // The browser and pattern are locked so the listed files cannot change during a job.
    m_browser->setEnabled(!busy);
    m_cmbEXT->setEnabled(!busy);
}

void wlpCREATE::finishWork()
{
    setBusy(false);
    emit workFinished();
}

void wlpCREATE::creaWLP(const QString& testName)
{
    makePack(testName, false);
}

void wlpCREATE::creaWLPpswd(const QString& testName)
{
    makePack(testName, true);
}

void wlpCREATE::makePack(const QString& testName, bool protectedPack)
{
    // Returns silently, without emitting workFinished, when there is nothing to list or a job is
    // running.
    if (m_fil.isEmpty() || m_busy)
        return;

    PackJob job;
    job.folder = m_filFolder;
    job.files = m_fil;
    job.address = m_txtURL->text();
    // The real pack goes into the listed folder under the typed file name; a test pack goes into
    // the creator folder as testName.txt.
    job.outputPath = testName.isEmpty() ? packListPath(m_filFolder, m_txtNOME->text())
                                        : m_creatorFolder + testName + QStringLiteral(".txt");
    // job.password is left unset for a plain pack; only a protected pack carries the typed text,
    // even an empty one, which the check below refuses.
    if (protectedPack)
        job.password = m_txtPSWD->text();
    // A refusal or a "No" still ends the action, so workFinished is emitted for whoever waits on
    // it.
    if (!packMayBeWritten(job, testName.isEmpty())) {
        emit workFinished();
        return;
    }

    setBusy(true);
    // The list is written synchronously on this thread; only the sheet runs on a worker.
    const PackJobResult pack = writePackList(job, SystemClock::instance());
    if (!pack.ok) {
        // The busy state is cleared before the modal message so the cursor is normal while it
        // shows; finishWork clears it again harmlessly.
        setBusy(false);
        m_dialogs->tell(this, QMessageBox::Warning, ProgramName,
                        QStringLiteral("ERR\tWLP file failed\n\n") + pack.error);
        finishWork();
        return;
    }
    // A test pack is opened for viewing and gets no sheet.
    if (!testName.isEmpty()) {
        m_dialogs->open(job.outputPath);
        finishWork();
        return;
    }

    const QString sheetPath = sheetPathFor(m_filFolder);
    // The window stays busy through the sheet. The lambda copies the pack and sheet paths because
    // job ends with this call.
    creaJPEG(QString(), [this, packPath = job.outputPath, sheetPath](const SheetResult& sheet) {
        QString text =
            QStringLiteral("OK\tWLP file created: %1\n").arg(QDir::toNativeSeparators(packPath));
        if (sheet.written)
            text += QStringLiteral("OK\tJPG preview created: %1")
                        .arg(QDir::toNativeSeparators(sheetPath));
        else
            text += QStringLiteral("ERR\tJPG preview failed");
        // The sheet's error text is added only on failure; the unreadable note is added either
        // way.
        if (!sheet.written && !sheet.error.isEmpty())
            text += QStringLiteral("\n\n") + sheet.error;
        text += unreadableNote(sheet);
        setBusy(false);
        m_dialogs->tell(this, QMessageBox::Information, ProgramName, text);
        finishWork();
    });
}

bool wlpCREATE::packMayBeWritten(const PackJob& job, bool published)
{
    // The empty-password check applies to test and real packs alike; the address and overwrite
    // checks apply only to the real one.
    const auto refuse = [this](const QString& why) {
        m_dialogs->tell(this, QMessageBox::Warning, ProgramName,
                        QStringLiteral("ERR\tWLP file not written\n\n") + why);
        return false;
    };
    // An empty key leaves the lines plain: the pack would only look protected.
    if (job.password && job.password->isEmpty())
        return refuse(QStringLiteral("\"protect with password\" is ticked but the password is "
                                     "empty.\nType the password that Parvela users will need."));
    // The test pack goes into Tessorin's own folder to be looked at, not
    // published: any address will do there.
    if (!published)
        return true;
    // packAddressProblem returns a phrase that completes "The full images url …", or an empty
    // string when the address is acceptable.
    if (const QString problem = packAddressProblem(job.address); !problem.isEmpty())
        return refuse(QStringLiteral("The full images url %1.\nFill in the web address of the "
                                     "folder that will hold the pictures.")
                          .arg(problem));
    // When a real pack already exists, the user's answer decides: Yes goes on and replaces it, No
    // stops.
    if (QFileInfo::exists(job.outputPath))
        return m_dialogs->ask(this, QMessageBox::Question, ProgramName,
                              QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                  .arg(QDir::toNativeSeparators(job.outputPath)),
                              UserDialogs::Buttons::YesNo);
    return true;
}

void wlpCREATE::testSheet()
{
    if (m_fil.isEmpty() || m_busy)
        return;
    // The window stays busy until the sheet's callback reaches finishWork.
    setBusy(true);
    creaJPEG(QStringLiteral("locTEST"), [this](const SheetResult& sheet) {
        if (sheet.written) {
            // On success the sheet is opened and no message is shown, so the unreadable note
            // appears only on failure.
            m_dialogs->open(m_creatorFolder + QStringLiteral("locTEST.jpg"));
        } else {
            // The busy state is cleared before the modal message, as in makePack.
            setBusy(false);
            QString text = QStringLiteral("ERR\tJPG preview failed");
            if (!sheet.error.isEmpty())
                text += QStringLiteral("\n\n") + sheet.error;
            m_dialogs->tell(this, QMessageBox::Information, ProgramName,
                            text + unreadableNote(sheet));
        }
        finishWork();
    });
}

void wlpCREATE::showProgress(int done, int total)
{
    // Progress borrows the file-count label; the count is put back when the sheet finishes.
    m_lblFILES->setText(sheet::progressText(done, total, QLocale()));
}

void wlpCREATE::creaJPEG(const QString& testName, std::function<void(const SheetResult&)> done)
{
    // Both refusals below call `done` at once, before returning, with only an error text set.
    SheetResult refused;
    if (m_fil.isEmpty()) {
        refused.error = QStringLiteral("there are no files to show");
        done(refused);
        return;
    }
    // Above sheet::AskAbove files the user must confirm; Cancel ends with the error "cancelled".
    if (m_fil.size() > sheet::AskAbove &&
        !m_dialogs->ask(this, QMessageBox::Information, QStringLiteral("Continue ?"),
                        QStringLiteral("You are processing more than 500 images.\r\n"
                                       "This can generate a 'memory overflow' error."),
                        UserDialogs::Buttons::OkCancel)) {
        refused.error = QStringLiteral("cancelled");
        done(refused);
        return;
    }

    PackJob job;
    job.folder = m_filFolder;
    job.files = m_fil;
    // packFilePaths builds the picture paths from the listed folder and files.
    const QStringList paths = packFilePaths(job);
    const QString jpegPath = testName.isEmpty()
                                 ? sheetPathFor(m_filFolder)
                                 : m_creatorFolder + testName + QStringLiteral(".jpg");
    // The total is kept for the progress text and for restoring the file count afterwards.
    const int total = int(paths.size());

    showProgress(0, total);
    // A non-null m_sheetWatcher marks a sheet in progress, for the destructor and for closeEvent.
    m_sheetWatcher = new QFutureWatcher<SheetResult>(this);
    connect(m_sheetWatcher, &QFutureWatcher<SheetResult>::progressValueChanged, this,
            [this, total](int n) { showProgress(n, total); });
    connect(m_sheetWatcher, &QFutureWatcher<SheetResult>::finished, this,
            [this, total, done = std::move(done), watcher = m_sheetWatcher] {
                const SheetResult result = watcher->result();
                // deleteLater is used because this runs inside the watcher's own signal.
                watcher->deleteLater();
                m_sheetWatcher = nullptr;
                m_lblFILES->setText(formatted(total));
                done(result);
            });
    // The signals are connected before setFuture, so no progress or finish signal can be missed.
    m_sheetWatcher->setFuture(
        QtConcurrent::run(&makeContactSheetTask, paths, jpegPath, SheetOptions()));
}

void wlpCREATE::openRenamer()
{
    if (m_busy)
        return;
    // The renamer gets the listed folder, not the browser's current one, and the current pattern,
    // then runs modally.
    dirRENAME renamer(m_filFolder, m_cmbEXT->currentText(), this, m_dialogs);
    renamer.exec();
    // Renaming may change the files, so the list is read again afterwards.
    filREFRESH();
}

void wlpCREATE::closeEvent(QCloseEvent* event)
{
    if (m_sheetWatcher) {
        // Closing while the sheet is drawn: stop it (nothing is written) and
        // wait for the threads, which stop at the next picture.
        m_sheetWatcher->disconnect(this);
        m_sheetWatcher->cancel();
        m_sheetWatcher->waitForFinished();
        m_sheetWatcher->deleteLater();
        m_sheetWatcher = nullptr;
        // The controls are freed, but workFinished is not emitted for the stopped sheet.
        setBusy(false);
    }
    // The fields are saved before the close is accepted; the guard keeps aboutToQuit from writing
    // them a second time.
    saveSettings();
    event->accept();
}
