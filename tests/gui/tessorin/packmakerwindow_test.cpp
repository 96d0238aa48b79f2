// SPDX-License-Identifier: GPL-3.0-or-later

// Tessorin's window driven as a user would: choose a folder in the browser,
// make the pack and its sheet, use the test buttons, close; and every shipped
// language giving its texts.

#include "core/creator/tessorinsave.h"
#include "core/lang/languagefiles.h"
#include "core/lang/tessorintexts.h"
#include "core/packs/packformat.h"
#include "gui/tessorin/diskbrowser.h"
#include "gui/tessorin/filerenamerdialog.h"
#include "gui/tessorin/packmakerwindow.h"

#include "support/recordingdialogs.h"
#include "support/testfiles.h"
#include "support/visibletexts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Each test gets a program folder holding the remembered-fields file and a separate root with a
// picture folder whose name has spaces, so the proposals show how spaces become underscores.
class CreatorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        pictures = QDir(root.path()).filePath("Sea and sky");
        // Two pictures of different orientations and one non-picture, which *.jpg leaves out and
        // *.* takes in.
        ASSERT_TRUE(writeSolidPicture(pictures + "/b.jpg", {160, 120}, Qt::red));
        ASSERT_TRUE(writeSolidPicture(pictures + "/a.jpg", {120, 160}, Qt::blue));
        ASSERT_TRUE(writeFile(pictures + "/notes.txt", "not a picture"));
        // The remembered-fields file: site address and file prefix separated by one byte and ended
        // by CRLF; the window reads them back into txtPRE and txtPREFIX.
        ASSERT_TRUE(writeFile(home.filePath("Tessorin.save"), "http://example.org/walls/\xA7"
                                                              "07_\r\n"));
    }

    void open()
    {
        // Questions not scripted in answers are answered Yes.
        dialogs.defaultAnswer = true;
        // The window gets home as its program folder and the recording dialogs for its questions,
        // messages and opened files.
        window = std::make_unique<PackMakerWindow>(home.path(), &dialogs);
        window->show();
    }

    QList<RecordingDialogs::Call> told() const
    {
        return dialogs.callsOf(RecordingDialogs::Call::Tell);
    }

    template <typename T> T* child(const char* name)
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Clicks a button and waits for the work it starts to end.
    bool press(const char* button)
    {
        // The spy exists before the click, so work that ends during the click itself is already
        // counted and no wait is needed.
        QSignalSpy finished(window.get(), &PackMakerWindow::workFinished);
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        // Otherwise waits up to 20 seconds for workFinished; false means the work never ended.
        return finished.count() > 0 || finished.wait(20000);
    }

    TempFolder home;
    TempFolder root;
    QString pictures;
    RecordingDialogs dialogs;
    std::unique_ptr<PackMakerWindow> window;
};

} // namespace

