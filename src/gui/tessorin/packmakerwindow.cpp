// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/packmakerwindow.h"
#include "core/lang/tessorintexts.h"

#include "core/logging.h"

#include "core/creator/creatorfont.h"
#include "core/creator/packmaker.h"
#include "core/creator/tessorinsave.h"
#include "core/packs/packformat.h"
#include "core/util/apppaths.h"
#include "core/util/clock.h"
#include "core/util/fileutil.h"
#include "gui/tessorin/diskbrowser.h"
#include "gui/tessorin/filerenamerdialog.h"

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

// Used as the window title and as the caption of every message box.
const QString ProgramName = QStringLiteral("Tessorin");

// AppPaths::resolve is given an environment variable name, a folder name and the save file's name.
// A folder that cannot be created is only logged: the path is still returned, and later writes
// into it report their own errors. This is used only when the constructor is given no folder.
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
    // No unreadable pictures gives an empty note, so the messages stay unchanged.
    if (result.unreadable.isEmpty())
        return {};
    QStringList names;
    for (const QString& path : result.unreadable)
        names.append(QFileInfo(path).fileName());
    // Only file names are listed, ten at most, each on its own indented line. With 13 unreadable
    // files, ten names are followed by "… (3 more)".
    const int shown = 10;
    QString list = QStringList(names.mid(0, shown)).join(QStringLiteral("\n    "));
    if (names.size() > shown)
        list +=
            QStringLiteral("\n    ") +
            tessorintexts::text("msgMORE", QStringLiteral("… (%1 more)")).arg(names.size() - shown);
    return QStringLiteral("\n\n") +
           tessorintexts::text("msgUNREADABLE",
                               QStringLiteral("Not pictures, left grey on the sheet:")) +
           QStringLiteral("\n    ") + list;
}

} // namespace

// m_creatorFolder is joined directly to file names (the save file, locTEST.txt, locTEST.jpg), so
// it goes through withSlash once here. A given folder is made absolute; an empty one is resolved.
PackMakerWindow::PackMakerWindow(const QString& creatorFolder, UserDialogs* dialogs,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_creatorFolder(withSlash(creatorFolder.isEmpty() ? resolveCreatorFolder()
                                                        : QDir(creatorFolder).absolutePath())),
      m_savePath(m_creatorFolder + QStringLiteral("Tessorin.save")), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("wlpCREATE"));
    setWindowTitle(ProgramName);
    setFont(creatorFont());
    buildControls();

    // Until a folder is chosen the list holds the working folder, every file.
    m_listedFolder = QDir::currentPath();
    m_listedPattern = QStringLiteral("*.*");
    m_listedFiles = packPictures(listFolderFiles(m_listedFolder, m_listedPattern));

    // The pattern signal is already connected in buildControls, so this hands "*.jpg" to the
    // browser. The listed files stay the "*.*" list until a node is clicked.
    m_patternCombo->setCurrentIndex(1); // "*.jpg", passed on to the browser
    // Filling the site and prefix boxes fires proposeAgain, which does nothing while no folder has
    // been proposed.
    readTessorinSave();

    // A signal ends the program without closing the window: the remembered
    // fields are written all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PackMakerWindow::saveSettings);
}

// Cancels and waits so the background task has ended before the window's members, which the
// finished handler uses, are destroyed.
PackMakerWindow::~PackMakerWindow()
{
    if (m_sheetWatcher) {
        m_sheetWatcher->cancel();
        m_sheetWatcher->waitForFinished();
    }
}

