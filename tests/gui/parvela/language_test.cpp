// SPDX-License-Identifier: GPL-3.0-or-later

// Languages in the running program: the menu, a choice applied to every text
// at once and remembered, what start-up loads, the calendar dialog's file, the
// shipped languages at the window's fixed size and giving every text shown,
// and Qt's own dialogs in the chosen language.

#include "gui/parvela/parvelaapp.h"

#include "controls.h"
#include "core/library/markedlist.h"
#include "gui/parvela/about.h"
#include "gui/parvela/calendardialog.h"
#include "gui/parvela/folderlist.h"
#include "gui/parvela/netlistactions.h"
#include "gui/parvela/settingswindow.h"
#include "gui/parvela/statusbar.h"
#include "gui/parvela/trayicon.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"
#include "support/visibletexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A language file with a Language, a Main and a Menu section and CRLF line ends. Many keys are
// left out on purpose, so tests can check which texts keep their previous value.
const QByteArray Deutsch =
    "[Language]\r\nLang=deutsch\r\n"
    "[Main]\r\nlblTIT0=Quelle\r\ntabGEN2=lokale Ordner\r\n"
    "chkAUTO=automatisch\r\ncmdNET=Webseite\r\nlvwELE1=Ordner\r\n"
    "lvwIMG1=Gr\xC3\xB6\xC3\x9F"
    "e\r\n"
    "chkAUTOmt=Automatisch\r\nchkAUTOms=Erste Zeile.\xC2\xA7Zweite Zeile.\r\n"
    "lvwELEmt=Ordner\r\nlvwELEms=Die Ordner.\r\n"
    "addFOLDERmt=Keine Bilder\r\nmsgNEXTUPDATEms=n\xC3\xA4"
    "chster Wechsel\r\n"
    "[Menu]\r\nMain1=Hintergrund &wechseln\r\nMain4=Sp&rache\r\n"
    "Folder1=&Hinzuf\xC3\xBCgen\r\nPreview1=&Vorschau...\r\n";
// No "Language" section, and nothing but menu captions.
const QByteArray MenuOnly = "[Menu]\r\nMain1=&Change the desktop\r\n";

// Keeps a home folder for the settings and the user's language files, and share/parvela for the
// installed ones, both inside one temporary folder.
class LanguageAppTest : public ::testing::Test
{
protected:
    QString home() const { return dir.filePath(QStringLiteral("home")) + u'/'; }
    QString share() const { return dir.filePath(QStringLiteral("share/parvela")) + u'/'; }
    QString settingsPath() const { return home() + QStringLiteral("Parvela.ini"); }

    // Fixes LANG so the locale rule does not depend on the machine. Start-up then counts as
    // finished only once startUpFinished arrives, within 10 s.
    void start(const QByteArray& settings, const char* lang = "C.UTF-8")
    {
        ASSERT_TRUE(writeFile(settingsPath(), settings));
        app = std::make_unique<ParvelaApp>(AppPaths::inFolder(home()), &SystemClock::instance(),
                                           &dialogs);
        app->setInstalledDataFolders({share()});
        QProcessEnvironment env;
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        app->setLocaleEnvironment(env);
        // The spy exists before startUp runs, so a signal emitted during startUp is still counted.
        QSignalSpy ready(app.get(), &ParvelaApp::startUpFinished);
        ASSERT_TRUE(app->startUp());
        ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    }

    template <typename T = QWidget> T* ctl(const char* name, int index = -1) const
    {
        return index < 0 ? control<T>(app->window(), QString::fromLatin1(name))
                         : control<T>(app->window(), QString::fromLatin1(name), index);
    }
    QString header(const char* list, int column) const
    {
        return ctl<QTreeView>(list)->model()->headerData(column, Qt::Horizontal).toString();
    }
    QAction* languageItem(int i) const
    {
        // The language menu's items are named pLANG(0), pLANG(1), … in menu order.
        return app->tray()->languageMenu()->findChild<QAction*>(QStringLiteral("pLANG(%1)").arg(i));
    }