TEST_F(CreatorWindow, StartsWithItsControlsAndRememberedFields)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Tessorin");
    EXPECT_EQ(child<QPushButton>("Command1")->text(), "[make]\r\nWLP && JPG");
    // The underline of an Alt+Q mnemonic turns "quit" into "guit".
    EXPECT_EQ(child<QPushButton>("Command6")->text(), "[q&uit]");
    EXPECT_EQ(child<QComboBox>("cmbEXT")->currentText(), "*.jpg");
    EXPECT_EQ(window->browser()->pattern(), "*.jpg");
    EXPECT_EQ(child<QLineEdit>("txtPRE")->text(), "http://example.org/walls/");
    EXPECT_EQ(child<QLineEdit>("txtPREFIX")->text(), "07_");
    EXPECT_EQ(child<QLineEdit>("txtURL")->text(), "http://[YourDomainHere]/[YourFolderHere]/");
    EXPECT_EQ(child<QLineEdit>("txtNOME")->text(), "[WlpFileNameHere]");
    // No password until the publisher types one: the program's own key would
    // protect against no one.
    QLineEdit* password = child<QLineEdit>("txtPSWD");
    EXPECT_EQ(password->text(), "");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The field carries exactly one action, the eye button, which toggles the echo mode each time
    // it fires.
    ASSERT_EQ(password->actions().size(), 1);
    password->actions().first()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    password->actions().first()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // The password field and its label only show while optPSWD is checked.
    EXPECT_FALSE(child<QLineEdit>("txtPSWD")->isVisible());
    child<QCheckBox>("optPSWD")->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>("txtPSWD")->isVisible());
    EXPECT_TRUE(child<QLabel>("lblPSWD")->isVisible());
    child<QCheckBox>("optPSWD")->setChecked(false);
    EXPECT_FALSE(child<QLineEdit>("txtPSWD")->isVisible());

    // Closing remembers the two fields, even when nothing was made.
    child<QLineEdit>("txtPRE")->setText("http://new.example/");
    child<QLineEdit>("txtPREFIX")->setText("09_");
    // Closing writes both fields back in the format SetUp used.
    window->close();
    EXPECT_EQ(readFile(home.filePath("Tessorin.save")), QByteArray("http://new.example/\xA7"
                                                                   "09_\r\n"));
}

TEST_F(CreatorWindow, ChoosingAFolderProposesNamesAndCounts)
{
    open();
    ASSERT_TRUE(window->browser()->showPath(pictures));
    // Proposal: site plus prefix plus folder name with spaces as underscores plus '/'; 07_ and
    // "Sea and sky" give 07_Sea_and_sky/.
    EXPECT_EQ(child<QLineEdit>("txtURL")->text(), "http://example.org/walls/07_Sea_and_sky/");
    // The pack name is the same prefix and folder part plus .wlp.
    EXPECT_EQ(child<QLineEdit>("txtNOME")->text(), "07_Sea_and_sky.wlp");
    // notes.txt does not match *.jpg, so two files are counted and only their sizes summed.
    EXPECT_EQ(child<QLabel>("lblFILES")->text(), "2");
    const qint64 bytes =
        QFileInfo(pictures + "/a.jpg").size() + QFileInfo(pictures + "/b.jpg").size();
    // Compared with packSizeText of the summed bytes in the current locale.
    EXPECT_EQ(child<QLabel>("lblSIZE")->text(), packSizeText(bytes, QLocale()));
    EXPECT_EQ(window->listedFolder(), pictures);

    // A new pattern reaches the list at the next folder choice.
    child<QComboBox>("cmbEXT")->setCurrentText("*.*");
    EXPECT_EQ(window->listedFiles().size(), 2);
    ASSERT_TRUE(window->browser()->showPath(pictures));
    // Now notes.txt is listed as well.
    EXPECT_EQ(window->listedFiles().size(), 3);
}