void PackMakerWindow::buildControls()
{
    // The three makers create children with the given object name. Buttons are also collected for
    // setBusy and lose autoDefault, so Enter in a text box presses none of them.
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
    m_patternCombo = new QComboBox(this);
    m_patternCombo->setObjectName(QStringLiteral("cmbEXT"));
    m_patternCombo->setEditable(true);
    m_patternCombo->addItems({"*.*", "*.jpg", "*.bmp", "*.gif", "*.ico", "*.doc"});
    m_patternCombo->setInsertPolicy(QComboBox::NoInsert);
    m_fileCountLabel = label("lblFILES", QString());
    m_sizeLabel = label("lblSIZE", QString());
    // Widths come from sample texts, so the changing counters do not resize the fixed-size window.
    m_fileCountLabel->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("0,000,000 of 0,000,000")));
    m_sizeLabel->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("000,000,000,000")));
    auto* top = new QHBoxLayout;
    top->addWidget(label("Label7", tessorintexts::text("Label7", QStringLiteral("show only:"))));
    top->addWidget(m_patternCombo);
    top->addSpacing(12);
    top->addWidget(label("Label4", tessorintexts::text("Label4", QStringLiteral("files:"))));
    top->addWidget(m_fileCountLabel);
    top->addWidget(label("Label5", tessorintexts::text("Label5", QStringLiteral("size:"))));
    top->addWidget(m_sizeLabel);
    top->addStretch();

    m_browser = new DiskBrowser(this, m_dialogs);
    m_browser->setObjectName(QStringLiteral("qzBR"));
    m_browser->setOnlyFolders(false);
    m_browser->setRunOnDoubleClick(true);
    m_browser->setBorderStyle(0);
    m_browser->setFont(creatorFont());
    m_browser->setMinimumSize(460, 280);

    // Both address boxes start with the placeholder. packMayBeWritten refuses a published pack
    // whose address still holds one of its pieces.
    m_siteEdit = edit("txtPRE", packAddressPlaceholder());
    m_addressEdit = edit("txtURL", packAddressPlaceholder());
    m_prefixEdit = edit("txtPREFIX", QStringLiteral("001_"));
    m_nameEdit = edit("txtNOME", QStringLiteral("[WlpFileNameHere]"));
    m_passwordCheck = new QCheckBox(
        tessorintexts::text("optPSWD", QStringLiteral("protect with password")), this);
    m_passwordCheck->setObjectName(QStringLiteral("optPSWD"));
    m_passwordLabel = label("lblPSWD", tessorintexts::text("lblPSWD", QStringLiteral("password:")));
    // Empty: a pack is protected only by a password its publisher chose, never
    // by one every copy of the program holds. A secret, hidden unless the user
    // asks to see it.
    m_passwordEdit = edit("txtPSWD", QString());
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The trailing eye action toggles between hidden and plain text.
    QAction* reveal = m_passwordEdit->addAction(
        style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    reveal->setCheckable(true);
    reveal->setToolTip(tessorintexts::text("txtPSWDms", QStringLiteral("show the password")));
    connect(reveal, &QAction::toggled, this, [this](bool shown) {
        m_passwordEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // Hidden until the password box is ticked (see the toggled connection below).
    m_passwordLabel->setVisible(false);
    m_passwordEdit->setVisible(false);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(
        label("Label1", tessorintexts::text("Label1", QStringLiteral("root site url:"))), 0, 0);
    fields->addWidget(m_siteEdit, 0, 1, 1, 3);
    fields->addWidget(
        label("Label6", tessorintexts::text("Label6", QStringLiteral("full images url:"))), 1, 0);
    fields->addWidget(m_addressEdit, 1, 1, 1, 3);
    fields->addWidget(label("Label3", tessorintexts::text("Label3", QStringLiteral("WLP prefix:"))),
                      2, 0);
    fields->addWidget(m_prefixEdit, 2, 1);
    fields->addWidget(label("Label2", tessorintexts::text("Label2", QStringLiteral("file name:"))),
                      2, 2);
    fields->addWidget(m_nameEdit, 2, 3);
    fields->setColumnStretch(3, 2);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_passwordCheck);
    passwordRow->addSpacing(12);
    passwordRow->addWidget(m_passwordLabel);
    passwordRow->addWidget(m_passwordEdit, 1);
    fields->addLayout(passwordRow, 3, 0, 1, 4);
    // Keeps the row's height while the password box is hidden.
    fields->setRowMinimumHeight(3, m_passwordEdit->sizeHint().height());

    QPushButton* make = button("Command1", QString());
    // "\r\n" splits the caption into two lines and "&&" shows one literal "&". The minimum height
    // leaves room for both lines.
    make->setText(tessorintexts::text("Command1", QStringLiteral("[make]\r\nWLP && JPG")));
    make->setMinimumHeight(2 * fontMetrics().height() + 16);
    make->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("WLP & JPG")) + 36);
    QPushButton* renamer = button(
        "Command2", tessorintexts::text("Command2", QStringLiteral("[tool] &files renamer")));
    QPushButton* testWlp =
        button("Command4", tessorintexts::text("Command4", QStringLiteral("[test] &WLP file")));
    QPushButton* testJpg =
        button("Command3", tessorintexts::text("Command3", QStringLiteral("[test] &JPG preview")));
    // setBusy recognises the quit button by its object name "Command6" and keeps it usable during
    // work.
    QPushButton* quit =
        button("Command6", tessorintexts::text("Command6", QStringLiteral("[q&uit]")));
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
    page->setSizeConstraint(QLayout::SetFixedSize);
    page->addLayout(top);
    page->addWidget(m_browser, 1);
    page->addLayout(fields);
    page->addLayout(buttons);

    // The new pattern goes only to the browser. The pack's file list is re-read at the next node
    // click, so the counters still show the last click's pattern.
    connect(m_patternCombo, &QComboBox::currentTextChanged, this,
            [this](const QString& pattern) { m_browser->setPattern(pattern); });
    // Names are proposed before the list is read, both from the browser's folder.
    connect(m_browser, &DiskBrowser::nodeClicked, this, [this] {
        proposeNames(m_browser->currentFolder());
        refreshFileList();
    });
    // The proposals follow the site address and the prefix they were made
    // from, except where the user has typed over them since the folder click.
    connect(m_siteEdit, &QLineEdit::textChanged, this, &PackMakerWindow::proposeAgain);
    connect(m_prefixEdit, &QLineEdit::textChanged, this, &PackMakerWindow::proposeAgain);
    // textEdited fires only for the user's typing, never for setText. The flags therefore mark
    // fields that proposeAgain must leave alone.
    connect(m_addressEdit, &QLineEdit::textEdited, this, [this] { m_addressTyped = true; });
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { m_nameTyped = true; });
    connect(m_passwordCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_passwordLabel->setVisible(on);
        m_passwordEdit->setVisible(on);
    });
    // The tick decides between a protected and a plain pack. The WLP test below is always plain
    // and is written as locTEST.
    connect(make, &QPushButton::clicked, this, [this] {
        if (m_passwordCheck->isChecked())
            makeProtectedPackList(QString());
        else
            makePackList(QString());
    });
    connect(testWlp, &QPushButton::clicked, this,
            [this] { makePackList(QStringLiteral("locTEST")); });
    connect(testJpg, &QPushButton::clicked, this, &PackMakerWindow::testSheet);
    connect(renamer, &QPushButton::clicked, this, &PackMakerWindow::openRenamer);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

