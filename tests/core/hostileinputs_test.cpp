// SPDX-License-Identifier: GPL-3.0-or-later

// Input made to hurt: pictures that claim far more than they hold, pack lists
// and lines of absurd size, settings and language files built to be slow,
// folder trees that loop, file names with bytes no text can hold, and picture
// paths that a shell would read as commands. Each case runs in a child
// process of its own, so that its peak memory can be told apart from the
// rest of the test's and a hang cannot stall the suite.

#include "core/lang/languagefiles.h"
#include "core/library/imagelistbuilder.h"
#include "core/library/imagelistmodel.h"
#include "core/library/picturefiles.h"
#include "core/packs/netcatalogue.h"
#include "core/packs/netlists.h"
#include "core/packs/packformat.h"
#include "core/settings/profile.h"
#include "core/settings/settingsmodel.h"
#include "core/wallpaper/pictureloader.h"
#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/kdesetter.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include "support/testfiles.h"
#include "wallpaper/setter/bitmaps.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QSet>
#include <QSignalSpy>
#include <QtEndian>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// ---- running one case in a child process ---------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory and its quarantine of freed blocks count as
// resident too; the bound still lies far below what any of the pictures
// would need if it were decoded as it claims.
constexpr qint64 MaxGrowthKiB = 256 * 1024;
constexpr qint64 MaxCpuMs = 15000;
#else
// Well under the decode cap (MaxDecodeBytes, 512 MiB): a case that got as far
// as allocating what its header claims goes far past it.
constexpr qint64 MaxGrowthKiB = 128 * 1024;
constexpr qint64 MaxCpuMs = 5000;
#endif
// Processor time, not wall time, is bounded per case: the machines running
// the suite are shared. Wall time only catches a hang.
constexpr int HangMs = 90000;

struct ChildRun
{
    bool finished = false; // ended by itself with status 0
    QString problem;       // why not
    QByteArray report;     // what the work handed back
    qint64 growthKiB = -1; // peak resident memory above the child's start
    qint64 cpuMs = -1;     // user and system time of the child, all its threads
    qint64 bytesRead = -1; // by read calls during the work; -1 when unknown
};

