// SPDX-License-Identifier: GPL-3.0-or-later

// Decode + compose + save of one wallpaper ("FromNET.bmp"), side by side with
// ImageMagick doing the same fit-and-save and with libjpeg-turbo's djpeg
// decoding at the same scale (the floor: no program can decode faster).
// Every run is a child process, so its peak resident memory is its own; runs of
// the three tools are interleaved so that a busy machine slows all alike.
//
//   compose_bench [--runs N]        (default 8; the table shows medians)
//
// One compose alone, as a child runs it (for timing two variants side by side):
//   compose_bench --compose PICTURE WIDTH HEIGHT drawn|shown|whole OUT.bmp [ours|qimage [MONTHS]]
//
// "drawn" is the road of a wallpaper change (JPEGs decoded in bands straight to
// the drawn size); "shown" and "whole" decode at libjpeg's reduced size and let
// the composer shrink the picture.
//
// The pictures are generated under $TMPDIR (else /tmp) and removed afterwards.

#include "core/util/clock.h"
#include "core/wallpaper/bmpwriter.h"
#include "core/wallpaper/calendar.h"
#include "core/wallpaper/composer.h"
#include "core/wallpaper/pictureloader.h"
#include "warmup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

// ---- child: one compose, as the program does it -------------------------

// The program's bitmap writer (an atomic replace of the file), or a plain
// QImage::save for comparison.
enum class Writer
{
    Ours,
    QtPlugin
};

// Runs in the child: it loads, composes and saves once, then prints the elapsed microseconds and
// the decoded width and height on one line, which runChild and the probe in main parse; on failure
// it prints the failure texts to stderr and returns 1.
int composeOnce(const QString& source, QSize canvas, LoadScope scope, const QString& out,
                Writer writer, int months)
{
    // Done before the timer starts, so whatever it prepares stays out of the reported inner time.
    warmUpLikeARunningParvela();

    QElapsedTimer timer;
    timer.start();
    // The scope decides how large the picture is decoded, and so what the printed decoded size is.
    LoadedPicture picture = loadPicture(source, canvas, scope);
    if (!picture.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(picture.failure.logText()));
        return 1;
    }
    ComposeRequest r;
    r.picture = std::move(picture.image);
    r.naturalSize = picture.naturalSize;
    r.pictureRegion = picture.region;
    r.canvasPixels = canvas;
    r.sourceName = source;
    r.saveName = true;
    // Zero or a negative count means no calendar is drawn.
    if (months > 0)
        r.calendar = calendarPainter(CalendarStyles{}, months, SystemClock::instance());
    // Read before the request is moved into the composer, since r.picture is no longer usable
    // afterwards; the parent uses this width to pick djpeg's scale.
    const QSize decoded = r.picture.size();
    ComposeResult composed = composeWallpaper(std::move(r));
    Failure notSaved;
    // Only the program's writer fills notSaved; with the Qt plugin a failed save leaves it empty.
    const bool saved = writer == Writer::Ours ? saveBmp24(composed.image, out, &notSaved)
                                              : composed.image.save(out, "BMP");
    // Both failure texts are printed together; either may be empty.
    if (!composed.ok() || !saved) {
        std::fprintf(stderr, "%s%s\n", qPrintable(composed.failure.logText()),
                     qPrintable(notSaved.logText()));
        return 1;
    }
    // For example "41230 1500 1000": the parent reads 41.2 ms of inner time and a decoded width of
    // 1500.
    std::printf("%lld %d %d\n", timer.nsecsElapsed() / 1000, decoded.width(), decoded.height());
    return 0;
}

// ---- parent: pictures, children, table -----------------------------------

