// SPDX-License-Identifier: GPL-3.0-or-later

// What the user is told when a change fails, one row per failure: the line
// above the window's status bar, the tray icon's tip and --status, in German
// (the shipped file) and in the built-in Italian, the whole message each time.

#include "core/shell/control.h"
#include "core/wallpaper/setter/wallpapersetter.h"
#include "gui/parvela/parvelaapp.h"
#include "gui/parvela/remotecontrol.h"
#include "gui/parvela/settingswindow.h"
#include "gui/parvela/trayicon.h"
#include "support/recordingdesktop.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// How a refusal names the way tried: the tests' backend, and the session as
// this process's environment describes it.
QString triedWay()
{
    return QString(QStringLiteral("none (") +
                   describeSession(QProcessEnvironment::systemEnvironment()) +
                   QStringLiteral("): "));
}

struct Places
{
    QString pics;  // a folder of three good pictures
    QString other; // a second one, of two
    QString home;
};

// A folder's entry of "Folders" in Parvela.ini.
QByteArray folders(const QList<std::pair<QString, bool>>& list)
{
    QByteArray ini = "[Folders]\r\nNumber=" + QByteArray::number(list.size()) + "\r\n";
    for (int i = 0; i < list.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1).rightJustified(3, '0');
        ini += "Folder0" + n + "=" + list[i].first.toUtf8() + "\r\n";
        ini += "Folder1" + n + "=" + (list[i].second ? "1" : "0") + "\r\n";
    }
    return ini;
}

struct Row
{
    const char* what;
    // Writes the pictures and returns the settings; the pictures folders
    // exist with good pictures when it is called.
    std::function<QByteArray(const Places&)> arrange;
    // What happens after start-up, before the change is asked for.
    std::function<void(const Places&, ParvelaApp&, RecordingDesktop&)> before;
    // The whole message, German then Italian.
    std::function<QString(const Places&)> german;
    std::function<QString(const Places&)> italian;
    bool changes = false; // the wallpaper changes all the same
    // What else the change leaves behind.
    std::function<void(const Places&, ParvelaApp&)> after;
};

// Qt's own reasons, in the language of the translation the program loaded
// (German with deutsch.lang, as Qt's dialogs speak it): asked for once the
// program runs.
QString notAPicture()
{
    return QCoreApplication::translate("QImageReader", "Unsupported image format");
}

QString refersToAFolder()
{
    return QCoreApplication::translate("QSaveFile", "Filename refers to a directory");
}

} // namespace

