// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/tessorin/filerenamerdialog.h"

#include "gui/common/twips.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Collects the item texts of a list widget in row order, so a whole list can be compared with one
// expected QStringList.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Lists the folder's plain and hidden files, without subfolders and sorted by name, to check what
// the disk holds after a rename.
QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Each test gets a fresh temporary folder and a RecordingDialogs that records every question and
// message instead of showing it, so the window's answers can be scripted and its texts compared
// afterwards.
class FileRenamerDialogTest : public ::testing::Test
{
protected:
    // The window on `folder`, its question answered with `dialogs.defaultAnswer`.
    std::unique_ptr<FileRenamerDialog> open(const QString& folder,
                                            const QString& pattern = QStringLiteral("*.jpg"))
    {
        return std::make_unique<FileRenamerDialog>(folder, pattern, nullptr, &dialogs);
    }

    // Each question as "icon|title|text", each only ever a Yes/No asked by the window.
    QStringList questions() const
    {
        QStringList out;
        for (const RecordingDialogs::Call& c : dialogs.callsOf(RecordingDialogs::Call::Ask)) {
            // The check runs for each call, so a question with other buttons fails the test but is
            // still listed.
            EXPECT_EQ(c.buttons, UserDialogs::Buttons::YesNo);
            // The icon is written as its integer so the result compares directly with warningAsked
            // and done.
            out.append(QStringLiteral("%1|%2|%3").arg(int(c.icon)).arg(c.title, c.text));
        }
        return out;
    }

    // Each message as "icon|title|text".
    QStringList messages() const
    {
        QStringList out;
        for (const RecordingDialogs::Call& c : dialogs.callsOf(RecordingDialogs::Call::Tell))
            out.append(QStringLiteral("%1|%2|%3").arg(int(c.icon)).arg(c.title, c.text));
        return out;
    }

    // Looks a child up by object name; a missing one is a non-fatal failure that carries the name,
    // and the null pointer is returned.
    template <typename T> static T* control(const FileRenamerDialog& window, const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TempFolder dir;
    RecordingDialogs dialogs;
};

// Title and text joined by '|' as questions() joins them; QuestionBoxDefaultsToNo compares a real
// box against this same string.
const QString warningTitleAndText =
    QStringLiteral("WARNING!|Do you want to rename all files in selected folder?");
// The full expected question, with the question icon first.
const QString warningAsked =
    QStringLiteral("%1|").arg(int(QMessageBox::Question)) + warningTitleAndText;
// The message after a successful rename, with the information icon.
const QString done = QStringLiteral("%1|files renamer|Done!").arg(int(QMessageBox::Information));

} // namespace