// Counts and byte totals are both formatted with the default locale.
QString PackMakerWindow::formatted(qint64 n) const
{
    return packSizeText(n, QLocale());
}

void PackMakerWindow::readTessorinSave()
{
    // The leading "::" calls the free function of the same name. A missing or unreadable save
    // leaves the defaults. A save without a prefix keeps "001_".
    const std::optional<TessorinSave> save = ::readTessorinSave(m_savePath);
    if (!save)
        return;
    m_siteEdit->setText(save->siteAddress);
    if (save->prefix)
        m_prefixEdit->setText(*save->prefix);
}

// Both closeEvent and aboutToQuit call this; m_saved makes only the first call write. A failed
// write is only logged.
void PackMakerWindow::saveSettings()
{
    if (m_saved)
        return;
    m_saved = true;
    QString error;
    if (!writeTessorinSave(m_savePath, m_siteEdit->text(), m_prefixEdit->text(), &error))
        qCWarning(lcCreator).noquote() << error;
}

// Without a proposal, fields and flags stay as they were. Otherwise the folder is remembered, the
// typed flags are cleared and both fields are overwritten, even if the user had typed in them.
void PackMakerWindow::proposeNames(const QString& path)
{
    const std::optional<PackProposal> proposal =
        proposePack(path, m_siteEdit->text(), m_prefixEdit->text());
    if (!proposal)
        return;
    m_proposedFolder = path;
    m_addressTyped = false;
    m_nameTyped = false;
    m_addressEdit->setText(proposal->address);
    m_nameEdit->setText(proposal->fileName);
}

