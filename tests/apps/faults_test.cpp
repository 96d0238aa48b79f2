// SPDX-License-Identifier: GPL-3.0-or-later

// What faults leave behind, for the files the two programs write: a full disk,
// a kill at a random moment, a folder removed while it is walked, a picture
// removed between the listing and the change. Every time the earlier file is
// still whole or the new one is whole, never a mix, and a program that was
// not killed says what failed and goes on.

#include "core/creator/renamer.h"
#include "core/library/picturefiles.h"
#include "core/packs/packformat.h"
#include "core/settings/settingsfile.h"
#include "core/settings/settingsmodel.h"
#include "core/wallpaper/bmpwriter.h"
#include "faultcontent.h"
#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// While it lives, this process cannot make a file longer than `bytes`: a
// write past it fails with EFBIG, as on a full disk, instead of raising the
// signal that would end the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        if (m_old.rlim_max != RLIM_INFINITY && m_old.rlim_max < bytes)
            limit.rlim_cur = m_old.rlim_max;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

struct Outcome
{
    bool ok = false;
    QString message; // the error a core call returned, or a program's error stream
};

// `program` with `arguments`, run with its files limited to `blocks` 512-byte
// blocks and SIGXFSZ ignored, as on a disk with that much room left; as it
// stands when `blocks` is negative.
QStringList withFileLimit(const QString& program, const QStringList& arguments, int blocks)
{
    if (blocks < 0)
        return QStringList{program} + arguments;
    return QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                       program} +
           arguments;
}

// Runs a program to its end, with `blocks` as in withFileLimit().
ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& env, int blocks = -1,
                         const QByteArray& input = {})
{
    const QStringList command = withFileLimit(program, arguments, blocks);
    return runProcess(command.first(), command.mid(1), env, 60000, input);
}

// Every file under `folder`, by its path relative to it, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// Root may write into any folder: a row about a folder the user may not write
// runs its program as "nobody" then, through setpriv. Empty when that cannot
// be done.
QStringList asUnprivileged(const QString& program, const QStringList& arguments)
{
    if (::geteuid() != 0)
        return QStringList{program} + arguments;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    return QStringList{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), program} +
           arguments;
}

// A temporary folder in /tmp, which every user can pass through: the test's
// own temporary folder may be private to root.
class PublicTempFolder : public QTemporaryDir
{
public:
    PublicTempFolder() : QTemporaryDir(QStringLiteral("/tmp/parvela-test-XXXXXX")) {}

    // Hands the folder and everything in it to the user asUnprivileged() runs
    // programs as, so that only the modes a row sets stand in its way.
    bool handOver() const
    {
        if (::geteuid() != 0)
            return true;
        bool ok = ::lchown(QFile::encodeName(path()).constData(), 65534, 65534) == 0;
        QDirIterator it(path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ok = ::lchown(QFile::encodeName(it.next()).constData(), 65534, 65534) == 0 && ok;
        return ok;
    }
};

// A picture of coloured noise: it compresses badly, so its contact sheet and
// its bitmap are large.
QImage noise(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = rng.generate() | 0xff000000u;
    }
    return image;
}

// The pack list reads back whole with the programs' own readers: every
// picture of `names`, in order, under `address`, and nothing else.
::testing::AssertionResult packIsWhole(const QString& path, const QStringList& names,
                                       const QString& address)
{
    const QByteArray bytes = readFile(path);
    if (!bytes.endsWith("\r\n"))
        return ::testing::AssertionFailure()
               << "the last line of " << path.toStdString() << " is cut";
    const PackCatalogue catalogue = readPackCatalogue(path);
    const QList<PackListEntry> listing = readPackListing(path, catalogue.password);
    if (catalogue.imageCount != names.size() || listing.size() != names.size())
        return ::testing::AssertionFailure() << path.toStdString() << " lists " << listing.size()
                                             << " pictures, not " << names.size();
    for (int i = 0; i < names.size(); ++i) {
        if (listing[i].address != address + names[i] || listing[i].sizeText == u"???")
            return ::testing::AssertionFailure() << "line " << i << " of " << path.toStdString()
                                                 << " is " << listing[i].address.toStdString();
    }
    return ::testing::AssertionSuccess();
}

const QString kSite = QStringLiteral("https://example.org/packs/");