    TempFolder dir;
    RecordingDialogs dialogs;
    std::unique_ptr<ParvelaApp> app;
};

TEST_F(LanguageAppTest, AChosenLanguageChangesEveryTextAtOnceAndIsRemembered)
{
    ASSERT_TRUE(writeFile(share() + "deutsch.lang", Deutsch));
    ASSERT_TRUE(writeFile(home() + "mine.lang", MenuOnly));
    // A settings file without a Language section, and LANG set to C.UTF-8.
    start("[Auto]\r\nEnabled=1\r\n");
    // No language chosen, and neither the locale's nor English: the built-in texts.
    EXPECT_EQ(ctl<QPushButton>("cmdNET")->text(), "pagina web");
    EXPECT_EQ(app->settings().currentLanguage(), QString());

    // One item per file in name order; a file without "Language" has an
    // empty caption.
    ASSERT_TRUE(app->tray()->languageMenu()->menuAction()->isEnabled());
    // deutsch.lang from share and mine.lang from home form one list, sorted by file name.
    ASSERT_EQ(app->tray()->languageMenu()->actions().size(), 2);
    EXPECT_EQ(languageItem(0)->text(), "deutsch");
    EXPECT_EQ(languageItem(1)->text(), QString());

    languageItem(0)->trigger();
    // Each group box title is shown with a space on both sides of the file's value.
    EXPECT_EQ(ctl<QGroupBox>("lblTIT", 0)->title(), " Quelle ");
    EXPECT_EQ(ctl<QGroupBox>("picTAB", 0)->title(), " lokale Ordner ");
    EXPECT_EQ(ctl<QAbstractButton>("chkAUTO")->text(), "automatisch");
    EXPECT_EQ(ctl<QPushButton>("cmdNET")->text(), "Webseite");
    // A key missing from the file leaves the caption as it was: cmdCHANGE, column 2 of lvwELE and
    // M_END keep their built-in texts.
    EXPECT_EQ(ctl<QPushButton>("cmdCHANGE")->text(), "cambia desktop"); // no key: stays
    EXPECT_EQ(header("lvwELE", 1), "Ordner");
    EXPECT_EQ(header("lvwELE", 2), "immagini");
    EXPECT_EQ(header("lvwIMG", 2), QString::fromUtf8("Größe"));
    // The marker between the two sentences in the file's value comes out as a line break in the
    // hover text.
    EXPECT_EQ(app->window()->hoverTexts().value("chkAUTO").text, "Erste Zeile.\nZweite Zeile.");
    EXPECT_EQ(app->window()->hoverTexts().value("chkAUTO").title, "Automatisch");
    EXPECT_EQ(app->window()->folderList()->texts().hoverTitle, "Ordner");
    EXPECT_EQ(app->window()->folderList()->texts().noImagesTitle, "Keine Bilder");
    EXPECT_EQ(app->tray()->action("m_upd")->text(), "Hintergrund &wechseln");
    EXPECT_EQ(app->tray()->action("m_lang")->text(), "Sp&rache");
    EXPECT_EQ(app->tray()->action("M_END")->text(), "&Esci");
    EXPECT_EQ(app->window()->folderList()->menu()->actions().first()->text(),
              QString::fromUtf8("&Hinzufügen"));
    EXPECT_EQ(app->window()->netActions()->menu()->actions().first()->text(), "&Vorschau...");
    EXPECT_TRUE(control<MainStatusBar>(app->window(), "sBAR")
                    ->panelText()
                    .startsWith(QString::fromUtf8("nächster Wechsel: ")));
    // Remembered at once, without "salva impostazioni".
    EXPECT_EQ(app->settings().currentLanguage(), "deutsch.lang");
    EXPECT_TRUE(readFile(settingsPath()).endsWith("[Language]\r\nCurrent=deutsch.lang\r\n"));

    // A second language leaves the first one's texts where it has none.
    languageItem(1)->trigger();
    EXPECT_EQ(app->tray()->action("m_upd")->text(), "&Change the desktop");
    EXPECT_EQ(ctl<QPushButton>("cmdNET")->text(), "Webseite");
    EXPECT_EQ(app->tray()->action("m_lang")->text(), "Sp&rache");
    EXPECT_TRUE(readFile(settingsPath()).endsWith("[Language]\r\nCurrent=mine.lang\r\n"));
}