// Reuses the folder of the last successful proposal with the current site and prefix.
void PackMakerWindow::proposeAgain()
{
    const std::optional<PackProposal> proposal =
        proposePack(m_proposedFolder, m_siteEdit->text(), m_prefixEdit->text());
    if (!proposal)
        return; // no folder chosen yet
    if (!m_addressTyped)
        m_addressEdit->setText(proposal->address);
    if (!m_nameTyped)
        m_nameEdit->setText(proposal->fileName);
}

// Reads the browser's folder with the box's pattern. Only a readable folder replaces the listed
// folder, pattern, files and counters. After a failed read the old list and counters stay, so make
// and test still work on the last readable folder.
void PackMakerWindow::refreshFileList()
{
    setCursor(Qt::WaitCursor);
    bool readable = false;
    const QString folder = m_browser->currentFolder();
    const QString pattern = m_patternCombo->currentText();
    QList<FolderFile> files = packPictures(listFolderFiles(folder, pattern, &readable));
    if (readable) {
        m_listedFolder = folder;
        m_listedPattern = pattern;
        m_listedFiles = std::move(files);
        m_fileCountLabel->setText(formatted(m_listedFiles.size()));
        // The bytes of what the pack will list (the browser's own total would
        // also count an earlier sheet).
        m_sizeLabel->setText(formatted(totalSize(m_listedFiles)));
    }
    unsetCursor();
}

// Every button but quit, the browser and the pattern box are disabled, so m_listedFiles cannot
// change while a pack or sheet is made. m_busy also turns makePack, testSheet and openRenamer into
// no-ops.
void PackMakerWindow::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    for (QPushButton* b : m_buttons)
        b->setEnabled(!busy || b->objectName() == QLatin1String("Command6"));
    m_browser->setEnabled(!busy);
    m_patternCombo->setEnabled(!busy);
}

// workFinished is emitted after the controls are enabled again.
void PackMakerWindow::finishWork()
{
    setBusy(false);
    emit workFinished();
}

void PackMakerWindow::makePackList(const QString& testName)
{
    makePack(testName, false);
}

void PackMakerWindow::makeProtectedPackList(const QString& testName)
{
    makePack(testName, true);
}

// An empty list or running work returns silently, without workFinished.
void PackMakerWindow::makePack(const QString& testName, bool protectedPack)
{
    if (m_listedFiles.isEmpty() || m_busy)
        return;

    PackJob job;
    job.folder = m_listedFolder;
    job.files = m_listedFiles;
    job.address = m_addressEdit->text();
    // A published pack goes to packListPath for the listed folder and name; a test goes to
    // "<name>.txt" in the creator folder. job.password is set only for a protected pack.
    job.outputPath = testName.isEmpty() ? packListPath(m_listedFolder, m_nameEdit->text())
                                        : m_creatorFolder + testName + QStringLiteral(".txt");
    if (protectedPack)
        job.password = m_passwordEdit->text();
    // A refusal has already shown its reason; only workFinished follows, since busy was never set.
    if (!packMayBeWritten(job, testName.isEmpty())) {
        emit workFinished();
        return;
    }

    setBusy(true);
    // The pack list is written on the GUI thread; only the sheet runs in the background.
    const PackJobResult pack = writePackList(job, SystemClock::instance());
    if (!pack.ok) {
        // Busy is cleared before the warning so the pointer is normal while it shows. finishWork
        // clears it a second time, which changes nothing.
        setBusy(false);
        m_dialogs->tell(this, QMessageBox::Warning, ProgramName,
                        tessorintexts::text("msgWLPERR", QStringLiteral("ERR\tWLP file failed")) +
                            QStringLiteral("\n\n") + pack.error);
        finishWork();
        return;
    }
    // A test pack is opened for viewing, with no sheet drawn.
    if (!testName.isEmpty()) {
        m_dialogs->open(job.outputPath);
        finishWork();
        return;
    }

    // This is the same path startContactSheet uses when given no test name. One message then
    // reports both the pack and the sheet.
    const QString sheetPath = sheetPathFor(m_listedFolder);
    startContactSheet(QString(), [this, packPath = job.outputPath,
                                  sheetPath](const SheetResult& sheet) {
        QString text = tessorintexts::text("msgWLPOK", QStringLiteral("OK\tWLP file created: %1"))
                           .arg(QDir::toNativeSeparators(packPath)) +
                       u'\n';
        if (sheet.written)
            text += tessorintexts::text("msgJPGOK", QStringLiteral("OK\tJPG preview created: %1"))
                        .arg(QDir::toNativeSeparators(sheetPath));
        else
            text += tessorintexts::text("msgJPGERR", QStringLiteral("ERR\tJPG preview failed"));
        // The sheet's reason is added only when the sheet failed and gave one.
        if (!sheet.written && !sheet.error.isEmpty())
            text += QStringLiteral("\n\n") + sheet.error;
        text += unreadableNote(sheet);
        setBusy(false);
        m_dialogs->tell(this, QMessageBox::Information, ProgramName, text);
        finishWork();
    });
}

