// What faults leave behind, for the files the two programs write: a full disk,
// a kill at a random moment, a folder removed while it is walked, a picture
// removed between the listing and the change. Every time the earlier file is
// still whole or the new one is whole, never a mix, and a program that was
// not killed says what failed and goes on.

#include "core/creator/renamer.h"
#include "core/library/dirwalk.h"
#include "core/packs/packformat.h"
#include "core/settings/settingsfile.h"
#include "core/settings/settingsmodel.h"
#include "core/wallpaper/bmpwriter.h"
#include "faultcontent.h"
#include "support/testfiles.h"
#include "support/xvfbsession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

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

struct Ran
{
    int code = -1; // -1: did not end by itself
    QString out;
    QString err;
};

// Runs a program to its end. With `blocks` set, it runs with its files
// limited to that many 512-byte blocks and SIGXFSZ ignored, as on a disk
// with that much room left.
Ran runProgram(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env, int blocks = -1, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (blocks < 0) {
        p.start(program, arguments);
    } else {
        p.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"")
                                .arg(blocks),
                            program} +
                    arguments);
    }
    Ran r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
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
        return ::testing::AssertionFailure() << "the last line of " << path.toStdString()
                                             << " is cut";
    const PackCatalogue catalogue = readPackCatalogue(path);
    const QList<PackListEntry> listing = readPackListing(path, catalogue.password);
    if (catalogue.imageCount != names.size() || listing.size() != names.size())
        return ::testing::AssertionFailure()
               << path.toStdString() << " lists " << listing.size() << " pictures, not "
               << names.size();
    for (int i = 0; i < names.size(); ++i) {
        if (listing[i].address != address + names[i] || listing[i].sizeText == u"???")
            return ::testing::AssertionFailure() << "line " << i << " of " << path.toStdString()
                                                 << " is " << listing[i].address.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// A JPEG that decodes to its end: libjpeg fills a cut file with grey and
// still answers with a picture, so the end marker is looked at too.
::testing::AssertionResult jpegIsWhole(const QString& path, QSize size)
{
    const QByteArray bytes = readFile(path);
    if (!bytes.endsWith("\xff\xd9"))
        return ::testing::AssertionFailure() << path.toStdString() << " has no end marker ("
                                             << bytes.size() << " bytes)";
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        return ::testing::AssertionFailure()
               << path.toStdString() << " does not decode: " << reader.errorString().toStdString();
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
        QProcessEnvironment env = XvfbSession::primary()->environment();
        env.insert(QStringLiteral("PARVELA_HOME"), home());
        env.insert(QStringLiteral("TESSORIN_HOME"), root.filePath(QStringLiteral("tessorin")));
        return env;
    }

    TempFolder root;
};

// A 400 x 300 wallpaper bitmap: headers and rows of 1200 bytes.
constexpr rlim_t BitmapBytes = 54 + 300 * 1200;

Outcome saveBitmap(const EarlierFiles& f, rlim_t room)
{
    const QImage wallpaper = noise({400, 300}, 11);
    QString error;
    FileSizeLimit limit(room);
    EXPECT_TRUE(limit.isSet());
    return Outcome{saveBmp24(wallpaper, f.bitmap(), &error), error};
}

} // namespace

// A write that runs out of room fails as a whole: the earlier file keeps its
// bytes, no temporary file stays behind, and the caller hears which file.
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
             iniLEGGI(m, file);
             faultcontent::fillSettings(m, 1);
             QString error;
             FileSizeLimit limit(1024);
             EXPECT_TRUE(limit.isSet());
             return Outcome{iniSALVA(m, file, &error), error};
         },
         [](const EarlierFiles& f) { return QStringList{f.ini()}; },
         {QStringLiteral("Parvela.ini")},
         [](const EarlierFiles& f) {
             // The settings read back are the earlier ones, not the unsaved.
             EXPECT_EQ(ProfileFile(f.ini()).read(u"Internet", u"homeURL"),
                       QStringLiteral("https://example.org/old/"));
         }},
        {"wallpaper bitmap written with room for a part of it",
         [](const EarlierFiles& f) { return saveBitmap(f, 64 * 1024); },
         [](const EarlierFiles& f) { return QStringList{f.bitmap()}; },
         {QStringLiteral("FromNET.bmp")},
         {}},
        {"wallpaper bitmap written with room for all but its last bytes",
         [](const EarlierFiles& f) { return saveBitmap(f, BitmapBytes - 100); },
         [](const EarlierFiles& f) { return QStringList{f.bitmap()}; },
         {QStringLiteral("FromNET.bmp")},
         {}},
        {"parvela --change with room for a part of the bitmap",
         [](const EarlierFiles& f) {
             const Ran r = runProgram(QStringLiteral(PARVELA_EXE), {QStringLiteral("--change")},
                                      f.environment(), 64);
             return Outcome{r.code == 0, r.err};
         },
         [](const EarlierFiles& f) { return QStringList{f.bitmap(), f.ini()}; },
         {QStringLiteral("FromNET.bmp"), QStringLiteral("parvela: the wallpaper was not changed")},
         {}},
        {"tessorin make with no room at all",
         [](const EarlierFiles& f) {
             const Ran r = runProgram(QStringLiteral(TESSORIN_EXE),
                                      {QStringLiteral("make"), f.pics(), QStringLiteral("--url"),
                                       kSite},
                                      f.environment(), 0);
             return Outcome{r.code == 0, r.err};
         },
         [](const EarlierFiles& f) { return QStringList{f.pack(), f.sheet()}; },
         {QStringLiteral("tessorin: the pack list was not written"),
          QStringLiteral("001_pics.wlp")},
         {}},
        {"tessorin make with room for the pack list but not the sheet",
         [](const EarlierFiles& f) {
             const Ran r = runProgram(QStringLiteral(TESSORIN_EXE),
                                      {QStringLiteral("make"), f.pics(), QStringLiteral("--url"),
                                       kSite},
                                      f.environment(), 4);
             EXPECT_TRUE(r.out.contains(QStringLiteral("WLP file created"))) << r.out.toStdString();
             return Outcome{r.code == 0, r.err};
         },
         [](const EarlierFiles& f) { return QStringList{f.sheet()}; },
         {QStringLiteral("tessorin: the contact sheet was not written"),
          QStringLiteral("wlp_preview.jpg")},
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