TEST_F(LanguageAppTest, StartUpLoadsTheChosenOrTheLocalesLanguage)
{
    const struct
    {
        const char* name;
        QList<std::pair<QString, QByteArray>> files; // path under the test folder, bytes
        QByteArray settings;
        const char* lang;
        const char* webPage; // m_webPageButton's caption after start-up
        const char* current; // "Language"/"Current" in the file after start-up
    } cases[] = {
        {"the chosen file",
         {{"share/parvela/deutsch.lang", Deutsch}, {"share/parvela/italiano.lang", "[x]\r\n"}},
         "[Language]\r\nCurrent=deutsch.lang\r\n",
         "C",
         "Webseite",
         "deutsch.lang"},
        {"a vanished file changes nothing",
         {{"share/parvela/deutsch.lang", Deutsch}},
         "[Language]\r\nCurrent=klingon.lang\r\n",
         "de_DE.UTF-8",
         "pagina web",
         "klingon.lang"},
        {"first start: the locale's",
         {{"share/parvela/deutsch.lang", Deutsch},
          {"share/parvela/italiano.lang", "[Main]\r\ncmdNET=pagina internet\r\n"}},
         "",
         "de_DE.UTF-8",
         "Webseite",
         "deutsch.lang"},
        {"first start: else English",
         {{"share/parvela/deutsch.lang", Deutsch},
          {"share/parvela/english.lang", "[Main]\r\ncmdNET=web page\r\n"},
          {"share/parvela/italiano.lang", "[Main]\r\ncmdNET=pagina internet\r\n"}},
         "",
         "pt_BR.UTF-8",
         "web page",
         "english.lang"},
        {"first start: the C locale's is English",
         {{"share/parvela/english.lang", "[Main]\r\ncmdNET=web page\r\n"},
          {"share/parvela/italiano.lang", "[Main]\r\ncmdNET=pagina internet\r\n"}},
         "",
         "C",
         "web page",
         "english.lang"},
        {"first start: without English, Italian",
         {{"share/parvela/deutsch.lang", Deutsch},
          {"share/parvela/italiano.lang", "[Main]\r\ncmdNET=pagina internet\r\n"}},
         "",
         "pt_BR.UTF-8",
         "pagina internet",
         "italiano.lang"},
        {"the user's file hides the installed one",
         {{"share/parvela/deutsch.lang", Deutsch},
          {"home/deutsch.lang", "[Main]\r\ncmdNET=meine Seite\r\n"}},
         "[Language]\r\nCurrent=deutsch.lang\r\n",
         "C",
         "meine Seite",
         "deutsch.lang"},
        {"made on Windows",
         {{"home/francais.lang", "[Main]\r\ncmdNET=page \xE0 visiter\r\n"}},
         "[Language]\r\nCurrent=francais.lang\r\n",
         "C",
         "page \xC3\xA0 visiter",
         "francais.lang"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous app is destroyed before its folder is wiped; as the last test shows, a
        // running app makes a second start on the same folder fail.
        app.reset();
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        for (const auto& [path, bytes] : c.files)
            ASSERT_TRUE(writeFile(dir.filePath(path), bytes));
        start(c.settings, c.lang);
        EXPECT_EQ(ctl<QPushButton>("cmdNET")->text(), QString::fromUtf8(c.webPage));
        EXPECT_EQ(app->settings().currentLanguage(), QString::fromUtf8(c.current));
        const QByteArray written = readFile(settingsPath());
        // Exactly one Language/Current pair, so start-up never adds the section a second time.
        EXPECT_EQ(written.count("[Language]\r\nCurrent="), 1) << written.constData();
        const QByteArray current = QByteArray("Current=") + c.current + QByteArray("\r\n");
        EXPECT_TRUE(written.contains(current)) << written.constData();
    }
}

TEST_F(LanguageAppTest, WithoutLanguageFilesTheMenuKeepsItsItalianItemDisabled)
{
    // An empty settings file and no language files.
    start("");
    EXPECT_FALSE(app->tray()->languageMenu()->menuAction()->isEnabled());
    ASSERT_EQ(app->tray()->languageMenu()->actions().size(), 1);
    EXPECT_EQ(languageItem(0)->text(), "italiano");
    // With no files, start-up writes no Language section.
    EXPECT_EQ(readFile(settingsPath()).count("[Language]"), 0);
}

TEST_F(LanguageAppTest, TheCalendarDialogReadsTheCurrentFileWhereItIs)
{
    // Adds a Calendario section to the installed file, which is the one the dialog must read
    // because it is the current language's file.
    ASSERT_TRUE(writeFile(share() + "deutsch.lang", Deutsch +
                                                        "[Calendario]\r\ncmdOK=&\xC3\x9C"
                                                        "bernehmen\r\nlblSHADOW=Schatten:\r\n"));
    start("[Language]\r\nCurrent=deutsch.lang\r\n");
    QString ok;
    QString shadow;
    // Runs once the dialog's modal loop has started; it reads the two captions and rejects the
    // dialog, so customizeCalendar returns.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<CalendarDialog*>(dialog)) {
            ok = control<QPushButton>(d, "cmdOK")->text();
            shadow = control<QLabel>(d, "lblSHADOW")->text();
            d->reject();
        }
    });
    app->customizeCalendar();
    EXPECT_EQ(ok, QString::fromUtf8("&Übernehmen"));
    EXPECT_EQ(shadow, "Schatten:");
}