// Checks run in order: empty password (test or published), then, for published packs only, the
// address, then overwriting. A refusal shows a warning and returns false; answering No to the
// replace question also returns false.
bool PackMakerWindow::packMayBeWritten(const PackJob& job, bool published)
{
    const auto refuse = [this](const QString& why) {
        m_dialogs->tell(
            this, QMessageBox::Warning, ProgramName,
            tessorintexts::text("msgNOTWRITTEN", QStringLiteral("ERR\tWLP file not written")) +
                QStringLiteral("\n\n") + why);
        return false;
    };
    // An empty key leaves the lines plain: the pack would only look protected.
    if (job.password && job.password->isEmpty())
        return refuse(tessorintexts::text(
            "msgNOPASSWORD", QStringLiteral("\"protect with password\" is ticked but the password "
                                            "is empty.\nType the password that Parvela users "
                                            "will need.")));
    // The test pack goes into Tessorin's own folder to be looked at, not
    // published: any address will do there.
    if (!published)
        return true;
    // Only whether a problem exists is used; the message is chosen here. Matching ignores case and
    // names the first placeholder piece found.
    if (!packAddressProblem(job.address).isEmpty()) {
        // Said here in the user's words rather than the command line's.
        for (const QString piece :
             {QStringLiteral("[YourDomainHere]"), QStringLiteral("[YourFolderHere]")}) {
            if (job.address.contains(piece, Qt::CaseInsensitive))
                return refuse(
                    tessorintexts::text("msgPLACEHOLDER",
                                        QStringLiteral("The full images url \"%1\" still holds "
                                                       "the placeholder %2.\nFill in the web "
                                                       "address of the folder that will hold the "
                                                       "pictures."))
                        .arg(job.address, piece));
        }
        return refuse(
            tessorintexts::text("msgNOTHTTP", QStringLiteral("The full images url \"%1\" is not an "
                                                             "absolute http:// or https:// address."
                                                             "\nFill in the web address of the "
                                                             "folder that will hold the pictures."))
                .arg(job.address));
    }
    // Only published packs reach this, since a test pack returned earlier.
    if (QFileInfo::exists(job.outputPath))
        return m_dialogs->ask(
            this, QMessageBox::Question, ProgramName,
            tessorintexts::text("msgREPLACEms", QStringLiteral("%1 already exists.\nDo you "
                                                               "want to replace it?"))
                .arg(QDir::toNativeSeparators(job.outputPath)),
            UserDialogs::Buttons::YesNo);
    return true;
}

// On success the sheet is opened and finishWork clears busy. On failure busy is cleared before the
// message. The path matches startContactSheet's "<name>.jpg" for locTEST.
void PackMakerWindow::testSheet()
{
    if (m_listedFiles.isEmpty() || m_busy)
        return;
    setBusy(true);
    startContactSheet(QStringLiteral("locTEST"), [this](const SheetResult& sheet) {
        if (sheet.written) {
            m_dialogs->open(m_creatorFolder + QStringLiteral("locTEST.jpg"));
        } else {
            setBusy(false);
            QString text =
                tessorintexts::text("msgJPGERR", QStringLiteral("ERR\tJPG preview failed"));
            if (!sheet.error.isEmpty())
                text += QStringLiteral("\n\n") + sheet.error;
            m_dialogs->tell(this, QMessageBox::Information, ProgramName,
                            text + unreadableNote(sheet));
        }
        finishWork();
    });
}