TEST_F(CreatorWindow, ProposalsFollowTheSiteAddressAndPrefixUntilTypedOver)
{
    open();
    QLineEdit* site = child<QLineEdit>("txtPRE");
    QLineEdit* prefix = child<QLineEdit>("txtPREFIX");
    QLineEdit* address = child<QLineEdit>("txtURL");
    QLineEdit* name = child<QLineEdit>("txtNOME");
    // Selecting first makes the typed text replace the field, as a user retyping it would.
    const auto retype = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };

    // Before a folder is chosen there is nothing to propose.
    retype(site, "http://before.example/");
    // With no folder chosen the address keeps its placeholder.
    EXPECT_EQ(address->text(), "http://[YourDomainHere]/[YourFolderHere]/");

    ASSERT_TRUE(window->browser()->showPath(pictures));
    retype(site, "https://site.example/packs/");
    EXPECT_EQ(address->text(), "https://site.example/packs/07_Sea_and_sky/");
    retype(prefix, "02_");
    EXPECT_EQ(address->text(), "https://site.example/packs/02_Sea_and_sky/");
    EXPECT_EQ(name->text(), "02_Sea_and_sky.wlp");

    // What the user typed stays until the next folder click.
    QTest::keyClicks(address, "extra/");
    retype(prefix, "03_");
    EXPECT_EQ(address->text(), "https://site.example/packs/02_Sea_and_sky/extra/");
    EXPECT_EQ(name->text(), "03_Sea_and_sky.wlp");
    // Once the name is typed over it stops following too, and a site change touches neither.
    retype(name, "mine.wlp");
    retype(site, "https://other.example/");
    EXPECT_EQ(address->text(), "https://site.example/packs/02_Sea_and_sky/extra/");
    EXPECT_EQ(name->text(), "mine.wlp");

    // A new folder click drops the typed values and proposes again from the current site and
    // prefix, now 03_.
    ASSERT_TRUE(window->browser()->showPath(pictures));
    EXPECT_EQ(address->text(), "https://other.example/03_Sea_and_sky/");
    EXPECT_EQ(name->text(), "03_Sea_and_sky.wlp");
    retype(prefix, "04_");
    EXPECT_EQ(address->text(), "https://other.example/04_Sea_and_sky/");
}

TEST_F(CreatorWindow, TheRenamerOpensOnTheListedFolderWithTheWindowsDialogs)
{
    open();
    // *.* so the renamer's pattern can be seen to come from this combo.
    child<QComboBox>("cmbEXT")->setCurrentText("*.*");
    ASSERT_TRUE(window->browser()->showPath(pictures));

    // The renamer is modal: it is looked at, asked to rename (and refused),
    // and closed from inside its own event loop. A real message box, had the
    // window's dialogs not been passed on, is closed too so the test ends.
    QString renamerAt;
    bool realBox = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            realBox = true;
            box->done(QMessageBox::No);
        } else if (auto* renamer = qobject_cast<FileRenamerDialog*>(modal);
                   renamer && renamerAt.isEmpty()) {
            // Records, once, the folder and pattern the renamer opened on.
            renamerAt =
                renamer->folder() + '|' + renamer->findChild<QComboBox*>("cmbEXT")->currentText();
            // The renamer's question will be answered No.
            dialogs.answers = {false};
            // Out of this slot: a timer does not fire again while its slot runs,
            // and the poll must be free to close a real box.
            QTimer::singleShot(0, renamer, [renamer] {
                renamer->findChild<QPushButton*>("Command1")->click();
                renamer->reject();
            });
        }
    });
    poll.start();
    // Command2 opens the renamer; the click returns only after the renamer closes.
    QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    poll.stop();

    EXPECT_EQ(renamerAt, pictures + "|*.*");
    // No real box means the renamer was given the window's dialogs.
    EXPECT_FALSE(realBox);
    EXPECT_EQ(dialogs.asked(), QStringList{"Do you want to rename all files in selected folder?"});
    // The refused rename left every file as it was.
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files), (QStringList{"a.jpg", "b.jpg", "notes.txt"}));
}