qint64 maxRssKiB()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// The "rchar" counter of /proc/self/io: -1 where there is no /proc (a chroot).
qint64 readCharCount()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Runs `work` in a forked child and hands back what it returned. The child's
// peak resident size starts at what it has at the fork (Linux does not pass
// the parent's peak on), so the growth is the work's own.
ChildRun runInChild(const std::function<QByteArray()>& work)
{
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.problem = QStringLiteral("no pipe");
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        run.problem = QStringLiteral("no fork");
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const qint64 before = maxRssKiB();
        const qint64 readBefore = readCharCount();
        const QByteArray report = work();
        const qint64 readAfter = readCharCount();
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << maxRssKiB() - before << (readBefore < 0 ? -1 : readAfter - readBefore) << report;
        // _exit: neither the parent's objects nor the leak checker run here.
        ::_exit(writeAll(fds[1], out.constData(), out.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    // The pipe is drained while the child runs, so a long report cannot block it.
    QByteArray received;
    const int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    QElapsedTimer wall;
    wall.start();
    int status = 0;
    rusage usage{};
    for (;;) {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            received.append(buf, n);
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (wall.elapsed() > HangMs) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            ::close(fds[0]);
            run.problem = QStringLiteral("still running after %1 ms").arg(HangMs);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        received.append(buf, n);
    ::close(fds[0]);
    run.cpuMs = (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (WIFSIGNALED(status)) {
        run.problem = QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
        return run;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.problem = QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
        return run;
    }
    QDataStream s(received);
    s >> run.growthKiB >> run.bytesRead >> run.report;
    if (s.status() != QDataStream::Ok) {
        run.problem = QStringLiteral("no report");
        return run;
    }
    run.finished = true;
    return run;
}

// The bounds every case keeps; `what` names the case in the messages.
void expectBounded(const ChildRun& run, const std::string& what)
{
    ASSERT_TRUE(run.finished) << what << ": " << run.problem.toStdString();
    EXPECT_LT(run.cpuMs, MaxCpuMs) << what;
    EXPECT_LT(run.growthKiB, MaxGrowthKiB) << what;
}

// ---- pictures ---------------------------------------------------------------------

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray typed = type + data;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
    return be32(quint32(data.size())) + typed + be32(quint32(crc));
}

// A complete PNG of zero pixels, every row unfiltered: 8-bit RGB, or 16-bit
// RGBA when `wide`. The zlib stream is built from one fully flushed segment
// of zero rows repeated, so a picture of a gigabyte costs a moment to make;
// its checksum is that of all the zeros (Adler-32 of n zero bytes is
// (n mod 65521) << 16 | 1).
QByteArray zeroPng(quint32 width, quint32 height, bool wide)
{
    const qint64 rowBytes = 1 + qint64(width) * (wide ? 8 : 3);
    const int rowsPerSegment = 64;
    const QByteArray rows(qsizetype(rowBytes * rowsPerSegment), '\0');

    z_stream z{};
    deflateInit(&z, 9);
    auto pass = [&z](const QByteArray& in, int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(in.size())) + 64), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.truncate(out.size() - z.avail_out);
        return out;
    };
    const QByteArray first = pass(rows, Z_FULL_FLUSH); // the zlib header, then a segment
    const QByteArray segment = pass(rows, Z_FULL_FLUSH);
    QByteArray tail = pass(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    if (first.size() != segment.size() + 2 || !first.endsWith(segment))
        return {};

    const qint64 segments = height / rowsPerSegment;
    const qint64 rest = height % rowsPerSegment;
    QByteArray stream = first;
    for (qint64 i = 1; i < segments; ++i)
        stream += segment;
    if (rest > 0) {
        // The last few rows: a stored block, plain bytes.
        const qint64 n = rest * rowBytes;
        for (qint64 done = 0; done < n;) {
            const int len = int(std::min<qint64>(65535, n - done));
            stream += char(0);
            stream += le16(len) + le16(~len & 0xffff);
            stream += QByteArray(len, '\0');
            done += len;
        }
    }
    tail.chop(4);
    stream += tail;
    const qint64 total = qint64(height) * rowBytes;
    stream += be32(quint32((total % 65521) << 16 | 1));

    QByteArray ihdr = be32(width) + be32(height);
    ihdr += wide ? QByteArray("\x10\x06\0\0\0", 5) : QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", stream) +
           pngChunk("IEND", {});
}

// A PNG whose header claims a size and whose data is one row of nothing.
QByteArray claimingPng(quint32 width, quint32 height)
{
    const QByteArray ihdr = be32(width) + be32(height) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

QByteArray bmpHeader(qint32 width, qint32 height, int bits, quint32 dataOffset, quint32 colours)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(54 + 16, bmp.data() + 2);
    qToLittleEndian<quint32>(dataOffset, bmp.data() + 10);
    qToLittleEndian<quint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(quint16(bits), bmp.data() + 28);
    qToLittleEndian<quint32>(colours, bmp.data() + 46);
    return bmp + QByteArray(16, '\x55');
}

// An animated GIF of `frames` frames of one pixel each on a screen of the
// given size, with a two-colour table.
QByteArray manyFrameGif(int screenWidth, int screenHeight, int frames)
{
    QByteArray gif("GIF89a");
    gif += le16(screenWidth) + le16(screenHeight);
    gif += QByteArray("\x80\0\0", 3);                               // global table of 2 colours
    gif += QByteArray("\0\0\0\xff\xff\xff", 6);                     // black, white
    gif += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19); // loop forever
    for (int i = 0; i < frames; ++i) {
        gif += QByteArray("\x21\xf9\x04\x04\x01\0\0\0", 8); // 10 ms, keep
        gif += '\x2c';
        gif += le16(i % screenWidth) + le16((i / screenWidth) % screenHeight) + le16(1) + le16(1);
        gif += '\0';
        gif += QByteArray("\x02\x02\x44\x01\0", 5); // one pixel of colour 0
    }
    return gif + ';';
}

QByteArray encodedJpeg(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A baseline JPEG whose frame header claims another size.
QByteArray claimingJpeg(const QByteArray& jpeg, int width, int height)
{
    QByteArray out = jpeg;
    const qsizetype sof = out.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return {};
    qToBigEndian<quint16>(quint16(height), out.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), out.data() + sof + 7);
    return out;
}

// Diagonal stripes: a JPEG of them is not trivially small.
QImage stripes(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = ((x + y) / 16) % 2 ? qRgb(200, 60, 30) : qRgb(20, 90, 220);
    }
    return img;
}

enum class Expect
{
    Refused,
    // Loaded, no larger than the case allows: what could be decoded, with
    // the rest filled in (an early end of the data), or a first frame.
    Loaded,
};