// A Parvela home with earlier settings and an earlier wallpaper bitmap, and a
// picture folder with an earlier pack list and contact sheet, made when the
// folder held two of its three pictures.
class EarlierFiles
{
public:
    EarlierFiles()
    {
        EXPECT_TRUE(QDir().mkpath(pics()));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(noise({320, 240}, i).save(pics() + QStringLiteral("/%1.jpg").arg(i)));
        EXPECT_TRUE(writeFile(ini(), "[Internet]\r\nhomeURL=https://example.org/old/\r\n"
                                     "[Language]\r\nCurrent=italiano.lang\r\n"
                                     "[Folders]\r\nNumber=1\r\nFolder0001=" +
                                         pics().toUtf8() + "\r\nFolder1001=1\r\n"));
        EXPECT_TRUE(saveBmp24(noise({64, 48}, 7), bitmap()));
        PackContent earlier;
        earlier.baseAddress = address();
        earlier.images = {{QStringLiteral("0.jpg"), 10}, {QStringLiteral("1.jpg"), 20}};
        earlier.stamp = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        earlier.locale = QLocale::c();
        EXPECT_TRUE(writePack(pack(), earlier, nullptr));
        EXPECT_TRUE(writeSolidPicture(sheet(), {560, 180}, Qt::gray));
    }

    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString ini() const { return home() + QStringLiteral("/Parvela.ini"); }
    QString bitmap() const { return home() + QStringLiteral("/FromNET.bmp"); }
    QString pics() const { return root.filePath(QStringLiteral("pics")); }
    QString pack() const { return pics() + QStringLiteral("/001_pics.wlp"); }
    QString sheet() const { return pics() + QStringLiteral("/wlp_preview.jpg"); }
    QString address() const { return kSite + QStringLiteral("001_pics/"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = parvelaEnvironment(home());
        env.insert(QStringLiteral("TESSORIN_HOME"), root.filePath(QStringLiteral("tessorin")));
        return env;
    }

    TempFolder root;
};

// A 400 x 300 wallpaper bitmap: headers and rows of 1200 bytes.
constexpr rlim_t BitmapBytes = 54 + 300 * 1200;
// One of 6000 x 20: its rows of 18,000 bytes are longer than Qt's write
// buffer and go to the system one by one.
constexpr QSize WideBitmap(6000, 20);
constexpr rlim_t WideBitmapBytes = 54 + 20 * 18000;

Outcome saveBitmap(const EarlierFiles& f, rlim_t room, QSize size = {400, 300})
{
    const QImage wallpaper = noise(size, 11);
    Failure failure;
    FileSizeLimit limit(room);
    EXPECT_TRUE(limit.isSet());
    const bool saved = saveBmp24(wallpaper, f.bitmap(), &failure);
    return Outcome{saved, failure.logText()};
}

} // namespace