TEST(Failures, EachIsToldInTheUsersLanguageUntilAChangeGoesWell)
{
    const QList<Row> rows = {
        {"a broken picture is passed by",
         [](const Places& s) {
             // Sequential order on a fresh list shows the second picture first.
             EXPECT_TRUE(writeFile(s.pics + QStringLiteral("/2.jpg"), "not a picture"));
             return folders({{s.pics, true}});
         },
         {},
         [](const Places& s) {
             return QStringLiteral("Das Bild %1/2.jpg kann nicht gelesen werden: %2")
                 .arg(s.pics, notAPicture());
         },
         [](const Places& s) {
             return QStringLiteral("Impossibile leggere l'immagine %1/2.jpg: %2")
                 .arg(s.pics, notAPicture());
         },
         true},
        {"no picture can be shown",
         [](const Places& s) {
             for (const char* name : {"/1.jpg", "/2.jpg", "/3.jpg"})
                 EXPECT_TRUE(writeFile(s.pics + QString::fromLatin1(name), "not a picture"));
             return folders({{s.pics, true}});
         },
         {},
         [](const Places& s) {
             return QStringLiteral("Keines der letzten 3 Bilder konnte angezeigt werden; das "
                                   "letzte, %1/1.jpg: %2")
                 .arg(s.pics, notAPicture());
         },
         [](const Places& s) {
             return QStringLiteral("Nessuna delle ultime 3 immagini si è potuta mostrare; "
                                   "l'ultima, %1/1.jpg: %2")
                 .arg(s.pics, notAPicture());
         }},
        {"no folder ticked",
         [](const Places& s) {
             return folders({{s.pics, false}});
         },
         {},
         [](const Places&) {
             return QStringLiteral("Kein Ordner ist angehakt: Haken Sie einen Ordner in der "
                                   "Ordnerliste an, um seine Bilder zu verwenden.");
         },
         [](const Places&) {
             return QStringLiteral("Nessuna cartella spuntata: spunta una cartella nella lista "
                                   "delle cartelle per usarne le immagini.");
         }},
        {"no pictures",
         [](const Places& s) {
             EXPECT_TRUE(QDir().mkpath(s.home + QStringLiteral("/empty")));
             return folders({{s.home + QStringLiteral("/empty"), true}});
         },
         {},
         [](const Places&) {
             return QStringLiteral("Die angehakten Ordner enthalten keine Bilder: Fügen Sie "
                                   "einen Ordner mit JPEG-Bildern hinzu oder haken Sie einen an.");
         },
         [](const Places&) {
             return QStringLiteral("Le cartelle spuntate non contengono immagini: aggiungi o "
                                   "spunta una cartella con immagini JPEG.");
         }},
        {"a ticked folder that cannot be read",
         [](const Places& s) {
             // Root reads a folder whatever its mode; nobody lists a file.
             return folders({{s.pics + QStringLiteral("/1.jpg"), true}});
         },
         {},
         [](const Places& s) {
             return QStringLiteral("Der Ordner %1/1.jpg kann nicht gelesen werden: %2")
                 .arg(s.pics, qt_error_string(ENOTDIR));
         },
         [](const Places& s) {
             return QStringLiteral("Impossibile leggere la cartella %1/1.jpg: %2")
                 .arg(s.pics, qt_error_string(ENOTDIR));
         }},
        {"a folder removed while Parvela runs",
         [](const Places& s) {
             return folders({{s.pics, true}, {s.other, true}});
         },
         [](const Places& s, ParvelaApp& app, RecordingDesktop&) {
             ASSERT_EQ(app.images().entryCount(), 5);
             ASSERT_TRUE(QDir(s.pics).removeRecursively());
         },
         [](const Places& s) {
             return QStringLiteral("Der Ordner %1 ist nicht mehr da (entfernt oder ausgehängt): "
                                   "Seine Bilder wurden aus der Liste genommen.")
                 .arg(s.pics);
         },
         [](const Places& s) {
             return QStringLiteral("La cartella %1 non c'è più (rimossa o smontata): le sue "
                                   "immagini sono state tolte dalla lista.")
                 .arg(s.pics);
         },
         true,
         [](const Places& s, ParvelaApp& app) {
             // No new walk: the other folder's pictures stay, the count follows.
             EXPECT_EQ(app.images().entryCount(), 2);
             EXPECT_TRUE(app.images().path(1).startsWith(s.other));
             ASSERT_EQ(app.settings().folders().size(), 2);
             EXPECT_EQ(app.settings().folders()[0].imageCount, QStringLiteral("0"));
             EXPECT_EQ(app.settings().folders()[1].imageCount, QStringLiteral("2"));
         }},
        {"the desktop refuses the wallpaper",
         [](const Places& s) {
             return folders({{s.pics, true}});
         },
         [](const Places&, ParvelaApp&, RecordingDesktop& desktop) {
             desktop.refusal = QStringLiteral("xfconf-query ended with exit status 1");
         },
         // The way tried and the session it was chosen for come first.
         [](const Places&) {
             return QString(
                 QStringLiteral("Der Desktop hat den neuen Hintergrund nicht übernommen: ") +
                 triedWay() + QStringLiteral("xfconf-query ended with exit status 1"));
         },
         [](const Places&) {
             return QString(QStringLiteral("Il desktop non ha accettato il nuovo sfondo: ") +
                            triedWay() + QStringLiteral("xfconf-query ended with exit status 1"));
         }},
        {"the wallpaper bitmap cannot be written",
         [](const Places& s) {
             // A folder where the bitmap goes: no file can take its name.
             EXPECT_TRUE(QDir().mkpath(s.home + QStringLiteral("/FromNET.bmp/x")));
             return folders({{s.pics, true}});
         },
         {},
         [](const Places& s) {
             return QStringLiteral("%1/FromNET.bmp kann nicht geschrieben werden: %2")
                 .arg(s.home, refersToAFolder());
         },
         [](const Places& s) {
             return QStringLiteral("Impossibile scrivere %1/FromNET.bmp: %2")
                 .arg(s.home, refersToAFolder());
         }},
    };

    for (const Row& row : rows) {
        for (const bool german : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (german ? " (deutsch)" : " (italiano)"));
            TempFolder dir;
            Places s{dir.filePath(QStringLiteral("pics")), dir.filePath(QStringLiteral("other")),
                     dir.filePath(QStringLiteral("home"))};
            for (const char* name : {"/1.jpg", "/2.jpg", "/3.jpg"})
                ASSERT_TRUE(writeSolidPicture(s.pics + QString::fromLatin1(name), QSize(64, 48),
                                              Qt::darkCyan));
            for (const char* name : {"/a.jpg", "/b.jpg"})
                ASSERT_TRUE(writeSolidPicture(s.other + QString::fromLatin1(name), QSize(64, 48),
                                              Qt::darkRed));
            QByteArray ini = row.arrange(s);
            if (german)
                ini += "[Language]\r\nCurrent=deutsch.lang\r\n";
            ASSERT_TRUE(writeFile(s.home + QStringLiteral("/Parvela.ini"), ini));

            RecordingDialogs dialogs;
            ParvelaApp app(AppPaths::inFolder(s.home), &SystemClock::instance(), &dialogs);
            if (german)
                app.setInstalledDataFolders({QStringLiteral(PARVELA_SOURCE_DIR "/data")});
            QProcessEnvironment env;
            env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
            app.setLocaleEnvironment(env);
            auto desktop = std::make_shared<RecordingDesktop>();
            app.changer().setSetterFactory(RecordingSetter::factory(desktop));
            QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
            ASSERT_TRUE(app.startUp());
            ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
            if (row.before)
                row.before(s, app, *desktop);

            QSignalSpy changed(&app, &ParvelaApp::wallpaperChanged);
            app.scheduler().changeNow();
            if (app.isChanging())
                ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }, 10000));
            EXPECT_EQ(!changed.isEmpty() && changed.last().first().toBool(), row.changes);

            if (row.after)
                row.after(s, app);
            const QString expected = german ? row.german(s) : row.italian(s);
            EXPECT_EQ(app.window()->failureText(), expected);
            EXPECT_EQ(app.failureMessage(), expected);
            // The tray icon's tip keeps its state line and adds the failure.
            ASSERT_NE(app.tray(), nullptr);
            const QStringList tip = app.tray()->toolTip().split(u'\n');
            EXPECT_GE(tip.size(), 2);
            EXPECT_FALSE(tip.first().isEmpty());
            EXPECT_TRUE(app.tray()->toolTip().endsWith(u'\n' + expected))
                << qPrintable(app.tray()->toolTip());
            const control::Answer status = answerControlCommand(app, control::Command::Status);
            EXPECT_TRUE(status.text.endsWith(QStringLiteral("; last change failed: ") + expected))
                << qPrintable(status.text);
            // The scheduler's tick rewrites the first panel, not the failure.
            app.window()->setStatusText(QStringLiteral("12:00"));
            EXPECT_EQ(app.window()->failureText(), expected);

            // A change that goes well takes the message away.
            desktop->refusal.clear();
            QDir(s.home + QStringLiteral("/FromNET.bmp")).removeRecursively();
            app.settings().setFolders({{s.other, true, QString()}});
            QSignalSpy rebuilt(&app.imageListBuilder(), &ImageListBuilder::finished);
            app.imageListBuilder().rebuild();
            ASSERT_TRUE(waitUntil([&] { return rebuilt.count() > 0; }, 10000));
            const qsizetype ended = changed.count();
            ASSERT_TRUE(app.scheduler().changeNow());
            ASSERT_TRUE(waitUntil([&] { return changed.count() > ended; }, 10000));
            EXPECT_TRUE(changed.last().first().toBool());
            EXPECT_EQ(app.window()->failureText(), QString());
            EXPECT_FALSE(app.tray()->toolTip().contains(u'\n'));
            EXPECT_FALSE(answerControlCommand(app, control::Command::Status)
                             .text.contains(QStringLiteral("failed")));
        }
    }
}