struct PictureCase
{
    const char* what;
    QByteArray bytes;
    // For the wallpaper change (DrawnPart on 1920 x 1080) and for the whole
    // picture at full size (a favourite, the picture canvas).
    Expect drawn;
    Expect whole;
    QSize largest; // of a loaded image, either scope
};

struct LoadWay
{
    const char* what;
    bool byPath;
    LoadScope scope;
    QSize target;
};

const LoadWay kLoadWays[] = {
    {"path, drawn part", true, LoadScope::DrawnPart, {1920, 1080}},
    {"bytes, drawn part", false, LoadScope::DrawnPart, {1920, 1080}},
    {"path, whole picture", true, LoadScope::WholePicture, {}},
    {"bytes, whole picture", false, LoadScope::WholePicture, {}},
};

} // namespace

TEST(HostileInputs, PicturesThatClaimTooMuchAreRefusedQuicklyWithinBoundedMemory)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const QByteArray photo = encodedJpeg(stripes(QSize(3000, 2000)));
    const QByteArray tiny = encodedJpeg(stripes(QSize(64, 64)));
    const PictureCase cases[] = {
        // 65,000 x 65,000 from 64 x 64 pixels of data. The wallpaper change
        // decodes it to the 1080 x 1080 it is drawn at, shows the first rows
        // and stops at the end of the data; whole, it is 16 GB of pixels.
        {"JPEG claiming 65000 x 65000",
         claimingJpeg(tiny, 65000, 65000),
         Expect::Loaded,
         Expect::Refused,
         {1080, 1080}},
        // Cut in the middle of its data: the rows before the cut, the rest
        // filled in.
        {"JPEG cut half way",
         photo.left(photo.size() / 2),
         Expect::Loaded,
         Expect::Loaded,
         {3000, 2000}},
        {"JPEG cut in its header", photo.left(300), Expect::Refused, Expect::Refused, {}},
        // 1.2 GB of zero rows in 1.2 MB: 1.6 GB as pixels.
        {"PNG bomb, 20000 x 20000 RGB",
         zeroPng(20000, 20000, false),
         Expect::Refused,
         Expect::Refused,
         {}},
        // 4 bytes a pixel (the cap's measure) is under the cap, but 16-bit
        // RGBA decodes to 8 bytes a pixel: 968 MB.
        {"PNG bomb, 11000 x 11000 16-bit RGBA",
         zeroPng(11000, 11000, true),
         Expect::Refused,
         Expect::Refused,
         {}},
        {"PNG header claiming 2^31-1 x 2^31-1",
         claimingPng(0x7fffffff, 0x7fffffff),
         Expect::Refused,
         Expect::Refused,
         {}},
        {"BMP of 16000 x 16000 with no pixels",
         bmpHeader(16000, 16000, 24, 54, 0),
         Expect::Refused,
         Expect::Refused,
         {}},
        {"BMP of 2^31-1 x -2^31",
         bmpHeader(0x7fffffff, qint32(0x80000000), 32, 54, 0),
         Expect::Refused,
         Expect::Refused,
         {}},
        {"BMP with 2^32-1 colours and its data past the end",
         bmpHeader(4, 4, 8, 0xfffffff0u, 0xffffffffu),
         Expect::Refused,
         Expect::Refused,
         {}},
        // Only the first frame is decoded; the rest is never walked.
        {"GIF of 20000 frames",
         manyFrameGif(64, 64, 20000),
         Expect::Loaded,
         Expect::Loaded,
         {64, 64}},
        {"GIF of 3000 frames on a 65535 x 65535 screen",
         manyFrameGif(65535, 65535, 3000),
         Expect::Refused,
         Expect::Refused,
         {}},
    };
    // The bombs are real pictures: small ones made the same way decode.
    EXPECT_EQ(QImage::fromData(zeroPng(300, 100, false)).size(), QSize(300, 100));
    EXPECT_EQ(QImage::fromData(zeroPng(90, 70, true)).size(), QSize(90, 70));
    EXPECT_EQ(QImage::fromData(manyFrameGif(64, 64, 3)).size(), QSize(64, 64));

    TempFolder dir;
    int n = 0;
    for (const PictureCase& c : cases) {
        ASSERT_GT(c.bytes.size(), 20) << c.what;
        const QString path = dir.filePath(QStringLiteral("case%1.jpg").arg(++n));
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.what;
        for (const LoadWay& way : kLoadWays) {
            const std::string what = std::string(c.what) + " (" + way.what + ")";
            const ChildRun run = runInChild([&] {
                const LoadedPicture p = way.byPath ? loadPicture(path, way.target, way.scope)
                                                   : loadPicture(c.bytes, way.target, way.scope);
                QByteArray out;
                QDataStream s(&out, QIODevice::WriteOnly);
                s << p.ok() << p.image.size() << p.image.isNull() << p.failure.logText();
                return out;
            });
            expectBounded(run, what);
            if (!run.finished)
                continue;
            bool ok = false, isNull = true;
            QSize size;
            QString error;
            QDataStream s(run.report);
            s >> ok >> size >> isNull >> error;
            const Expect expected = way.scope == LoadScope::DrawnPart ? c.drawn : c.whole;
            const bool refused = expected == Expect::Refused;
            EXPECT_EQ(ok, !refused) << what << ": " << error.toStdString();
            EXPECT_EQ(isNull, !ok) << what;
            if (refused) {
                EXPECT_FALSE(error.isEmpty()) << what;
                if (way.byPath) {
                    EXPECT_TRUE(error.contains(path)) << what << ": " << error.toStdString();
                }
            } else {
                EXPECT_LE(size.width(), c.largest.width()) << what;
                EXPECT_LE(size.height(), c.largest.height()) << what;
            }
        }
    }
    QLoggingCategory::setFilterRules(QString());
}