QImage testPicture(QSize size)
{
    // Gradients under noise: a photograph's worth of detail for the encoder.
    QImage img(size, QImage::Format_RGB32);
    // A fixed seed makes every generated picture identical from run to run, so the sizes and
    // timings stay comparable.
    QRandomGenerator rng(20240501);
    const int w = size.width();
    const int h = size.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Noise lies in -20..19 and is added to all three channels alike.
            const int n = int(rng.bounded(40)) - 20;
            // Red ramps from left to right: at x = 3000 of 6000 it is 127 plus the noise.
            const int r = std::clamp(x * 255 / w + n, 0, 255);
            const int g = std::clamp(y * 255 / h + n, 0, 255);
            // Blue alternates between 70 and 180 in diagonal bands 64 pixels wide.
            const int b = std::clamp((((x + y) / 64) % 2) * 110 + 70 + n, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return img;
}

bool writeJpeg(const QImage& img, const QString& path)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(img);
}

// One child's figures; wallMs covers spawn to exit, and innerMs stays -1 unless stdout was
// captured and the child exited with 0.
struct Run
{
    double wallMs = 0;
    double maxRssMb = 0;
    double innerMs = -1; // our own timing inside the child, when it reports one
    QString output;
    bool ok = false;
};

// argv[0] must be a full path, because posix_spawn, unlike posix_spawnp, does not search PATH.
Run runChild(const QStringList& args, bool captureStdout)
{
    Run run;
    // The byte arrays are all built before any pointer is taken, so the char pointers stay valid
    // until the spawn.
    std::vector<QByteArray> storage;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // If the pipe cannot be made, the output goes to /dev/null and the run reports no inner time.
    if (captureStdout && pipe(pipeFds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        // The child must not hold the read end, or it stays open in two processes.
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        // Output that is not captured is discarded, so writing to a terminal adds nothing to the
        // timing.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end; otherwise the read loop below would never see end of file.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (spawned != 0) {
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        return run;
    }
    QByteArray out;
    if (pipeFds[0] >= 0) {
        char buf[512];
        ssize_t n = 0;
        // Reading to end of file before waiting keeps a child from blocking on a full pipe.
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
            out.append(buf, n);
        close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this child alone; on Linux ru_maxrss is in kilobytes, so
    // dividing by 1024 gives MB.
    wait4(pid, &status, 0, &usage);
    run.wallMs = timer.nsecsElapsed() / 1e6;
    run.maxRssMb = usage.ru_maxrss / 1024.0;
    // A child killed by a signal, or one exiting with a non-zero code, counts as failed.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.output = QString::fromLocal8Bit(out).trimmed();
    if (run.ok && captureStdout) {
        const QStringList parts = run.output.split(u' ');
        if (!parts.isEmpty())
            run.innerMs = parts.first().toDouble() / 1000.0;
    }
    return run;
}

// Takes a copy, so sorting leaves the caller's vector untouched; {3, 1, 2, 4} sorts to 1, 2, 3, 4
// and gives (2 + 3) / 2 = 2.5, and an empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Case
{
    QString title;
    QString picture;
    QSize canvas;
    // Only the program's own roads: the other tools would decode the
    // 65,000 x 65,000 pixels the file claims.
    bool oursOnly = false;
};

// djpeg's -scale for the factor our loader chose (decoded / stored width).
QString djpegScale(int decodedWidth, int storedWidth)
{
    // Tries the largest reduction first: for 6000 stored and 1500 decoded, 1500 × 8 = 12000 is too
    // wide but 1500 × 4 = 6000 fits, so the scale is "1/4"; a decoded width of 0 gives "1/8".
    for (int d : {8, 4, 2}) {
        if (decodedWidth * d <= storedWidth)
            return QStringLiteral("1/%1").arg(d);
    }
    return QStringLiteral("1/1");
}

} // namespace

// The first three argument forms are the child modes run by this same binary; anything else runs
// the parent's whole benchmark.
int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--bomb") == 0) {
        // 64 x 64 pixels of data under a frame header claiming 65,000 x 65,000.
        QCoreApplication app(argc, argv);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        // The search is for the baseline start-of-frame marker; writing fails or no marker found
        // means exit code 1.
        const int sof = writer.write(testPicture(QSize(64, 64)))
                            ? int(bytes.indexOf(QByteArray("\xff\xc0", 2)))
                            : -1;
        if (sof < 0)
            return 1;
        // In a start-of-frame segment, bytes 5–6 and 7–8 after the marker hold the height and the
        // width, each big-endian, so both become 65000 while the data stays 64 × 64.
        for (int k : {5, 7}) {
            bytes[sof + k] = char(65000 >> 8);
            bytes[sof + k + 1] = char(65000 & 0xff);
        }
        QFile out(QString::fromLocal8Bit(argv[2]));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? 0 : 1;
    }
    // Pictures are generated in a child, so the parent's peak memory stays small.
    if (argc == 5 && qstrcmp(argv[1], "--generate") == 0) {
        QCoreApplication app(argc, argv);
        return writeJpeg(testPicture(QSize(atoi(argv[2]), atoi(argv[3]))),
                         QString::fromLocal8Bit(argv[4]))
                   ? 0
                   : 1;
    }
    if (argc >= 7 && argc <= 9 && qstrcmp(argv[1], "--compose") == 0) {
        // The offscreen platform lets the child compose without a display unless the caller chose
        // a platform.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        // Any word other than "drawn" or "shown" selects the whole picture.
        const LoadScope scope = qstrcmp(argv[5], "drawn") == 0   ? LoadScope::DrawnPart
                                : qstrcmp(argv[5], "shown") == 0 ? LoadScope::ShownPart
                                                                 : LoadScope::WholePicture;
        // Only "qimage" selects Qt's BMP plugin; any other eighth argument keeps the program's
        // writer.
        const Writer writer =
            argc >= 8 && qstrcmp(argv[7], "qimage") == 0 ? Writer::QtPlugin : Writer::Ours;
        // Months are read only when the ninth argument is present.
        const int months = argc == 9 ? atoi(argv[8]) : 0;
        return composeOnce(QString::fromLocal8Bit(argv[2]), QSize(atoi(argv[3]), atoi(argv[4])),
                           scope, QString::fromLocal8Bit(argv[6]), writer, months);
    }

    int runs = 8;
    // Scans argument pairs, so the last "--runs" wins, and a value below 1 becomes 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0)
            runs = std::max(1, atoi(argv[i + 1]));
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString convert = QStringLiteral("/usr/bin/convert");
    const QString djpeg = QStringLiteral("/usr/bin/djpeg");
    // Both comparison tools are looked up at fixed paths only, and a missing one ends the program.
    for (const QString& tool : {convert, djpeg}) {
        if (!QFile::exists(tool)) {
            std::fprintf(stderr, "compose_bench: %s is missing\n", qPrintable(tool));
            return 1;
        }
    }

    // The temporary folder and every picture in it are removed when dir goes out of scope, on each
    // return path.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/compose_bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString big = dir.filePath(QStringLiteral("photo_6000x4000.jpg"));
    const QString small = dir.filePath(QStringLiteral("photo_1600x1200.jpg"));
    // Made by children: a child's peak memory starts from its parent's, which
    // must stay small.
    std::fprintf(stderr, "generating pictures...\n");
    auto generate = [&self](int width, int height, const QString& path) {
        return runChild({self, QStringLiteral("--generate"), QString::number(width),
                         QString::number(height), path},
                        false)
            .ok;
    };
    const QString bomb = dir.filePath(QStringLiteral("claims_65000x65000.jpg"));
    // Any failed generation ends the program with 1 before a table is printed.
    if (!generate(6000, 4000, big) || !generate(1600, 1200, small) ||
        !runChild({self, QStringLiteral("--bomb"), bomb}, false).ok)
        return 1;
    std::printf("6000 x 4000 JPEG, quality 90, baseline: %.1f MB; %d runs each, medians\n\n",
                QFileInfo(big).size() / 1e6, runs);

    // Only the last case sets oursOnly; the others rely on its default of false.
    const QList<Case> cases = {
        {QStringLiteral("6000x4000 on 1920x1080"), big, QSize(1920, 1080)},
        {QStringLiteral("6000x4000 on 3840x1080 (dual)"), big, QSize(3840, 1080)},
        {QStringLiteral("1600x1200 on 1920x1080"), small, QSize(1920, 1080)},
        {QStringLiteral("64x64 claiming 65000x65000"), bomb, QSize(1920, 1080), true},
    };

    std::printf("%-30s %-24s %10s %10s %9s\n", "case", "tool", "wall ms", "inner ms", "peak MB");
    for (const Case& c : cases) {
        // Every compose in every case overwrites this same output file.
        const QString out = dir.filePath(QStringLiteral("FromNET.bmp"));
        const QString geometry =
            QStringLiteral("%1x%2").arg(c.canvas.width()).arg(c.canvas.height());
        auto ours = [&](const char* scope) {
            return QStringList{self,
                               QStringLiteral("--compose"),
                               c.picture,
                               QString::number(c.canvas.width()),
                               QString::number(c.canvas.height()),
                               QString::fromLatin1(scope),
                               out};
        };
        // The scale our loader picks decides the floor's scale.
        const Run probe = runChild(ours(c.oursOnly ? "drawn" : "whole"), true);
        if (!probe.ok) {
            std::fprintf(stderr, "compose failed: %s\n", qPrintable(probe.output));
            return 1;
        }
        // The second field of the child's line is the decoded width; a missing field reads as 0.
        const int decodedWidth = probe.output.split(u' ').value(1).toInt();
        // QImageReader::size reads the header only, so for the bomb case it yields the claimed
        // 65000.
        const QString scale = djpegScale(decodedWidth, QImageReader(c.picture).size().width());

        // ImageMagick fits the picture inside the canvas, pads it centred on black to exactly the
        // canvas size and writes a BMP3 file.
        const QStringList im = {convert,
                                c.picture,
                                QStringLiteral("-resize"),
                                geometry,
                                QStringLiteral("-gravity"),
                                QStringLiteral("center"),
                                QStringLiteral("-background"),
                                QStringLiteral("black"),
                                QStringLiteral("-extent"),
                                geometry,
                                QStringLiteral("BMP3:") + dir.filePath(QStringLiteral("im.bmp"))};
        // djpeg decodes at the chosen scale and writes a BMP without composing, which gives the
        // floor.
        const QStringList floor = {djpeg,
                                   QStringLiteral("-scale"),
                                   scale,
                                   QStringLiteral("-bmp"),
                                   QStringLiteral("-outfile"),
                                   dir.filePath(QStringLiteral("djpeg.bmp")),
                                   c.picture};
        struct Tool
        {
            QString name;
            QStringList command;
            bool ours;
            std::vector<Run> runs;
        };
        std::vector<Tool> tools = {
            {QStringLiteral("Parvela, change (banded)"), ours("drawn"), true, {}},
            {QStringLiteral("Parvela, shown part"), ours("shown"), true, {}},
            {QStringLiteral("Parvela, whole picture"), ours("whole"), true, {}},
            {QStringLiteral("ImageMagick convert"), im, false, {}},
            {QStringLiteral("djpeg -scale ") + scale + QStringLiteral(" (floor)"),
             floor,
             false,
             {}},
        };
        // The first three tools are the program's own; the table's ratios rely on ImageMagick
        // sitting at index 3 and djpeg at index 4.
        const int oursCount = 3;
        if (c.oursOnly)
            tools.resize(oursCount);
        // Each round starts with another tool, so that none always follows the
        // one whose output file is still being written back.
        const int count = int(tools.size());
        // Round i starts at tool i mod count: with five tools, round 2 runs tools 2, 3, 4, 0, 1.
        for (int i = 0; i < runs; ++i) {
            for (int k = 0; k < count; ++k) {
                Tool& t = tools[(i + k) % count];
                // Only the program's own runs have their stdout captured, since only they print an
                // inner time.
                t.runs.push_back(runChild(t.command, t.ours));
            }
        }
        std::vector<double> wall;
        for (const Tool& t : tools) {
            std::vector<double> w, m, inner;
            for (const Run& r : t.runs) {
                // One failed run of any tool ends the whole benchmark with 1.
                if (!r.ok) {
                    std::fprintf(stderr, "%s failed\n", qPrintable(t.name));
                    return 1;
                }
                w.push_back(r.wallMs);
                m.push_back(r.maxRssMb);
                if (r.innerMs >= 0)
                    inner.push_back(r.innerMs);
            }
            wall.push_back(median(w));
            const QByteArray innerText =
                inner.empty() ? QByteArray("-") : QByteArray::number(median(inner), 'f', 1);
            // Peak memory is the largest of the runs rather than a median.
            const double peak = *std::max_element(m.begin(), m.end());
            // The case title is printed only on its first tool's row.
            std::printf("%-30s %-24s %10.1f %10s %9.1f\n",
                        &t == tools.data() ? qPrintable(c.title) : "", qPrintable(t.name),
                        wall.back(), innerText.constData(), peak);
        }
        // For example, ImageMagick at 900 ms against 300 ms prints 3.0; skipped in the bomb case,
        // where indices 3 and 4 do not exist.
        for (int t = 0; t < oursCount && !c.oursOnly; ++t) {
            std::printf("%-30s %-24s ImageMagick / Parvela %.1f, Parvela / floor %.2f\n", "",
                        qPrintable(tools[t].name), wall[oursCount] / wall[t],
                        wall[t] / wall[oursCount + 1]);
        }

        std::printf("\n");
    }
    // Calendars: the change's road with none and with twelve months, in turns.
    {
        const QString out = dir.filePath(QStringLiteral("FromNET.bmp"));
        auto withMonths = [&](int months) {
            return QStringList{self,
                               QStringLiteral("--compose"),
                               big,
                               QStringLiteral("1920"),
                               QStringLiteral("1080"),
                               QStringLiteral("drawn"),
                               out,
                               QStringLiteral("ours"),
                               QString::number(months)};
        };
        // Index 0 collects runs without a calendar and index 1 collects runs with twelve months.
        std::vector<double> inner[2];
        for (int i = 0; i < runs; ++i) {
            for (int k = 0; k < 2; ++k) {
                // The two variants swap order every round, so neither one always runs first.
                const int which = (i + k) % 2;
                const Run r = runChild(withMonths(which == 0 ? 0 : 12), true);
                if (!r.ok) {
                    std::fprintf(stderr, "compose with calendars failed\n");
                    return 1;
                }
                inner[which].push_back(r.innerMs);
            }
        }
        const double none = median(inner[0]), twelve = median(inner[1]);
        std::printf("%-30s %-24s %10s %10.1f\n", "6000x4000 on 1920x1080", "no calendar", "", none);
        std::printf("%-30s %-24s %10s %10.1f\n", "", "12 months", "", twelve);
        // The added cost is taken as the difference of the two medians.
        std::printf("%-30s %-24s twelve months add %.1f ms\n\n", "", "", twelve - none);
    }

    rusage self_usage{};
    // The parent's own peak is reported as the floor below which no child's peak falls.
    getrusage(RUSAGE_SELF, &self_usage);
    std::printf("wall: whole child process (Qt start-up included for Parvela); inner: Parvela's "
                "load + compose + save inside it; peak: largest maximum resident set of the runs "
                "(never below this program's own, %.1f MB).\n",
                self_usage.ru_maxrss / 1024.0);
    return 0;
}