TEST_F(CreatorWindow, MakeWritesPlainAndProtectedPacksWithTheirSheet)
{
    open();
    ASSERT_TRUE(window->browser()->showPath(pictures));
    const QString pack = pictures + "/07_Sea_and_sky.wlp";

    ASSERT_TRUE(press("Command1"));
    ASSERT_EQ(told().size(), 1);
    EXPECT_EQ(told()[0].icon, QMessageBox::Information);
    EXPECT_EQ(told()[0].title, "Tessorin");
    // One message lists both results, one line each with a tab after OK; the sheet goes beside the
    // pictures as wlp_preview.jpg.
    EXPECT_EQ(told()[0].text, "OK\tWLP file created: " + pack +
                                  "\nOK\tJPG preview created: " + pictures + "/wlp_preview.jpg");
    EXPECT_TRUE(dialogs.asked().isEmpty()) << "there was no pack list to replace";
    EXPECT_EQ(told()[0].owner, window.get());
    // Two pictures in the pack and no password, since optPSWD was off.
    EXPECT_EQ(readPackCatalogue(pack).imageCount, 2);
    EXPECT_TRUE(readPackCatalogue(pack).password.isEmpty());
    // Each picture's address is the folder address plus its file name.
    EXPECT_EQ(readPackListing(pack, {}).value(0).address,
              "http://example.org/walls/07_Sea_and_sky/a.jpg");
    // The preview sheet for two pictures measures 560 by 95.
    EXPECT_EQ(QImageReader(pictures + "/wlp_preview.jpg").size(), QSize(560, 95));
    EXPECT_EQ(child<QLabel>("lblFILES")->text(), "2");
    // Make opens nothing; only the test buttons do.
    EXPECT_TRUE(dialogs.opened().isEmpty());

    child<QCheckBox>("optPSWD")->setChecked(true);
    child<QLineEdit>("txtPSWD")->setText("letmein");
    ASSERT_TRUE(press("Command1"));
    // The pack exists now, so replacing it is asked, and open() made the answer Yes.
    EXPECT_EQ(dialogs.asked().size(), 1) << "replacing the first pack list was asked";
    const PackCatalogue catalogue = readPackCatalogue(pack);
    EXPECT_EQ(catalogue.imageCount, 2) << "the first sheet is not a picture of the pack";
    EXPECT_EQ(catalogue.password, "letmein");
    // The protected listing is read back with the same password.
    EXPECT_EQ(readPackListing(pack, catalogue.password).value(1).address,
              "http://example.org/walls/07_Sea_and_sky/b.jpg");
    EXPECT_EQ(findPackAddress(pictures, "07_Sea_and_sky.wlp", catalogue.password),
              "http://example.org/walls/07_Sea_and_sky/");
}