// ------------------------------------------------ shipped files, fixed size

// A caption the control shows whole: its text is no wider than the part of
// the control the style draws text in, and the control lies inside the
// frame that holds it.
void expectFits(QWidget* control)
{
    SCOPED_TRACE(control->objectName().toStdString());
    QString text;
    QRect textRect = control->rect();
    // For a button, the width available to text is the style's contents rectangle for its kind.
    // For a label it is the whole control.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        text = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const QStyle::SubElement element =
            qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
            : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                  : QStyle::SE_PushButtonContents;
        textRect = button->style()->subElementRect(element, &option, button);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
    }
    // Removes each "&" that is not followed by another "&": "&Esci" becomes "Esci", and "a&&b"
    // becomes "a&b".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    EXPECT_LE(control->fontMetrics().horizontalAdvance(text), textRect.width())
        << text.toStdString();
    QWidget* frame = control->parentWidget();
    // Climbs to the nearest group box, or to the top-level window when there is none.
    while (frame && !qobject_cast<QGroupBox*>(frame) && !frame->isWindow())
        frame = frame->parentWidget();
    const QRect inFrame(control->mapTo(frame, QPoint(0, 0)), control->size());
    EXPECT_TRUE(frame->rect().contains(inFrame));
}

TEST(ShippedLanguagesOnTheWindow, EveryCaptionFitsTheWindowsFixedLayout)
{
    const QString folder = QStringLiteral(PARVELA_SOURCE_DIR "/data/");
    const QList<LanguageFile> shipped = LanguageFiles({folder}).list();
    ASSERT_FALSE(shipped.isEmpty());
    for (const LanguageFile& file : shipped) {
        SCOPED_TRACE(file.fileName.toStdString());
        SettingsModel model;
        SettingsWindow window(&model);
        // Set before the language is applied and the window is shown, the same way as in
        // AControlWithoutTextsShowsNoBalloon.
        model.setChangeOnRun(true);
        window.applyLanguage(readLanguageTexts(file.path));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty())
                expectFits(button);
        }
        // These two labels are checked by name; the loop above covers only buttons.
        for (const char* label : {"lblAUTO2", "lblMESI"})
            expectFits(control(&window, QString::fromLatin1(label)));
        // The frames' captions: the style's title rectangle is cut to the frame.
        for (QGroupBox* frame : window.findChildren<QGroupBox*>()) {
            if (!frame->isVisible())
                continue;
            SCOPED_TRACE(frame->objectName().toStdString());
            QFont bold = frame->font();
            const int wanted = QFontMetrics(bold).horizontalAdvance(frame->title());
            // The title must be narrower than the frame less 8 pixels.
            EXPECT_LT(wanted, frame->width() - 8);
        }
    }
}

} // namespace