// ---- pack lists ---------------------------------------------------------------------

TEST(HostileInputs, PackListsOfAbsurdSizeAreLeftOutOrReadWithinBoundedMemory)
{
    TempFolder dir;
    // 600 MB, sparse, beginning with real image lines: counted as none, and
    // never read, because of its size alone.
    const QByteArray lines = "http://example.test/a.jpg\xa7"
                             "1\r\nhttp://example.test/b.jpg\r\n";
    {
        QFile huge(dir.filePath(QStringLiteral("huge.wlp")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_EQ(huge.write(lines), lines.size());
        ASSERT_TRUE(huge.resize(600 * 1024 * 1024));
        ASSERT_GT(huge.size(), NetCatalogue::MaxPackFileSize);
    }
    // 20 MB, under the size cap: lines of a megabyte, one holding no line
    // end anywhere in its first chunk, between lines holding NUL bytes.
    const QByteArray megabyte(1024 * 1024, 'm');
    const QByteArray nulLine = QByteArray("http://example.test/n\0l.jpg", 27) + "\xa7" + "2";
    QByteArray bulky = megabyte + "\r\n" + nulLine + "\r\n";
    for (int i = 0; i < 18; ++i)
        bulky += megabyte + "\r\n";
    bulky += QByteArray(3, '\0') + "\r\nhttp://example.test/last.jpg";
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("bulky.wlp")), bulky));

    const ChildRun run = runInChild([&] {
        NetPackListModel packs;
        NetImageListModel pictures;
        NetCatalogue catalogue(dir.path(), dir.filePath(QStringLiteral("Parvela.ini")), &packs,
                               &pictures);
        catalogue.reloadPacks();
        QStringList counts;
        for (const NetPack& p : packs.packs())
            counts << p.fileName + u'=' + QString::number(p.imageCount);
        const QString bulkyPath = dir.filePath(QStringLiteral("bulky.wlp"));
        QStringList addresses;
        for (const PackListEntry& e : readPackListing(bulkyPath, {}))
            addresses << e.address + u'|' + e.sizeText;
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << counts << addresses << findPackAddress(dir.path(), QStringLiteral("bulky.wlp"));
        return out;
    });
    expectBounded(run, "pack lists");
    ASSERT_TRUE(run.finished);
    // The 20 MB file is read through twice (the catalogue, the listing) and
    // its base address once: what was read stays near three times its size,
    // with nothing of the 600 MB file.
    if (run.bytesRead >= 0) {
        EXPECT_LT(run.bytesRead, 3 * bulky.size() + 1024 * 1024);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Lines over the length cap are dropped as they are read, not held.
    EXPECT_LT(run.growthKiB, 16 * 1024);
#endif
    QStringList counts, addresses;
    QString base;
    QDataStream s(run.report);
    s >> counts >> addresses >> base;
    EXPECT_EQ(counts, (QStringList{"bulky.wlp=3", "huge.wlp=0"}));
    // The NUL bytes are kept where they are, and nothing after them is lost.
    EXPECT_EQ(addresses,
              (QStringList{QString::fromLatin1(nulLine.left(27)) + u'|' + u'2',
                           QString(3, QChar(0)) + "|???", "http://example.test/last.jpg|???"}));
    EXPECT_EQ(base, QStringLiteral("http://example.test/"));
}