// A write that runs out of room fails as a whole: the earlier file keeps its
// bytes, no temporary file stays behind, and the caller hears which file and
// the system's reason (EFBIG here, which the file size limit gives for a full
// disk).
TEST(Faults, AFullDiskKeepsTheEarlierFileAndSaysWhichFailed)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    struct Case
    {
        const char* what;
        std::function<Outcome(const EarlierFiles&)> act;
        std::function<QStringList(const EarlierFiles&)> kept; // keep their earlier bytes
        QStringList says;
        std::function<void(const EarlierFiles&)> alsoCheck;
    };
    const Case cases[] = {
        {"settings saved with room for a part of them",
         [](const EarlierFiles& f) {
             ProfileFile file(f.ini());
             SettingsModel m;
             loadSettingsFile(m, file);
             faultcontent::fillSettings(m, 1);
             QString error;
             FileSizeLimit limit(1024);
             EXPECT_TRUE(limit.isSet());
             return Outcome{saveSettingsFile(m, file, &error), error};
         },
         [](const EarlierFiles& f) { return QStringList{f.ini()}; },
         {QStringLiteral("Parvela.ini"), qt_error_string(EFBIG)},
         [](const EarlierFiles& f) {
             // The settings read back are the earlier ones, not the unsaved.
             EXPECT_EQ(ProfileFile(f.ini()).read(u"Internet", u"homeURL"),
                       QStringLiteral("https://example.org/old/"));
         }},
        {"wallpaper bitmap written with room for a part of it",
         [](const EarlierFiles& f) { return saveBitmap(f, 64 * 1024); },
         [](const EarlierFiles& f) { return QStringList{f.bitmap()}; },
         {QStringLiteral("FromNET.bmp"), qt_error_string(EFBIG)},
         {}},
        {"wallpaper bitmap written with room for all but its last bytes",
         [](const EarlierFiles& f) { return saveBitmap(f, BitmapBytes - 100); },
         [](const EarlierFiles& f) { return QStringList{f.bitmap()}; },
         {QStringLiteral("FromNET.bmp"), qt_error_string(EFBIG)},
         {}},
        {"wallpaper bitmap of long rows written with room for all but its last bytes",
         [](const EarlierFiles& f) { return saveBitmap(f, WideBitmapBytes - 100, WideBitmap); },
         [](const EarlierFiles& f) { return QStringList{f.bitmap()}; },
         {QStringLiteral("FromNET.bmp"), qt_error_string(EFBIG)},
         {}},
        {"parvela --change with room for a part of the bitmap",
         [](const EarlierFiles& f) {
             const ProcessResult r = runProgram(QStringLiteral(PARVELA_EXE),
                                                {QStringLiteral("--change")}, f.environment(), 64);
             return Outcome{r.code == 0, r.err};
         },
         [](const EarlierFiles& f) {
             return QStringList{f.bitmap(), f.ini()};
         },
         {QStringLiteral("FromNET.bmp: File too large"),
          // The reason reaches the user's line too, in their language.
          QStringLiteral("parvela: ")},
         {}},
        {"tessorin make with no room at all",
         [](const EarlierFiles& f) {
             const ProcessResult r =
                 runProgram(QStringLiteral(TESSORIN_EXE),
                            {QStringLiteral("make"), f.pics(), QStringLiteral("--url"), kSite,
                             QStringLiteral("--yes")},
                            f.environment(), 0);
             return Outcome{r.code == 0, r.err};
         },
         [](const EarlierFiles& f) {
             return QStringList{f.pack(), f.sheet()};
         },
         {QStringLiteral("tessorin: the pack list was not written"),
          QStringLiteral("001_pics.wlp: File too large")},
         {}},
        {"tessorin make with room for the pack list but not the sheet",
         [](const EarlierFiles& f) {
             const ProcessResult r =
                 runProgram(QStringLiteral(TESSORIN_EXE),
                            {QStringLiteral("make"), f.pics(), QStringLiteral("--url"), kSite,
                             QStringLiteral("--yes")},
                            f.environment(), 4);
             EXPECT_TRUE(r.out.contains(QStringLiteral("WLP file created"))) << r.out.toStdString();
             return Outcome{r.code == 0, r.err};
         },
         [](const EarlierFiles& f) { return QStringList{f.sheet()}; },
         {QStringLiteral("tessorin: the contact sheet was not written"),
          QStringLiteral("wlp_preview.jpg: File too large")},
         [](const EarlierFiles& f) {
             EXPECT_TRUE(packIsWhole(f.pack(), {"0.jpg", "1.jpg", "2.jpg"}, f.address()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EarlierFiles f;
        const QMap<QString, QByteArray> before = filesUnder(f.root.path());
        const Outcome outcome = c.act(f);
        EXPECT_FALSE(outcome.ok);
        for (const QString& says : c.says)
            EXPECT_TRUE(outcome.message.contains(says)) << outcome.message.toStdString();
        // Qt's own text when the system took a part of the last bytes.
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("Unknown error")))
            << outcome.message.toStdString();

        const QMap<QString, QByteArray> after = filesUnder(f.root.path());
        for (const QString& path : c.kept(f)) {
            const QString name = QDir(f.root.path()).relativeFilePath(path);
            EXPECT_TRUE(after.value(name) == before.value(name)) << name.toStdString();
            // Nothing half-written lies next to it.
            for (auto it = after.cbegin(); it != after.cend(); ++it)
                EXPECT_FALSE(it.key().startsWith(name + u'.')) << it.key().toStdString();
        }
        if (c.alsoCheck)
            c.alsoCheck(f);
    }
}

// A wallpaper bitmap that cannot be written says why in the system's words,
// with the file's path: the disk is full, the folder may not be written, the
// folder is gone. Qt's own text for a write the disk cut short is "Unknown
// error".
TEST(Faults, AnUnwrittenBitmapSaysTheSystemsReason)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    struct Case
    {
        const char* what;
        int blocks;         // file size limit of the run, -1 none
        bool readOnly;      // the folder made read-only for the user that writes
        bool folderMissing; // the bitmap's folder is not there
        const char* reason;
    };
    const Case cases[] = {
        {"the disk full part way", 64, false, false, "File too large"},
        {"a read-only folder", -1, true, false, "Permission denied"},
        {"the folder gone", -1, false, true, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PublicTempFolder root;
        ASSERT_TRUE(root.isValid());
        const QString folder = root.filePath(QStringLiteral("home"));
        const QString bitmap = folder + QStringLiteral("/FromNET.bmp");
        QByteArray earlier;
        if (!c.folderMissing) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(saveBmp24(noise({64, 48}, 7), bitmap));
            earlier = readFile(bitmap);
        }
        ASSERT_TRUE(root.handOver());
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        const QStringList command = c.readOnly ? asUnprivileged(QStringLiteral(FAULTWRITER_EXE),
                                                                {QStringLiteral("bitmap"), bitmap})
                                               : QStringList{QStringLiteral(FAULTWRITER_EXE),
                                                             QStringLiteral("bitmap"), bitmap};
        if (command.isEmpty())
            GTEST_SKIP() << "root writes any folder, and there is no setpriv to give it up";

        const ProcessResult r = runProgram(command.first(), command.mid(1),
                                           XvfbSession::primary()->environment(), c.blocks);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot write %1: %2").arg(bitmap, c.reason)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Unknown error"))) << r.err.toStdString();
        EXPECT_TRUE(readFile(bitmap) == earlier);
        EXPECT_EQ(QDir(c.folderMissing ? root.path() : folder)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  c.folderMissing ? QStringList() : QStringList{QStringLiteral("FromNET.bmp")});
    }
}