// ------------------------------------------- shipped files, every text given

TEST_F(LanguageAppTest, EveryShippedLanguageGivesEveryTextOfTheWindowsMenusAndDialogs)
{
    const QString data = QStringLiteral(PARVELA_SOURCE_DIR "/data/");
    const QList<LanguageFile> files = LanguageFiles({data}).list();
    // The test expects exactly five shipped language files.
    ASSERT_EQ(files.size(), 5);
    // Texts that are no language's: names, numbers, the calendar's sample.
    const QRegularExpression noWords(QStringLiteral("^[\\d\\s.,:()/%-]*$"));
    const QSet<QString> names = {QStringLiteral("Parvela"), QStringLiteral("Parvela v. 1"),
                                 About::programVersionText()};
    for (const LanguageFile& file : files) {
        SCOPED_TRACE(file.fileName.toStdString());
        app.reset();
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(share()));
        ASSERT_TRUE(QFile::copy(file.path, share() + file.fileName));
        // Each file is the only one installed and is chosen in the settings, so every text shown
        // must come from it.
        start("[Language]\r\nCurrent=" + file.fileName.toUtf8() + "\r\n");
        const QSet<QString> values = languageFileValues(file.path);
        // A text passes if the file has it as some value, if it is one of the program names, or if
        // it has no words. Otherwise a failure is recorded and the checks go on.
        auto expectGiven = [&](const QString& where, const QString& text) {
            if (values.contains(text) || names.contains(text) || noWords.match(text).hasMatch())
                return;
            ADD_FAILURE() << where.toStdString() << " shows \"" << text.toStdString()
                          << "\", which the file does not give";
        };

        SettingsWindow* window = app->window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        for (const auto& [name, text] : visibleTexts(window)) {
            // The status bar's panels show figures and times, not captions;
            // the dual-screen switch's tip goes with the caption it is to get.
            if (name.startsWith(QStringLiteral("sBAR")) || name == QStringLiteral("title") ||
                name.startsWith(QStringLiteral("chkDUAL")))
                continue;
            expectGiven(name, text);
        }
        for (const char* list : {"lvwELE", "lvwIMGl", "lvwARC", "lvwIMG"}) {
            auto* view = ctl<QTreeView>(list);
            QAbstractItemModel* model = view->model();
            // Only columns the user can see count: hidden columns and zero-width columns are
            // skipped.
            for (int c = 0; c < model->columnCount(); ++c)
                if (!view->isColumnHidden(c) && view->columnWidth(c) > 0)
                    expectGiven(QString::fromLatin1(list),
                                model->headerData(c, Qt::Horizontal).toString());
        }
        EXPECT_EQ(sharedCaptions(window), QStringList());

        // The tray menu and the icon's tip in both modes.
        for (QAction* entry : app->tray()->menu()->actions()) {
            if (!entry->isSeparator())
                expectGiven(entry->objectName(), entry->text());
        }
        // The tray tip is checked in both modes. Only the words after its last " - " are compared.
        for (const bool automatic : {false, true}) {
            app->settings().setAutoEnabled(automatic);
            const QString tip = app->tray()->toolTip();
            expectGiven(QStringLiteral("tray tip"), tip.mid(tip.lastIndexOf(" - ") + 3));
        }
        expectGiven(QStringLiteral("updating tip"), app->tray()->tipWords().updating);

        // The calendar dialog and the about box.
        CalendarDialog calendar(app->changer().calendarStyles(), settingsPath(),
                                app->languageFiles().pathOf(file.fileName), window);
        calendar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
        expectGiven(QStringLiteral("calendar title"), calendar.windowTitle());
        for (const auto& [name, text] : visibleTexts(&calendar)) {
            // The sample month shows the locale's month and weekday names.
            if (name.startsWith(QStringLiteral("lbl")) && name != QStringLiteral("lblSHADOW"))
                continue;
            expectGiven(name, text);
        }
        EXPECT_EQ(sharedCaptions(&calendar), QStringList());
        calendar.close();

        app->showAbout();
        ASSERT_NE(app->aboutBox(), nullptr);
        for (const auto& [name, text] : visibleTexts(app->aboutBox()))
            expectGiven(name, text);
        EXPECT_EQ(sharedCaptions(app->aboutBox()), QStringList());
        app->aboutBox()->close();
    }
}