// The pack is not written, and the user is told why, when Parvela users could
// not fetch its pictures or when its protection would be none.
TEST_F(CreatorWindow, MakeRefusesUnreachableAddressesAndAnEmptyPassword)
{
    open();
    ASSERT_TRUE(window->browser()->showPath(pictures));
    // Each case sets one input to fail; the window must refuse and give this reason.
    const struct
    {
        const char* site;     // typed into "root site url:" after the folder click
        const char* address;  // typed over the proposal; null keeps it
        const char* password; // null: not protected
        const char* says;
    } cases[] = {
        {"http://[YourDomainHere]/[YourFolderHere]/", nullptr, nullptr,
         "\"http://[YourDomainHere]/[YourFolderHere]/07_Sea_and_sky/\" still holds the "
         "placeholder [YourDomainHere]"},
        {"http://example.org/[YourFolderHere]/", nullptr, nullptr, "placeholder [YourFolderHere]"},
        {"example.org/walls/", nullptr, nullptr,
         "\"example.org/walls/07_Sea_and_sky/\" is not an absolute http:// or https:// address"},
        {"http://example.org/walls/", "ftp://example.org/walls/", nullptr, "not an absolute http"},
        {"http://example.org/walls/", "", nullptr, "not an absolute http"},
        {"http://example.org/walls/", nullptr, "", "the password is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        dialogs.calls.clear();
        // A folder click first resets the proposals, so one case's typed address does not carry
        // into the next.
        ASSERT_TRUE(window->browser()->showPath(pictures));
        child<QLineEdit>("txtPRE")->setText(c.site);
        // Replaces the proposal; an empty string blanks the address.
        if (c.address)
            child<QLineEdit>("txtURL")->setText(c.address);
        // A non-null password, even an empty one, turns protection on.
        child<QCheckBox>("optPSWD")->setChecked(c.password != nullptr);
        child<QLineEdit>("txtPSWD")->setText(c.password ? c.password : "");

        ASSERT_TRUE(press("Command1"));
        ASSERT_EQ(told().size(), 1);
        EXPECT_EQ(told()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(told()[0].text.startsWith("ERR\tWLP file not written\n\n"))
            << qPrintable(told()[0].text);
        EXPECT_TRUE(told()[0].text.contains(c.says)) << qPrintable(told()[0].text);
        // In no case was a pack or sheet written.
        EXPECT_EQ(QDir(pictures).entryList(QDir::Files),
                  (QStringList{"a.jpg", "b.jpg", "notes.txt"}));
    }
}

TEST_F(CreatorWindow, ReplacingAPackListIsAskedFirst)
{
    open();
    ASSERT_TRUE(window->browser()->showPath(pictures));
    const QString pack = pictures + "/07_Sea_and_sky.wlp";
    // A pack file already exists at the proposed name.
    ASSERT_TRUE(writeFile(pack, "/* the published pack\r\n"));

    // The replace question is answered No.
    dialogs.answers = {false};
    ASSERT_TRUE(press("Command1"));
    ASSERT_EQ(dialogs.callsOf(RecordingDialogs::Call::Ask).size(), 1);
    const RecordingDialogs::Call asked = dialogs.callsOf(RecordingDialogs::Call::Ask)[0];
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.buttons, UserDialogs::Buttons::YesNo);
    EXPECT_EQ(asked.title, "Tessorin");
    EXPECT_EQ(asked.text, pack + " already exists.\nDo you want to replace it?");
    // The existing pack is untouched, and since the whole make stopped no sheet was written
    // either.
    EXPECT_EQ(readFile(pack), "/* the published pack\r\n");
    EXPECT_FALSE(QFileInfo::exists(pictures + "/wlp_preview.jpg"));
    EXPECT_TRUE(told().isEmpty()) << "the user said no: nothing to report";

    dialogs.answers = {true};
    ASSERT_TRUE(press("Command1"));
    EXPECT_EQ(readPackCatalogue(pack).imageCount, 2);
    ASSERT_EQ(told().size(), 1);
    EXPECT_TRUE(told()[0].text.startsWith("OK\tWLP file created: " + pack))
        << qPrintable(told()[0].text);
}

TEST_F(CreatorWindow, TestButtonsWriteIntoTheProgramFolderAndOpen)
{
    open();
    ASSERT_TRUE(window->browser()->showPath(pictures));
    // Protection is on, yet the test pack is written plain.
    child<QCheckBox>("optPSWD")->setChecked(true);

    // Command4 writes the test pack into the program folder and opens it through the dialogs.
    ASSERT_TRUE(press("Command4"));
    EXPECT_EQ(dialogs.opened(), QStringList{home.filePath("locTEST.txt")});
    EXPECT_TRUE(readPackCatalogue(home.filePath("locTEST.txt")).password.isEmpty())
        << "the test pack is plain";
    EXPECT_EQ(readPackCatalogue(home.filePath("locTEST.txt")).imageCount, 2);

    // Command3 writes the test sheet there and opens it, the second open recorded.
    ASSERT_TRUE(press("Command3"));
    EXPECT_EQ(dialogs.opened().value(1), home.filePath("locTEST.jpg"));
    EXPECT_EQ(QImageReader(home.filePath("locTEST.jpg")).size(), QSize(560, 95));
    // Neither test button writes beside the pictures or reports a message.
    EXPECT_FALSE(QFileInfo::exists(pictures + "/wlp_preview.jpg"));
    EXPECT_FALSE(QFileInfo::exists(pictures + "/07_Sea_and_sky.wlp"));
    EXPECT_TRUE(told().isEmpty());
}

TEST_F(CreatorWindow, AnEmptyFolderMakesNothing)
{
    const QString empty = QDir(root.path()).filePath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    open();
    ASSERT_TRUE(window->browser()->showPath(empty));
    // Each button is clicked with no pictures listed.
    for (const char* button : {"Command1", "Command4", "Command3"})
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    // Gives any queued work time to run before checking that none happened.
    QTest::qWait(50);
    EXPECT_TRUE(dialogs.calls.isEmpty()) << "no message, question or open";
    EXPECT_EQ(QDir(empty).entryList(QDir::Files), QStringList());
    // Only the remembered-fields file is in home: no test pack or sheet.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"Tessorin.save"});
}

TEST_F(CreatorWindow, FailuresAreReportedWithTheFileAndReason)
{
    open();
    // *.* lists notes.txt, which cannot be drawn on the sheet.
    child<QComboBox>("cmbEXT")->setCurrentText("*.*");
    ASSERT_TRUE(window->browser()->showPath(pictures));

    // The sheet cannot be written (its name is taken by a folder); the pack
    // is, and the text file is named as left grey.
    ASSERT_TRUE(QDir(pictures).mkdir("wlp_preview.jpg"));
    // The pack is still written, so the message keeps the information icon, with an ERR line for
    // the sheet.
    ASSERT_TRUE(press("Command1"));
    ASSERT_EQ(told().size(), 1);
    const QString sheetFailed = told()[0].text;
    EXPECT_EQ(told()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(sheetFailed.startsWith("OK\tWLP file created: " + pictures +
                                       "/07_Sea_and_sky.wlp\nERR\tJPG preview failed"))
        << qPrintable(sheetFailed);
    EXPECT_TRUE(sheetFailed.contains("wlp_preview.jpg")) << qPrintable(sheetFailed);
    // The file that could not be drawn is named in the report.
    EXPECT_TRUE(sheetFailed.contains("notes.txt")) << qPrintable(sheetFailed);

    // The pack list cannot be written: nothing is reported as created.
    child<QLineEdit>("txtNOME")->setText("missing/x.wlp");
    ASSERT_TRUE(press("Command1"));
    ASSERT_EQ(told().size(), 2);
    const RecordingDialogs::Call packFailed = told()[1];
    EXPECT_EQ(packFailed.icon, QMessageBox::Warning);
    EXPECT_EQ(packFailed.title, "Tessorin");
    EXPECT_FALSE(packFailed.text.contains("created")) << qPrintable(packFailed.text);
    EXPECT_TRUE(packFailed.text.contains("x.wlp")) << qPrintable(packFailed.text);
}

TEST_F(CreatorWindow, MoreThanFiveHundredPicturesAskFirst)
{
    const QString many = QDir(root.path()).filePath("many");
    // 501 pictures named 000 to 500, one over the threshold.
    for (int i = 0; i < 501; ++i)
        ASSERT_TRUE(writeSolidPicture(
            QStringLiteral("%1/%2.jpg").arg(many).arg(i, 3, 10, QChar('0')), {8, 6}, Qt::red));
    open();
    ASSERT_TRUE(window->browser()->showPath(many));

    // The memory question is answered Cancel.
    dialogs.answers = {false};
    ASSERT_TRUE(press("Command3"));
    const QList<RecordingDialogs::Call> asked = dialogs.callsOf(RecordingDialogs::Call::Ask);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].icon, QMessageBox::Information);
    EXPECT_EQ(asked[0].buttons, UserDialogs::Buttons::OkCancel);
    EXPECT_EQ(asked[0].title, "Continue ?");
    EXPECT_EQ(asked[0].text, "You are processing more than 500 images.\r\n"
                             "This can generate a 'memory overflow' error.");
    // Cancel writes no sheet, and this is reported as a failed preview.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("locTEST.jpg")));
    ASSERT_EQ(told().size(), 1);
    EXPECT_TRUE(told()[0].text.startsWith("ERR\tJPG preview failed"));

    // This time the default Yes lets the sheet be drawn.
    ASSERT_TRUE(press("Command3"));
    EXPECT_EQ(dialogs.asked().size(), 2);
    // The height grows with the pictures while the width stays 560: two pictures gave 95, which is
    // 85 plus 10, and here it is 85 times 101 plus 10.
    EXPECT_EQ(QImageReader(home.filePath("locTEST.jpg")).size(), QSize(560, 85 * 101 + 10));
}