// Renaming writes no file data, so a full disk cannot stop it; what can is
// the folder changing between the question and the answer. Either every file
// gets its new name, or every file has its old name and bytes again, nothing
// else in the folder is touched, and the program says what failed.
TEST(Faults, TheRenamerFinishesOrPutsEveryNameBack)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    struct Case
    {
        const char* what;
        int blocks; // file size limit of the run, -1 none
        // Done while the program waits for the answer; false when it could
        // not be done.
        std::function<bool(const QString& folder)> meanwhile;
        QStringList says; // empty: the renaming succeeds
        // A read-only folder does not stop root: the program runs as another
        // user then.
        bool unprivileged = false;
    };
    const Case cases[] = {
        {"no room for any file data", 0, [](const QString&) { return true; }, {}},
        {"a listed file removed",
         -1,
         [](const QString& folder) { return QFile::remove(folder + QStringLiteral("/c.jpg")); },
         {QStringLiteral("could not rename \"c.jpg\""),
          QStringLiteral("every file has its old name again")}},
        {"a new name taken by a file of someone else's",
         -1,
         [](const QString& folder) {
             return writeFile(folder + QStringLiteral("/p0002.jpg"), "someone else's");
         },
         {QStringLiteral("\"p0002.jpg\""), QStringLiteral("every file has its old name again")}},
        {"the folder made read-only",
         -1,
         [](const QString& folder) {
             return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
         },
         {QStringLiteral("could not rename \"a.jpg\""),
          QStringLiteral("every file has its old name again")},
         true},
        {"the folder removed",
         -1,
         [](const QString& folder) { return QDir(folder).removeRecursively(); },
         {QStringLiteral("cannot open the folder")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PublicTempFolder root;
        ASSERT_TRUE(root.isValid());
        const QString folder = root.filePath(QStringLiteral("pics"));
        for (const QString& name : names)
            ASSERT_TRUE(writeFile(folder + u'/' + name, name.toUtf8()));
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/notes.txt"), "not listed"));

        QProcess p;
        p.setProcessEnvironment(XvfbSession::primary()->environment());
        const QStringList arguments = {QStringLiteral("rename"), folder, QStringLiteral("--prefix"),
                                       QStringLiteral("p")};
        if (c.unprivileged) {
            // The user owns the folder and could rename in it until it is
            // made read-only.
            ASSERT_TRUE(root.handOver());
            const QStringList command = asUnprivileged(QStringLiteral(TESSORIN_EXE), arguments);
            if (command.isEmpty())
                GTEST_SKIP() << "root writes any folder, and there is no setpriv to give it up";
            p.start(command.first(), command.mid(1));
        } else {
            const QStringList command =
                withFileLimit(QStringLiteral(TESSORIN_EXE), arguments, c.blocks);
            p.start(command.first(), command.mid(1));
        }
        QByteArray out;
        ASSERT_TRUE(waitUntil([&] {
            out += p.readAllStandardOutput();
            return out.contains("[y/N]") || p.state() == QProcess::NotRunning;
        }));
        const bool runs = c.meanwhile(folder);
        const QMap<QString, QByteArray> sabotaged = filesUnder(folder);
        p.write("y\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        out += p.readAllStandardOutput();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(runs);
        const QMap<QString, QByteArray> after = filesUnder(folder);
        if (c.says.isEmpty()) {
            EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(out.contains("Done! 4 files renamed.")) << out.constData();
            QMap<QString, QByteArray> renamed;
            renamed.insert(QStringLiteral("notes.txt"), "not listed");
            for (int i = 0; i < names.size(); ++i)
                renamed.insert(renamedName(QStringLiteral("p"), i, names[i]), names[i].toUtf8());
            EXPECT_EQ(after, renamed);
        } else {
            EXPECT_EQ(p.exitCode(), 1);
            EXPECT_TRUE(err.startsWith(QStringLiteral("tessorin: "))) << err.toStdString();
            for (const QString& says : c.says)
                EXPECT_TRUE(err.contains(says)) << err.toStdString();
            // What the sabotage left, not one byte or name more changed.
            EXPECT_EQ(after, sabotaged);
        }
    }
}

namespace {

// Stops the programs started with its environment before each of their
// atomic writes takes the file's name (the writer's pause for tests): the
// write's bytes are all in the temporary file, the file itself is untouched.
class RenamePause
{
public:
    explicit RenamePause(const QString& folder) : m_marker(folder + QStringLiteral("/paused")) {}

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = XvfbSession::primary()->environment();
        env.insert(QStringLiteral("PARVELA_TEST_PAUSE_BEFORE_RENAME"), m_marker);
        return env;
    }
    // The file whose write is paused, once one is; empty when the program
    // ends first. The wait is long: a busy machine, or a sanitizer build,
    // may take seconds to reach the write.
    QString waitForPause(const QProcess& p) const
    {
        waitUntil([&] { return QFile::exists(m_marker) || p.state() == QProcess::NotRunning; },
                  120000);
        return QString::fromLocal8Bit(readFile(m_marker));
    }
    void resume() const { QFile::remove(m_marker); }

private:
    QString m_marker;
};

// Any of the byte strings.
::testing::AssertionResult isOneOf(const QString& path, const QList<QByteArray>& allowed)
{
    const QByteArray bytes = readFile(path);
    for (const QByteArray& a : allowed) {
        if (bytes == a)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << path.toStdString() << " holds " << bytes.size()
                                         << " bytes that are none of the whole contents";
}

} // namespace

// SIGKILL at the moment it does most harm: a write's bytes are all in the
// temporary file and it has not yet taken the file's name. The kill lands
// there every time (the program is held in the writer's test pause), and
// the file holds what the write before it left, whole; so do the other
// files of the program.
TEST(Faults, AKillBeforeTheRenameLeavesTheEarlierFileWhole)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    TempFolder root;
    const RenamePause pause(root.path());

    // Settings: the writer loop alternates two models over an earlier file.
    const QString ini = root.filePath(QStringLiteral("Parvela.ini"));
    const QByteArray earlierIni = "[Internet]\r\nhomeURL=https://example.org/old/\r\n";
    QList<QByteArray> wholeInis = {earlierIni};
    {
        const QString ref = root.filePath(QStringLiteral("ref/Parvela.ini"));
        ASSERT_TRUE(writeFile(ref, earlierIni));
        ProfileFile file(ref);
        for (int v : {0, 1}) {
            SettingsModel m;
            faultcontent::fillSettings(m, v);
            ASSERT_TRUE(saveSettingsFile(m, file));
            wholeInis.append(readFile(ref));
        }
    }

    // Pack lists: the writer loop alternates two over an earlier one.
    const QString wlp = root.filePath(QStringLiteral("001_Variant.wlp"));
    PackContent earlierPack = faultcontent::pack(0);
    earlierPack.images.resize(3);
    ASSERT_TRUE(writePack(wlp, earlierPack, nullptr));
    QList<QByteArray> wholePacks = {readFile(wlp)};
    for (int v : {0, 1}) {
        QString error;
        wholePacks.append(packBytes(faultcontent::pack(v), &error));
        ASSERT_FALSE(wholePacks.last().isEmpty()) << error.toStdString();
    }
    const QByteArray earlierWlp = wholePacks.first();

    // Tessorin making a pack and its sheet; one run to the end first leaves
    // the earlier files, made when the folder held five of its six pictures.
    const QString pics = root.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkpath(pics));
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        names.append(QStringLiteral("%1.jpg").arg(i));
        ASSERT_TRUE(noise({320, 240}, i).save(pics + u'/' + names.last()));
    }
    const QString sixth = pics + u'/' + names.last();
    const QByteArray sixthBytes = readFile(sixth);
    ASSERT_TRUE(QFile::remove(sixth));
    // --yes: every run after the first replaces the pack list of the one before.
    const QStringList make = {QStringLiteral("make"), pics, QStringLiteral("--url"), kSite,
                              QStringLiteral("--yes")};
    const ProcessResult first =
        runProgram(QStringLiteral(TESSORIN_EXE), make, XvfbSession::primary()->environment());
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    ASSERT_TRUE(writeFile(sixth, sixthBytes));
    const QString made = pics + QStringLiteral("/001_pics.wlp");
    const QString sheet = pics + QStringLiteral("/wlp_preview.jpg");
    const QByteArray earlierMade = readFile(made);
    const QByteArray earlierSheet = readFile(sheet);
    const QString address = kSite + QStringLiteral("001_pics/");
    ASSERT_TRUE(packIsWhole(made, names.mid(0, 5), address));

    // What a loop alternating two contents over an earlier one leaves after
    // its first n writes.
    auto afterWrites = [](const QList<QByteArray>& earlierThenTwo, int n) {
        return n == 0 ? earlierThenTwo[0] : earlierThenTwo[1 + (n - 1) % 2];
    };

    struct Case
    {
        const char* what;
        QString program;
        QStringList arguments;
        std::function<void()> putBack; // the earlier files, before each run
        QStringList writes;            // the files the run writes, in order
        // What holds after a kill before the rename of writes[n].
        std::function<::testing::AssertionResult(int n)> whole;
    };
    const Case cases[] = {
        {"settings saves",
         QStringLiteral(FAULTWRITER_EXE),
         {QStringLiteral("settings"), ini},
         [&] { ASSERT_TRUE(writeFile(ini, earlierIni)); },
         {ini, ini, ini},
         [&](int n) { return isOneOf(ini, {afterWrites(wholeInis, n)}); }},
        {"pack list writes",
         QStringLiteral(FAULTWRITER_EXE),
         {QStringLiteral("pack"), wlp},
         [&] { ASSERT_TRUE(writeFile(wlp, earlierWlp)); },
         {wlp, wlp, wlp},
         [&](int n) {
             const ::testing::AssertionResult r = isOneOf(wlp, {afterWrites(wholePacks, n)});
             if (!r)
                 return r;
             // What the programs read of it agrees.
             const PackCatalogue c = readPackCatalogue(wlp);
             const int count = int(readPackListing(wlp, c.password).size());
             if (c.imageCount != count)
                 return ::testing::AssertionFailure() << "read " << count << " pictures";
             return ::testing::AssertionSuccess();
         }},
        {"tessorin make",
         QStringLiteral(TESSORIN_EXE),
         make,
         [&] {
             ASSERT_TRUE(writeFile(made, earlierMade));
             ASSERT_TRUE(writeFile(sheet, earlierSheet));
         },
         {made, sheet},
         [&](int n) {
             if (readFile(sheet) != earlierSheet)
                 return ::testing::AssertionFailure() << "the sheet changed";
             if (n == 0)
                 return readFile(made) == earlierMade
                            ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "the pack list changed";
             return packIsWhole(made, names, address);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < c.writes.size(); ++n) {
            SCOPED_TRACE(n);
            c.putBack();
            QProcess p;
            p.setProcessEnvironment(pause.environment());
            p.start(c.program, c.arguments);
            ASSERT_TRUE(p.waitForStarted(10000));
            // The writes before the n-th go through.
            for (int i = 0; i <= n; ++i) {
                const QString paused = pause.waitForPause(p);
                ASSERT_EQ(paused, c.writes[i]) << p.readAllStandardError().constData();
                if (i < n)
                    pause.resume();
            }
            // Held before the rename: the file is still what came before.
            EXPECT_TRUE(c.whole(n)) << "while paused";
            p.kill();
            ASSERT_TRUE(p.waitForFinished(10000));
            // Killed, not ended: the kill found it in the pause.
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
            pause.resume();
            EXPECT_TRUE(c.whole(n)) << "after the kill";
        }
    }
}