TEST_F(FileRenamerDialogTest, StartsOnTheFolderAndPatternBelowItsOwner)
{
    // Names chosen to test the filter: A.JPG matches *.jpg despite its case, .hidden.jpg is left
    // out, c.gif does not match, and sub and Other become folders, not files.
    for (const char* name : {"b.jpg", "A.JPG", "c.gif", ".hidden.jpg", "sub/x.jpg", "Other/y.jpg"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    QWidget owner;
    // The owner is moved away from the origin so the window's offset from it can be seen.
    owner.move(200, 150);

    FileRenamerDialog window(dir.path(), QStringLiteral("*.jpg"), &owner);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("files renamer"));
    // Owner position plus 144 twips on each axis, converted with the owner's resolution.
    EXPECT_EQ(window.pos(),
              QPoint(200 + twips::toPixelsX(&owner, 144), 150 + twips::toPixelsY(&owner, 144)));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // fixed border
    EXPECT_FALSE(window.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(window.folder(), dir.path());
    EXPECT_EQ(control<QComboBox>(window, "cmbEXT")->currentText(), QStringLiteral("*.jpg"));
    // Upper-case A.JPG sorts before b.jpg; the hidden file and the gif are absent.
    EXPECT_EQ(texts(control<QListWidget>(window, "fil")), (QStringList{"A.JPG", "b.jpg"}));
    EXPECT_EQ(control<QLabel>(window, "Label1")->text(), QStringLiteral("file prefix:"));
    EXPECT_EQ(control<QLineEdit>(window, "txtPRE")->text(), QStringLiteral("vek_"));
    EXPECT_EQ(control<QPushButton>(window, "Command1")->text(), QStringLiteral("rename"));
    // The drives depend on the machine, so only that there is one is checked.
    EXPECT_GT(control<QComboBox>(window, "drv")->count(), 0);

    // The folder list: the path down to the folder (current), then its subfolders.
    const QListWidget* folderList = control<QListWidget>(window, "pat");
    const QStringList folders = texts(folderList);
    // The path above the temporary folder varies by machine, so only the last three rows are
    // compared: the folder itself, then its subfolders.
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders.mid(folders.size() - 3),
              (QStringList{QDir(dir.path()).dirName(), "Other", "sub"}));
    EXPECT_EQ(folderList->currentRow(), folders.size() - 3);
}

TEST_F(FileRenamerDialogTest, NavigationFollowsFolderAndPattern)
{
    for (const char* name : {"a.jpg", "c.gif", "sub/x.jpg", "sub/y.doc"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    auto window = open(dir.path());
    window->show();
    auto* patternCombo = control<QComboBox>(*window, "cmbEXT");
    auto* fileList = control<QListWidget>(*window, "fil");
    auto* folderList = control<QListWidget>(*window, "pat");

    // *.* lists every non-hidden file in the folder.
    patternCombo->setCurrentIndex(patternCombo->findText(QStringLiteral("*.*")));
    EXPECT_EQ(texts(fileList), (QStringList{"a.jpg", "c.gif"}));
    patternCombo->lineEdit()->selectAll();
    // Typing into the editable combo refilters at once, without Enter.
    QTest::keyClicks(patternCombo->lineEdit(), QStringLiteral("*.gif"));
    EXPECT_EQ(texts(fileList), (QStringList{"c.gif"}));

    // Enter opens the folder and never reaches the rename button.
    patternCombo->setCurrentIndex(0);
    folderList->setFocus();
    folderList->setCurrentRow(texts(folderList).indexOf(QStringLiteral("sub")));
    QTest::keyClick(folderList, Qt::Key_Return);
    EXPECT_EQ(window->folder(), dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(texts(fileList), (QStringList{"x.jpg", "y.doc"}));
    EXPECT_TRUE(questions().isEmpty());
    // setText without key presses also refilters, so the list follows any change of the combo's
    // text.
    patternCombo->lineEdit()->setText(QStringLiteral("*.doc"));
    EXPECT_EQ(texts(fileList), (QStringList{"y.doc"}));

    // A double-click on a folder of the path goes back up.
    const int up = texts(folderList).indexOf(QDir(dir.path()).dirName());
    ASSERT_GE(up, 0);
    const QPoint at = folderList->visualItemRect(folderList->item(up)).center();
    QTest::mouseClick(folderList->viewport(), Qt::LeftButton, {}, at); // the first click of the two
    QTest::mouseDClick(folderList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->folder(), dir.path());

    // Choosing a drive opens its root ("/" is always the first).
    auto* driveCombo = control<QComboBox>(*window, "drv");
    // Clearing the selection first makes choosing index 0 a real change, so the drive handler runs
    // even if index 0 was already current.
    driveCombo->setCurrentIndex(-1);
    driveCombo->setCurrentIndex(0);
    EXPECT_EQ(window->folder(), QStringLiteral("/"));
    EXPECT_EQ(texts(folderList).first(), QStringLiteral("/"));
}

TEST_F(FileRenamerDialogTest, RenameAsksThenRenamesAndSaysDone)
{
    for (const char* name : {"b.jpg", "a.jpg", "c.gif"})
        writeFile(dir.filePath(QString::fromLatin1(name)), name);
    auto window = open(dir.path());
    auto* rename = control<QPushButton>(*window, "Command1");

    // The first question is answered No, the second Yes.
    dialogs.answers = {false, true};
    rename->setFocus();
    QTest::keyClick(rename, Qt::Key_Return); // as good as a click
    EXPECT_EQ(questions(), QStringList{warningAsked});
    EXPECT_TRUE(messages().isEmpty());
    // After No the files are untouched.
    EXPECT_EQ(fileNames(dir.path()), (QStringList{"a.jpg", "b.jpg", "c.gif"}));

    control<QLineEdit>(*window, "txtPRE")->setText(QStringLiteral("pic"));
    QTest::mouseClick(rename, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{done});
    EXPECT_EQ(dialogs.callsOf(RecordingDialogs::Call::Tell).value(0).owner, window.get());
    // Matching files are renamed in name order with a four-digit counter from 0000 after the
    // prefix: a.jpg becomes pic0000.jpg and b.jpg pic0001.jpg, while c.gif does not match *.jpg
    // and keeps its name.
    EXPECT_EQ(fileNames(dir.path()), (QStringList{"c.gif", "pic0000.jpg", "pic0001.jpg"}));
    // Each file holds its original name, so this proves b.jpg took the second number.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("pic0001.jpg"))), "b.jpg");
    // The file list is refreshed with the new names.
    EXPECT_EQ(texts(control<QListWidget>(*window, "fil")),
              (QStringList{"pic0000.jpg", "pic0001.jpg"}));
    // The wait cursor set for the work is gone again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileRenamerDialogTest, BlockedNameIsReportedAndNothingRenamed)
{
    writeFile(dir.filePath(QStringLiteral("a.jpg")), "a");
    // A folder takes the first target name, so a.jpg cannot become vek_0000.jpg under the default
    // prefix.
    QDir(dir.path()).mkdir(QStringLiteral("vek_0000.jpg"));
    auto window = open(dir.path());
    // The question is answered Yes so the rename is attempted.
    dialogs.defaultAnswer = true;
    QTest::mouseClick(control<QPushButton>(*window, "Command1"), Qt::LeftButton);
    const QStringList told = messages();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(
        told[0].startsWith(QStringLiteral("%1|files renamer|").arg(int(QMessageBox::Warning))));
    // The warning names the blocking target in quotes.
    EXPECT_TRUE(told[0].contains(QStringLiteral("\"vek_0000.jpg\""))) << qPrintable(told[0]);
    EXPECT_EQ(fileNames(dir.path()), QStringList{"a.jpg"});
    // The cursor is restored on the failure path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileRenamerDialogTest, EmptyListAsksNothing)
{
    // Only a gif exists, so the *.jpg list is empty.
    writeFile(dir.filePath(QStringLiteral("a.gif")), "a");
    auto window = open(dir.path(), QStringLiteral("*.jpg"));
    QTest::mouseClick(control<QPushButton>(*window, "Command1"), Qt::LeftButton);
    // With nothing to rename the button neither asks nor reports.
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(fileNames(dir.path()), QStringList{"a.gif"});
}

TEST_F(FileRenamerDialogTest, EscClosesFromAnyControl)
{
    auto window = open(dir.path());
    // The same window is reused; each Esc hides it, so it is shown again at the top of each pass.
    for (const char* name : {"cmbEXT", "pat", "txtPRE"}) {
        window->show();
        QWidget* target = control<QWidget>(*window, name);
        // An editable combo's keys go to its line edit, so the Esc is sent there.
        if (auto* combo = qobject_cast<QComboBox*>(target))
            target = combo->lineEdit();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << name;
        // Esc rejects the dialog rather than accepting it.
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
}

// Left to the desktop's own dialogs the question is a real message box: Yes
// and No, No the default, the question icon.
TEST_F(FileRenamerDialogTest, QuestionBoxDefaultsToNo)
{
    writeFile(dir.filePath(QStringLiteral("a.jpg")), "a");
    // No dialogs object is passed, so the window shows a real QMessageBox.
    FileRenamerDialog window(dir.path(), QStringLiteral("*.jpg"));
    window.show();
    QMessageBox* seen = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    bool defaultIsNo = false;
    // The question box runs its own event loop inside the click, so this timer, firing in that
    // loop, inspects the box and closes it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // seen keeps the handler from acting on a box twice.
        if (!box || seen)
            return;
        seen = box;
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        defaultIsNo = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No);
        const bool twoButtons = box->buttons().size() == 2 && box->button(QMessageBox::Yes);
        // No refuses the rename; Ok lets an unexpected one-button box still close so the test
        // ends.
        box->button(twoButtons ? QMessageBox::No : QMessageBox::Ok)->click();
    });
    poll.start();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    poll.stop();

    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title + u'|' + text, warningTitleAndText);
    EXPECT_TRUE(defaultIsNo);
    // Answering No left the file as it was.
    EXPECT_EQ(fileNames(dir.path()), QStringList{"a.jpg"});
}