// ---- settings and language files ------------------------------------------------------

TEST(HostileInputs, SettingsWithAHundredThousandSectionsAreReadAndWrittenQuickly)
{
    TempFolder dir;
    QByteArray distinct, alike, oneSection = "[Main]\r\n";
    for (int i = 0; i < 100000; ++i) {
        const QByteArray n = QByteArray::number(i);
        distinct += "[Section" + n + "]\r\nKey=Value" + n + "\r\n";
        alike += "[Main]\r\nKey" + n + "=" + n + "\r\n";
        oneSection += "Key" + n + "=" + n + "\r\n";
    }
    oneSection += "KEY0=again\r\n";
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* section; // an entry, read, then changed
        const char* key;
        const char* value;
        const char* fifth; // the value of "Key" in "Section5"
    } cases[] = {
        {"100,000 sections", distinct, "section99999", "key", "Value99999", "Value5"},
        // Only the first section of a name is read and written.
        {"100,000 sections of one name", alike, "MAIN", "Key0", "0", ""},
        // The first entry of a key is the one read and written.
        {"100,000 entries, the first again at the end", oneSection, "main", "key0", "0", ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.what) + ".ini");
        ASSERT_TRUE(writeFile(path, c.bytes));
        const ChildRun run = runInChild([&] {
            ProfileFile file(path);
            QStringList seen;
            seen << file.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
            file.write(QString::fromUtf8(c.section), QString::fromUtf8(c.key), "changed");
            file.write("Added", "Key", "new");
            ProfileFile again(path);
            seen << again.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key))
                 << again.read(u"added", u"KEY") << again.read(u"Section5", u"Key");
            QByteArray out;
            QDataStream s(&out, QIODevice::WriteOnly);
            s << seen;
            return out;
        });
        expectBounded(run, c.what);
        QStringList seen;
        QDataStream s(run.report);
        s >> seen;
        EXPECT_EQ(seen, (QStringList{c.value, "changed", "new", c.fifth})) << c.what;
        // One entry changed, one added, every other byte kept.
        const QByteArray after = readFile(path);
        EXPECT_EQ(after.size(), c.bytes.size() - qsizetype(strlen(c.value)) + 7 + 18) << c.what;
    }

    // A section written key by key grows past the size at which its keys get
    // a hash: every entry stays found, and a key written twice stays one.
    const QString grown = dir.filePath(QStringLiteral("grown.ini"));
    ProfileFile file(grown);
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(file.write("Grow", QStringLiteral("K%1").arg(i % 50), QString::number(i)));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(file.read(u"grow", QStringLiteral("k%1").arg(i)),
                  QString::number(i < 30 ? i + 50 : i));
    EXPECT_EQ(readFile(grown).count('\n'), 51);
}

TEST(HostileInputs, LanguageValuesOfAMegabyteAreCut)
{
    TempFolder dir;
    const QByteArray megabyte(1024 * 1024, 'w');
    // "§" (Windows-1252 A7) becomes a line break: a megabyte of them too.
    const QByteArray breaks(1024 * 1024, '\xa7');
    const QString path = dir.filePath(QStringLiteral("huge.lang"));
    ASSERT_TRUE(writeFile(path, "[Main]\r\nlblTIT0=" + megabyte + "\r\nchkAUTOms=" + breaks +
                                    "\r\nchkAUTOmt=\"" + megabyte + "\"\r\n[Menu]\r\nMain1=" +
                                    megabyte + megabyte + "\r\nMain6=&Esci\r\n"));
    const ChildRun run = runInChild([&] {
        const LanguageTexts texts = readLanguageTexts(path);
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << texts.main << texts.menu;
        return out;
    });
    expectBounded(run, "language file");
    QHash<QString, QString> main, menu;
    QDataStream s(run.report);
    s >> main >> menu;
    const QString cut(ProfileFile::MaxValueLength, u'w');
    EXPECT_EQ(main.value("lblTIT0"), cut);
    EXPECT_EQ(main.value("chkAUTOms"), QString(ProfileFile::MaxValueLength, u'\n'));
    EXPECT_FALSE(main.value("chkAUTOmt").isEmpty());
    EXPECT_LE(main.value("chkAUTOmt").size(), ProfileFile::MaxValueLength);
    EXPECT_EQ(menu.value("Main1"), cut);
    EXPECT_EQ(menu.value("Main6"), "&Esci");
}