TEST(Failures, AFolderPluggedInAgainComesBackAtTheNextChange)
{
    TempFolder dir;
    const QString stick = dir.filePath(QStringLiteral("stick"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const QString& path :
         QStringList{stick + QStringLiteral("/1.jpg"), other + QStringLiteral("/a.jpg"),
                     other + QStringLiteral("/b.jpg")})
        ASSERT_TRUE(writeSolidPicture(path, QSize(64, 48), Qt::darkCyan));
    ASSERT_TRUE(
        writeFile(home + QStringLiteral("/Parvela.ini"), folders({{stick, true}, {other, true}})));
    RecordingDialogs dialogs;
    ParvelaApp app(AppPaths::inFolder(home), &SystemClock::instance(), &dialogs);
    auto desktop = std::make_shared<RecordingDesktop>();
    app.changer().setSetterFactory(RecordingSetter::factory(desktop));
    QSignalSpy ready(&app, &ParvelaApp::startUpFinished);
    ASSERT_TRUE(app.startUp());
    ASSERT_TRUE(waitUntil([&] { return ready.count() > 0; }, 10000));
    ASSERT_EQ(app.images().entryCount(), 3);

    QSignalSpy changed(&app, &ParvelaApp::wallpaperChanged);
    QSignalSpy rebuilt(&app.imageListBuilder(), &ImageListBuilder::finished);
    auto change = [&] {
        const qsizetype before = changed.count();
        app.scheduler().changeNow();
        return waitUntil([&] { return changed.count() > before && !app.isChanging(); }, 10000);
    };
    ASSERT_TRUE(QDir(stick).removeRecursively()); // unplugged
    ASSERT_TRUE(change());
    EXPECT_EQ(app.images().entryCount(), 2);
    EXPECT_EQ(app.pictureChanger().failure().code, FailureCode::FolderGone);
    EXPECT_TRUE(rebuilt.isEmpty()); // no walk for a folder gone

    ASSERT_TRUE(writeSolidPicture(stick + QStringLiteral("/1.jpg"), QSize(64, 48), Qt::darkRed));
    ASSERT_TRUE(change());
    ASSERT_TRUE(waitUntil([&] { return rebuilt.count() > 0; }, 10000));
    EXPECT_EQ(app.images().entryCount(), 3);
    EXPECT_EQ(app.settings().folders()[0].imageCount, QStringLiteral("1"));
    EXPECT_FALSE(app.pictureChanger().failure().failed());
}