TEST_F(LanguageAppTest, QtsOwnDialogsFollowTheChosenLanguage)
{
    const QString data = QStringLiteral(PARVELA_SOURCE_DIR "/data/");
    ASSERT_TRUE(QDir().mkpath(share()));
    for (const char* name : {"deutsch.lang", "english.lang"})
        ASSERT_TRUE(QFile::copy(data + name, share() + name));
    // Without Qt's German translation file on this machine, the test is skipped and not failed.
    if (!QFile::exists(QtTranslation::folder() + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed in "
                     << QtTranslation::folder().toStdString();
    // A fresh message box for each call, so its Cancel caption shows whichever Qt translation is
    // installed at that moment.
    auto cancelCaption = [] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                        QMessageBox::Cancel);
        return box.button(QMessageBox::Cancel)->text();
    };
    start("[Language]\r\nCurrent=deutsch.lang\r\n");
    EXPECT_EQ(app->qtTranslationLocale(), "de");
    EXPECT_EQ(cancelCaption(), "Abbrechen");
    // Switching replaces it: English is Qt's own.
    app->applyLanguageFile(QStringLiteral("english.lang"));
    EXPECT_EQ(cancelCaption(), "Cancel");
    app->applyLanguageFile(QStringLiteral("deutsch.lang"));
    EXPECT_EQ(cancelCaption(), "Abbrechen");
    app.reset();
    // Destroying the app removes its translation.
    EXPECT_EQ(cancelCaption(), "Cancel"); // nothing is left installed
}

TEST_F(LanguageAppTest, StartUpRefusalsSpeakTheLanguageStartUpWouldLoad)
{
    const QString data = QStringLiteral(PARVELA_SOURCE_DIR "/data/");
    ASSERT_TRUE(QDir().mkpath(share()));
    ASSERT_TRUE(QFile::copy(data + "deutsch.lang", share() + "deutsch.lang"));
    ASSERT_TRUE(QFile::copy(data + "english.lang", share() + "english.lang"));
    // The chosen language: another Parvela runs on the folder.
    start("[Language]\r\nCurrent=deutsch.lang\r\n");
    RecordingDialogs secondDialogs;
    ParvelaApp second(AppPaths::inFolder(home()), &SystemClock::instance(), &secondDialogs);
    second.setInstalledDataFolders({share()});
    EXPECT_FALSE(second.startUp());
    EXPECT_EQ(secondDialogs.told(), QStringList{QString::fromUtf8("Parvela läuft bereits.")});

    // A first start's: the folder cannot be made, in the C locale.
    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(writeFile(file, "not a folder"));
    RecordingDialogs thirdDialogs;
    ParvelaApp third(AppPaths::inFolder(file + QStringLiteral("/parvela")),
                     &SystemClock::instance(), &thirdDialogs);
    third.setInstalledDataFolders({share()});
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    // Without settings, the C locale leads to english.lang, which is installed here, so the
    // refusal is expected in English.
    third.setLocaleEnvironment(env);
    EXPECT_FALSE(third.startUp());
    ASSERT_EQ(thirdDialogs.told().size(), 1);
    EXPECT_TRUE(thirdDialogs.told().first().startsWith(
        QStringLiteral("Parvela cannot use its folder:\n") + file + QStringLiteral("/parvela")))
        << qPrintable(thirdDialogs.told().first());
}