// ---- folder trees and file names ---------------------------------------------------------

namespace {

bool makeLink(const QByteArray& target, const QByteArray& link)
{
    return ::symlink(target.constData(), link.constData()) == 0;
}

// A folder of pictures whose names are raw bytes: a line break, blanks and
// a name a shell would run, which are text; and bytes that are not UTF-8
// (Latin-1 "é", a lone continuation byte, 0xFF). Qt holds file names as
// UTF-16 and turns such bytes into U+FFFD, so no QString names those two
// files: they are listed, but cannot be opened by the name the list has.
class OddNames : public ::testing::Test
{
protected:
    struct Name
    {
        QByteArray bytes;
        bool text;
    };
    static const QList<Name>& names()
    {
        static const QList<Name> all = {
            {"new\nline.jpg", true},    {"$(touch x);`x`|&<>*'\"\\.jpg", true},
            {" \t.jpg", true},          {"caf\xe9.jpg", false},
            {"bad\x80\xff.jpg", false},
        };
        return all;
    }

    void SetUp() override
    {
        const QByteArray jpeg = encodedJpeg(stripes(QSize(64, 48)));
        for (const Name& name : names()) {
            const int fd = ::open(QByteArray(root + '/' + name.bytes).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0) << name.bytes.toHex().toStdString();
            ASSERT_TRUE(writeAll(fd, jpeg.constData(), jpeg.size()));
            ::close(fd);
        }
    }
    // The temporary folder can remove only what a QString names.
    void TearDown() override
    {
        for (const Name& name : names())
            ::unlink(QByteArray(root + '/' + name.bytes).constData());
    }

    // Each path is one of the names, in its own bytes when it is text; those
    // load.
    void expectNamesAndPictures(const QStringList& paths)
    {
        ASSERT_EQ(paths.size(), names().size());
        QList<QByteArray> texts;
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            const QByteArray native = QFile::encodeName(path);
            EXPECT_TRUE(native.startsWith(QByteArray(root + '/')));
            if (!std::any_of(names().begin(), names().end(), [&](const Name& n) {
                    return n.text && root + '/' + n.bytes == native;
                }))
                continue;
            texts << native;
            const LoadedPicture p = loadPicture(path, QSize(1920, 1080), LoadScope::DrawnPart);
            EXPECT_TRUE(p.ok()) << p.failure.logText().toStdString();
            EXPECT_EQ(p.naturalSize, QSize(64, 48));
        }
        EXPECT_EQ(texts.size(), std::count_if(names().begin(), names().end(),
                                              [](const Name& n) { return n.text; }));
    }

    TempFolder dir;
    const QByteArray root = QFile::encodeName(dir.path());
};

} // namespace

TEST(HostileInputs, FolderLinksThatLoopAreEnteredOnce)
{
    // Twelve folders, each holding a picture and a link to every one of the
    // twelve and to the root: walked blindly that is 13^depth folders.
    TempFolder dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const int folders = 12;
    QSet<QString> pictures;
    ASSERT_TRUE(writeSolidPicture(dir.filePath("top.jpg"), {8, 8}, Qt::red));
    pictures << dir.filePath("top.jpg");
    for (int i = 0; i < folders; ++i) {
        const QString file = dir.filePath(QStringLiteral("f%1/p.jpg").arg(i));
        ASSERT_TRUE(writeSolidPicture(file, {8, 8}, Qt::red));
        pictures << file;
    }
    for (int i = 0; i < folders; ++i) {
        const QByteArray from = root + "/f" + QByteArray::number(i) + "/";
        for (int k = 0; k < folders; ++k)
            ASSERT_TRUE(
                makeLink(root + "/f" + QByteArray::number(k), from + "l" + QByteArray::number(k)));
        ASSERT_TRUE(makeLink("..", from + "up"));
        ASSERT_TRUE(makeLink(".", from + "self"));
    }
    const ChildRun run = runInChild([&] {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << listPictureFiles(dir.path()) << countMatchingFiles(dir.path());
        return out;
    });
    expectBounded(run, "link web");
    QStringList walked;
    qint64 counted = -1;
    QDataStream s(run.report);
    s >> walked >> counted;
    // Every picture once, under whichever name the walk reached it first.
    QSet<QString> real;
    for (const QString& path : walked)
        real << QFileInfo(path).canonicalFilePath();
    EXPECT_EQ(walked.size(), pictures.size());
    EXPECT_EQ(real.size(), pictures.size());
    EXPECT_EQ(counted, pictures.size());
}