// While the sheet is drawn the file counter shows progress; the finished handler puts the count
// back.
void PackMakerWindow::showProgress(int done, int total)
{
    m_fileCountLabel->setText(sheet::progressText(done, total, QLocale()));
}

// Both refusals call done at once, with an error and without drawing. Callers set busy beforehand,
// so done must also clear it.
void PackMakerWindow::startContactSheet(const QString& testName,
                                        std::function<void(const SheetResult&)> done)
{
    SheetResult refused;
    if (m_listedFiles.isEmpty()) {
        refused.error =
            tessorintexts::text("msgNOFILES", QStringLiteral("there are no files to show"));
        done(refused);
        return;
    }
    if (m_listedFiles.size() > sheet::AskAbove &&
        !m_dialogs->ask(
            this, QMessageBox::Information,
            tessorintexts::text("msgMANYmt", QStringLiteral("Continue ?")),
            tessorintexts::text("msgMANYms", QStringLiteral("You are processing more than 500 "
                                                            "images.\r\nThis can generate a "
                                                            "'memory overflow' error.")),
            UserDialogs::Buttons::OkCancel)) {
        refused.error = tessorintexts::text("msgCANCELLED", QStringLiteral("cancelled"));
        done(refused);
        return;
    }

    PackJob job;
    job.folder = m_listedFolder;
    job.files = m_listedFiles;
    // The paths are worked out once on this thread; QtConcurrent::run copies its arguments into
    // the task.
    const QStringList paths = packFilePaths(job);
    const QString jpegPath = testName.isEmpty()
                                 ? sheetPathFor(m_listedFolder)
                                 : m_creatorFolder + testName + QStringLiteral(".jpg");
    const int total = int(paths.size());

    showProgress(0, total);
    // The watcher is a child of the window. The finished handler captures it by value, because
    // m_sheetWatcher is reset before done runs. It takes the result, schedules deletion, restores
    // the counter to the path count and hands the result on.
    m_sheetWatcher = new QFutureWatcher<SheetResult>(this);
    connect(m_sheetWatcher, &QFutureWatcher<SheetResult>::progressValueChanged, this,
            [this, total](int n) { showProgress(n, total); });
    connect(m_sheetWatcher, &QFutureWatcher<SheetResult>::finished, this,
            [this, total, done = std::move(done), watcher = m_sheetWatcher] {
                const SheetResult result = watcher->result();
                watcher->deleteLater();
                m_sheetWatcher = nullptr;
                m_fileCountLabel->setText(formatted(total));
                done(result);
            });
    m_sheetWatcher->setFuture(
        QtConcurrent::run(&makeContactSheetTask, paths, jpegPath, SheetOptions()));
}

// The renamer is modal on the listed folder and the box's pattern. Afterwards the browser's
// current folder is read again, so renamed files show in the counters.
void PackMakerWindow::openRenamer()
{
    if (m_busy)
        return;
    FileRenamerDialog renamer(m_listedFolder, m_patternCombo->currentText(), this, m_dialogs);
    renamer.exec();
    refreshFileList();
}

void PackMakerWindow::closeEvent(QCloseEvent* event)
{
    // Disconnecting first keeps the finished handler from running, so no message follows the
    // close.
    if (m_sheetWatcher) {
        // Closing while the sheet is drawn: stop it (nothing is written) and
        // wait for the threads, which stop at the next picture.
        m_sheetWatcher->disconnect(this);
        m_sheetWatcher->cancel();
        m_sheetWatcher->waitForFinished();
        m_sheetWatcher->deleteLater();
        m_sheetWatcher = nullptr;
        setBusy(false);
    }
    // The settings are saved here as well as on quit; m_saved keeps this to one write.
    saveSettings();
    event->accept();
}