namespace {

// A branch of `depth` nested folders with `files` pictures in each. With
// `sides`, each of its folders also holds a folder "s" with one picture, which
// the walk enters after the deeper ones: on its way back up it needs the
// folders it left, deeper than it keeps open, and reopens them.
void makeBranch(const QString& top, int depth, int files, bool sides = false)
{
    QString folder = top;
    for (int d = 0; d < depth; ++d) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QStringList names;
        for (int i = 0; i < files; ++i)
            names.append(QStringLiteral("/%1.jpg").arg(i));
        if (sides) {
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/s")));
            names.append(QStringLiteral("/s/side.jpg"));
        }
        for (const QString& name : names) {
            const int fd =
                ::open(QFile::encodeName(folder + name), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
        }
        folder += QStringLiteral("/d%1").arg(d);
    }
}

// The folder of the branch at `top` that lies `level` folders down.
QString branchFolder(const QString& top, int level)
{
    QString folder = top;
    for (int d = 0; d < level; ++d)
        folder += QStringLiteral("/d%1").arg(d);
    return folder;
}

} // namespace

// A branch deleted while the walk is in it ends that branch only. The walk
// tells each folder it enters, and the branch goes as the walk enters the
// branch's top, its middle or its bottom, below the depth the walk keeps
// open. The walk then returns, in its order, everything of the branches left
// alone and of the branch's folders it had read, and nothing of the rest; the
// count agrees.
TEST(Faults, AFolderRemovedWhileWalkedEndsOnlyItsBranch)
{
    TempFolder root;
    makeBranch(root.filePath(QStringLiteral("a_kept")), 60, 3, true);
    makeBranch(root.filePath(QStringLiteral("z_kept")), 5, 3);
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("top.jpg")), "x"));
    const QString gone = root.filePath(QStringLiteral("m_gone"));
    constexpr int Depth = 60, Files = 8;
    makeBranch(gone, Depth, Files, true);
    const QStringList full = listPictureFiles(root.path());
    const qint64 fullCount = countMatchingFiles(root.path());
    ASSERT_EQ(fullCount, full.size());

    for (const int level : {0, Depth / 2, Depth - 1}) {
        for (const bool counting : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "removed at level " << level
                                              << (counting ? ", counting" : ", walking"));
            if (!QFileInfo::exists(gone))
                makeBranch(gone, Depth, Files, true);
            const QString target = branchFolder(gone, level);
            bool removed = false;
            QSet<QString> enteredFolders;
            const FolderEntered entered = [&](const QString& folder) {
                enteredFolders.insert(folder);
                if (folder == target)
                    removed = QDir(gone).removeRecursively();
            };
            QStringList walked;
            qint64 counted = -1;
            if (counting)
                counted = countMatchingFiles(root.path(), QStringLiteral("jpg"), entered);
            else
                walked = listPictureFiles(root.path(), entered);
            EXPECT_TRUE(removed);

            // Of the branch, the pictures of the folders above the one it
            // went at were read before it went, and so were those of the side
            // folders entered by then (the walk enters them last, the count
            // in any order).
            auto stays = [&](const QString& path) {
                if (!path.startsWith(gone + u'/'))
                    return true;
                if (path.endsWith(QStringLiteral("/s/side.jpg")))
                    return enteredFolders.contains(QFileInfo(path).path());
                return path.mid(gone.size() + 1).count(u'/') < level;
            };
            QStringList expected;
            for (const QString& path : full) {
                if (stays(path))
                    expected.append(path);
            }
            if (counting)
                EXPECT_EQ(counted, expected.size());
            else
                EXPECT_EQ(walked, expected);
            EXPECT_FALSE(QFileInfo::exists(gone));
        }
    }
}