TEST_F(OddNames, TheWalkListsEveryNameAndTextNamesLoad)
{
    expectNamesAndPictures(listPictureFiles(dir.path()));
    EXPECT_EQ(countMatchingFiles(dir.path()), names().size());
}

// ---- picture paths no shell may see ----------------------------------------------------------

namespace {

using Call = RecordingCommandRunner::Call;

// A GVariant text string ('...' or "..."), as gsettings' parser reads it.
std::optional<QString> gvariantText(const QString& text)
{
    if (text.size() < 2 || (text[0] != u'\'' && text[0] != u'"') || text.back() != text[0])
        return std::nullopt;
    QString value;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        QChar c = text[i];
        if (c == text[0])
            return std::nullopt; // the string would end here
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (++i >= text.size() - 1)
            return std::nullopt;
        c = text[i];
        if (c == u'u' || c == u'U') {
            const int digits = c == u'u' ? 4 : 8;
            bool ok = false;
            const char32_t code = text.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok || i + digits >= text.size() - 1)
                return std::nullopt;
            value += QString::fromUcs4(&code, 1);
            i += digits;
            continue;
        }
        const qsizetype at = QStringLiteral("abfnrtv").indexOf(c);
        value += at >= 0 ? QStringLiteral("\a\b\f\n\r\t\v")[at] : c;
    }
    return value;
}

// The JavaScript string literal that starts `script` at `from`, decoded as
// an ECMAScript engine reads it; `end` is set past its closing quote.
std::optional<QString> javaScriptLiteral(const QString& script, qsizetype from, qsizetype* end)
{
    if (from >= script.size() || (script[from] != u'"' && script[from] != u'\''))
        return std::nullopt;
    const QChar quote = script[from];
    QString value;
    for (qsizetype i = from + 1; i < script.size(); ++i) {
        QChar c = script[i];
        if (c == quote) {
            *end = i + 1;
            return value;
        }
        // A raw line break ends a literal with an error.
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            return std::nullopt;
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (++i >= script.size())
            return std::nullopt;
        c = script[i];
        if (c == u'u') {
            bool ok = false;
            const ushort code = script.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok)
                return std::nullopt;
            value += QChar(code);
            i += 4;
        } else if (c == u'x') {
            bool ok = false;
            const ushort code = script.mid(i + 1, 2).toUShort(&ok, 16);
            if (!ok)
                return std::nullopt;
            value += QChar(code);
            i += 2;
        } else if (c == u'0') {
            value += QChar(0);
        } else {
            const qsizetype at = QStringLiteral("bfnrtv").indexOf(c);
            value += at >= 0 ? QStringLiteral("\b\f\n\r\t\v")[at] : c;
        }
    }
    return std::nullopt;
}