namespace {

// Tessorin with the texts of a language file, and back to the built-in ones.
class TessorinLanguage
{
public:
    // Loads the language file's texts and makes them current for Tessorin.
    explicit TessorinLanguage(const QString& path)
    {
        tessorintexts::use(tessorintexts::read(path));
    }
    // Restores the built-in texts with an empty set, so a failing language cannot leave its texts
    // for the tests after it.
    ~TessorinLanguage() { tessorintexts::use({}); }
    // Not copyable, so the restore runs once for each load.
    TessorinLanguage(const TessorinLanguage&) = delete;
    TessorinLanguage& operator=(const TessorinLanguage&) = delete;
};

} // namespace

TEST_F(CreatorWindow, EveryShippedLanguageGivesEveryTextOfTheWindowAndTheRenamer)
{
    const QList<LanguageFile> files =
        LanguageFiles({QStringLiteral(PARVELA_SOURCE_DIR "/data/")}).list();
    // Five language files ship in data/; a change in that count must be noticed here.
    ASSERT_EQ(files.size(), 5);
    // Texts that are no language's: the program's name and figures.
    const QRegularExpression noWords(QStringLiteral("^[\\d\\s.,:()/%-]*$"));
    for (const LanguageFile& file : files) {
        SCOPED_TRACE(file.fileName.toStdString());
        const TessorinLanguage language(file.path);
        const QSet<QString> values = languageFileValues(file.path);
        // Fails for each shown text that is neither among the file's values nor exempt, naming the
        // control it came from.
        auto expectGiven = [&](const QString& where, const QString& text) {
            if (values.contains(text) || text == QStringLiteral("Tessorin") ||
                noWords.match(text).hasMatch())
                return;
            ADD_FAILURE() << where.toStdString() << " shows \"" << text.toStdString()
                          << "\", which the file does not give";
        };

        open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (const auto& [name, text] : visibleTexts(window.get()))
            expectGiven(name, text);
        // The password's eye button is an action of its field.
        for (QAction* action : child<QLineEdit>("txtPSWD")->actions())
            expectGiven(QStringLiteral("txtPSWD tip"), action->toolTip());
        EXPECT_EQ(sharedCaptions(window.get()), QStringList());
        // The browser's two document folders, after the volumes.
        auto* tree = window->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        const int top = tree->topLevelItemCount();
        ASSERT_GE(top, 2);
        // The documents row ends with " - " and a folder name; it is cut at the last " - " and %1
        // put back, to match the file's template.
        const QString documents = tree->topLevelItem(top - 2)->text(0);
        expectGiven(QStringLiteral("documents"),
                    documents.left(documents.lastIndexOf(QStringLiteral(" - "))) +
                        QStringLiteral(" - %1"));
        expectGiven(QStringLiteral("shared documents"), tree->topLevelItem(top - 1)->text(0));

        // The renamer, its question and its news.
        auto* renamer =
            new FileRenamerDialog(pictures, QStringLiteral("*.txt"), window.get(), &dialogs);
        renamer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(renamer));
        for (const auto& [name, text] : visibleTexts(renamer))
            expectGiven(name, text);
        EXPECT_EQ(sharedCaptions(renamer), QStringList());
        // Only the renamer's question and message are checked.
        dialogs.calls.clear();
        QTest::mouseClick(renamer->findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        for (const RecordingDialogs::Call& call : dialogs.calls) {
            expectGiven(QStringLiteral("renamer message title"), call.title);
            expectGiven(QStringLiteral("renamer message"), call.text);
        }
        // The question answered Yes by default is followed by exactly one message.
        EXPECT_EQ(dialogs.told().size(), 1);
        window.reset(); // the renamer with it
    }
}