// A running Parvela lists its pictures at start-up. One that is gone by the
// time it comes up is passed by: the log and --status say which and why, and
// the same change shows the next picture. A folder removed meanwhile is found
// before the change: its pictures leave the list, and --change and --status
// say so while the wallpaper and its bitmap stay as they were.
TEST(Faults, APictureGoneBeforeItsChangeIsPassedByAndAFolderGoneIsTold)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    struct Case
    {
        const char* what;
        std::function<bool(const QString& pics)> spoil; // the third picture, listed
        bool folderGone;
    };
    const Case cases[] = {
        {"the picture deleted",
         [](const QString& pics) { return QFile::remove(pics + QStringLiteral("/3.bmp")); }, false},
        {"its folder removed", [](const QString& pics) { return QDir(pics).removeRecursively(); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const QString home = root.filePath(QStringLiteral("home"));
        const QString pics = root.filePath(QStringLiteral("pics"));
        const QString bitmap = home + QStringLiteral("/FromNET.bmp");
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writeSolidPicture(pics + QStringLiteral("/%1.bmp").arg(i + 1), {640, 360},
                                          colours[i]));
        ASSERT_TRUE(writeFile(home + QStringLiteral("/Parvela.ini"),
                              "[Language]\r\nCurrent=italiano.lang\r\n[Folders]\r\nNumber=1\r\n"
                              "Folder0001=" +
                                  pics.toUtf8() + "\r\nFolder1001=1\r\n"));
        ParvelaOnXvfb resident(home);
        resident.useRootWindow();
        ASSERT_TRUE(resident.start());
        auto status = [&] { return resident.run({QStringLiteral("--status")}, 60000).out; };
        auto waitForTheEnd = [&] {
            return waitUntil([&] { return !status().contains(QStringLiteral("under way")); },
                             20000);
        };
        auto changeAndWait = [&] {
            const ProcessResult r = resident.run({QStringLiteral("--change")}, 60000);
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, QStringLiteral("changing the wallpaper\n"));
            return waitForTheEnd();
        };
        auto rootCentre = [] {
            const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return shown.pixel(shown.width() / 2, shown.height() / 2) | 0xff000000u;
        };
        ASSERT_TRUE(resident.waitForLog("start-up finished")) << resident.log().constData();

        ASSERT_TRUE(changeAndWait());
        ASSERT_TRUE(status().contains(QStringLiteral("/2.bmp"))) << status().toStdString();
        ASSERT_EQ(rootCentre(), blue);
        const QByteArray shownBitmap = readFile(bitmap);

        ASSERT_TRUE(c.spoil(pics));
        if (!c.folderGone) {
            ASSERT_TRUE(changeAndWait());
            ASSERT_TRUE(resident.waitForLog("wallpaper not changed:"))
                << resident.log().constData();
            const QByteArray log = resident.log();
            const QByteArray said = log.mid(log.indexOf("wallpaper not changed:"));
            EXPECT_TRUE(said.left(said.indexOf('\n')).contains("3.bmp")) << said.constData();
            // The next picture went up in the same change.
            EXPECT_TRUE(status().contains(QStringLiteral("/1.bmp"))) << status().toStdString();
            EXPECT_TRUE(status().contains(QStringLiteral("; last change failed: Impossibile "
                                                         "leggere l'immagine ") +
                                          pics + QStringLiteral("/3.bmp: ")))
                << status().toStdString();
            EXPECT_EQ(rootCentre(), red);
        } else {
            const ProcessResult r = resident.run({QStringLiteral("--change")}, 60000);
            const QString told =
                QStringLiteral("La cartella %1 non c'è più (rimossa o smontata): le sue "
                               "immagini sono state tolte dalla lista.")
                    .arg(pics);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, QStringLiteral("parvela: ") + told + u'\n');
            ASSERT_TRUE(waitForTheEnd());
            EXPECT_TRUE(status().contains(QStringLiteral("/2.bmp"))) << status().toStdString();
            EXPECT_TRUE(status().endsWith(QStringLiteral("; last change failed: ") + told + u'\n'))
                << status().toStdString();
            EXPECT_TRUE(readFile(bitmap) == shownBitmap);
            EXPECT_EQ(rootCentre(), blue);
        }
        EXPECT_TRUE(resident.isRunning());

        const ProcessResult quit = resident.run({QStringLiteral("--quit")}, 60000);
        EXPECT_EQ(quit.code, 0);
        EXPECT_TRUE(resident.waitForFinished(10000));
        EXPECT_EQ(resident.exitCode(), 0);
    }
}