// The file a picture address names.
QString fileOf(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

TEST(HostileInputs, PicturePathsReachEveryDesktopUnchangedAndUninterpreted)
{
    TempFolder dir;
    const QString name = QStringLiteral("$(touch x); `x` \"'\\;|&<>* and\nnewline");
    const QString source =
        writeBitmap(dir.filePath(name) + "/" + name + ".bmp", patternPicture(8, 8));
    ASSERT_FALSE(source.isEmpty());
    const QByteArray sourceBytes = readFile(source);

    const WallpaperBackend backends[] = {
        WallpaperBackend::Gnome, WallpaperBackend::Cinnamon, WallpaperBackend::Mate,
        WallpaperBackend::Xfce,  WallpaperBackend::Kde,      WallpaperBackend::Lxqt,
        WallpaperBackend::Lxde,  WallpaperBackend::Sway,     WallpaperBackend::Hyprland};
    // Handed over as it is, and as a fresh copy in a folder as hostile.
    for (const QString& copies : {QString(), dir.filePath(name + "/copies " + name)}) {
        for (const WallpaperBackend backend : backends) {
            SCOPED_TRACE(int(backend));
            SCOPED_TRACE(copies.isEmpty() ? "the file itself" : "a copy");
            auto runner = std::make_shared<RecordingCommandRunner>();
            QHash<QString, QString> settings; // what gsettings would hold
            runner->answer = [&settings](const Call& call) {
                CommandResult r{true, 0, {}, {}, {}};
                if (call.program == "gsettings" && call.arguments.value(0) == "list-keys")
                    r.standardOutput = "picture-uri\npicture-uri-dark\npicture-options\n";
                if (call.program == "gsettings" && call.arguments.value(0) == "set")
                    settings.insert(call.arguments.value(2), call.arguments.value(3));
                if (call.program == "gsettings" && call.arguments.value(0) == "get")
                    r.standardOutput = settings.value(call.arguments.value(2)).toUtf8() + "\n";
                if (call.program == "xfconf-query" && call.arguments.contains("-l"))
                    r.exitCode = 1; // an empty channel
                return r;
            };
            const auto setter = makeWallpaperSetter(backend, {copies, {}, {}}, runner);
            ASSERT_TRUE(setter);
            QString error;
            const bool set = setter->setDesktopWallpaper(source, 2, false, &error);

            // Sway would split and expand the name; it refuses without running.
            if (backend == WallpaperBackend::Sway) {
                EXPECT_FALSE(set);
                EXPECT_TRUE(runner->calls.isEmpty());
                continue;
            }
            // hyprpaper would split the name at its blanks and ",": only the
            // question whether it runs was asked.
            if (backend == WallpaperBackend::Hyprland) {
                EXPECT_FALSE(set);
                EXPECT_EQ(runner->calls.size(), 1);
                continue;
            }
            ASSERT_TRUE(set) << error.toStdString();
            // Programs only, never a shell; every argument naming the picture
            // names exactly it.
            QStringList files;
            for (const Call& call : runner->calls) {
                EXPECT_TRUE(
                    QStringList({"gsettings", "xfconf-query", "dbus-send", "pcmanfm-qt", "pcmanfm"})
                        .contains(call.program))
                    << call.program.toStdString();
                const QString last = call.arguments.value(call.arguments.size() - 1);
                switch (backend) {
                case WallpaperBackend::Gnome:
                case WallpaperBackend::Cinnamon:
                case WallpaperBackend::Mate:
                    if (call.arguments.value(0) == "set" &&
                        call.arguments.value(2).startsWith("picture-")) {
                        if (call.arguments.value(2) == "picture-options") {
                            EXPECT_EQ(last, "'stretched'");
                            break;
                        }
                        const std::optional<QString> text = gvariantText(last);
                        ASSERT_TRUE(text) << last.toStdString();
                        files << (backend == WallpaperBackend::Mate ? *text : fileOf(*text));
                    }
                    break;
                case WallpaperBackend::Xfce:
                    if (call.arguments.value(3).endsWith("/last-image"))
                        files << last;
                    break;
                case WallpaperBackend::Lxqt:
                case WallpaperBackend::Lxde:
                    files << call.arguments.value(1);
                    break;
                case WallpaperBackend::Kde: {
                    ASSERT_TRUE(last.startsWith("string:"));
                    const QString script = last.mid(7);
                    const qsizetype from = script.indexOf(u'=') + 2;
                    qsizetype end = 0;
                    const std::optional<QString> literal = javaScriptLiteral(script, from, &end);
                    ASSERT_TRUE(literal) << script.toStdString();
                    files << fileOf(*literal);
                    // Without the literal the script is the fixed one: nothing
                    // of the name got out of its string.
                    EXPECT_EQ(script.left(from) + "\"\"" + script.mid(end),
                              KdeSetter::plasmaScript(QString(), 0));
                    break;
                }
                default:
                    break;
                }
            }
            ASSERT_FALSE(files.isEmpty());
            const QString expected = copies.isEmpty() ? source : files.first();
            if (!copies.isEmpty()) {
                EXPECT_TRUE(expected.startsWith(copies + "/" + name + "-"))
                    << expected.toStdString();
                EXPECT_EQ(readFile(expected), sourceBytes);
            }
            for (const QString& file : files)
                EXPECT_EQ(file, expected);
        }
    }
}

// Last: the list builder runs on Qt's thread pool, whose threads a child
// forked afterwards would believe it still has.
TEST_F(OddNames, ThePictureListHoldsEveryName)
{
    SettingsModel settings;
    ImageListModel images;
    ImageListBuilder builder(&settings, &images);
    settings.setFolders({{dir.path(), true, {}}});
    QSignalSpy done(&builder, &ImageListBuilder::finished);
    builder.rebuild();
    ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }));
    QStringList paths;
    for (int row = 0; row < images.entryCount(); ++row)
        paths << images.path(row);
    expectNamesAndPictures(paths);
    EXPECT_EQ(settings.folders()[0].imageCount, QString::number(names().size()));
}
