// SPDX-License-Identifier: GPL-3.0-or-later

// The swaybg road with stand-in programs: the swaybg it starts outlives
// Parvela, replaces only our own previous one, and a failed start leaves the
// previous wallpaper in place.

#include "core/wallpaper/setter/swaybgsetter.h"

#include "bitmaps.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A stand-in that draws nothing and runs until it is ended, writing the
// words it was given beside itself.
const QByteArray keepsRunning = "#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > \"$0.$$.args\"\n"
                                "trap 'exit 0' TERM\n"
                                "while :; do sleep 0.05; done\n";
// What swaybg does with a file it cannot load: some versions end, others
// say so and go on running, drawing nothing.
const QByteArray endsAtOnce = "#!/bin/sh\n"
                              "echo 'Failed to load image: /x.bmp' >&2\n"
                              "exit 1\n";
const QByteArray failsAndRuns = "#!/bin/sh\n"
                                "printf '%s\\n' \"$$\" > \"$0.pid\"\n"
                                "echo 'Failed to load image: /x.bmp' >&2\n"
                                "trap 'exit 0' TERM\n"
                                "while :; do sleep 0.05; done\n";

bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

class SwaybgRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(16, 8));
        copies = dir.filePath("desktop");
    }
    void TearDown() override
    {
        for (qint64 pid : started) {
            if (running(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    // A program called "swaybg" in a folder of its own under `folder`.
    QString program(const QString& folder, const QByteArray& script)
    {
        const QString path = dir.filePath(folder + "/swaybg");
        EXPECT_TRUE(writeFile(path, script));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    std::unique_ptr<SwaybgSetter> setter(const QString& path, QList<MonitorArea> monitors = {})
    {
        return std::make_unique<SwaybgSetter>(WallpaperSetterOptions{copies, monitors, {}},
                                              SwaybgProgram{path, 150});
    }
    qint64 pidInFile()
    {
        QFile file(SwaybgSetter::pidFilePath(copies));
        const qint64 pid =
            file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
        if (pid > 0 && !started.contains(pid))
            started.append(pid);
        return pid;
    }
    QStringList argumentsOf(const QString& program, qint64 pid)
    {
        QFile file(program + "." + QString::number(pid) + ".args");
        if (!waitUntil([&] { return file.exists() && file.size() > 0; }, 5000) ||
            !file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList bitmapsIn(const QString& folder)
    {
        return QDir(folder).entryList({"*.bmp"}, QDir::Files, QDir::Name);
    }

    TempFolder dir;
    QString source;
    QString copies;
    QList<qint64> started;
};

} // namespace

TEST_F(SwaybgRoad, OutlivesTheSetterAndTheNextChangeEndsOnlyThePreviousOne)
{
    const QString swaybg = program("bin", keepsRunning);
    QString error;
    ASSERT_TRUE(setter(swaybg)->setDesktopWallpaper(source, 0, false, &error))
        << error.toStdString();
    const qint64 first = pidInFile();
    // The setter is gone: the wallpaper must stay, so must its swaybg.
    ASSERT_TRUE(running(first));
    const QString firstFile = copies + "/FromNET-a.bmp";
    EXPECT_EQ(argumentsOf(swaybg, first), (QStringList{"-i", firstFile, "-m", "center"}));

    ASSERT_TRUE(setter(swaybg)->setDesktopWallpaper(source, 1, false, &error))
        << error.toStdString();
    const qint64 second = pidInFile();
    EXPECT_NE(second, first);
    EXPECT_TRUE(running(second));
    EXPECT_TRUE(waitUntil([&] { return !running(first); }, 5000)) << "the previous one still runs";
    EXPECT_EQ(argumentsOf(swaybg, second),
              (QStringList{"-i", copies + "/FromNET-b.bmp", "-m", "tile"}));
    EXPECT_EQ(bitmapsIn(copies), QStringList{"FromNET-b.bmp"});
}

TEST_F(SwaybgRoad, ANewOneThatFailsLeavesThePreviousWallpaperAndSaysWhy)
{
    ASSERT_TRUE(setter(program("bin", keepsRunning))->setDesktopWallpaper(source, 2));
    const qint64 previous = pidInFile();

    const struct
    {
        const char* what;
        QString program;
        const char* said;
    } cases[] = {
        {"ends at once", program("ends", endsAtOnce), "failed at once: Failed to load image"},
        {"says so and runs on", program("runs", failsAndRuns),
         "failed at once: Failed to load image"},
        {"missing", dir.filePath("missing/swaybg"), "install swaybg"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(setter(c.program)->setDesktopWallpaper(source, 2, false, &error)) << c.what;
        EXPECT_TRUE(error.contains(c.said)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(running(previous)) << c.what;
        EXPECT_EQ(pidInFile(), previous) << c.what;
        EXPECT_EQ(bitmapsIn(copies), QStringList{"FromNET-a.bmp"})
            << c.what << ": the new copy is discarded";
    }
    // The one that failed but ran on is ours and draws nothing: it is ended.
    QFile failedPid(dir.filePath("runs/swaybg.pid"));
    ASSERT_TRUE(failedPid.open(QIODevice::ReadOnly));
    const qint64 failed = failedPid.readAll().trimmed().toLongLong();
    started.append(failed);
    EXPECT_TRUE(waitUntil([&] { return !running(failed); }, 5000));
}

TEST_F(SwaybgRoad, APidFileNamingAnotherProcessOrNoneIsLeftAlone)
{
    const QString swaybg = program("bin", keepsRunning);
    // A swaybg of the user's own, showing a file of theirs.
    const QString usersOwn = program("user", keepsRunning);
    const QString theirFile = writeBitmap(dir.filePath("theirs.bmp"), patternPicture(4, 4));
    const struct
    {
        const char* what;
        QString program; // empty: a pid of nobody
        QStringList arguments;
    } cases[] = {
        {"a process that is no swaybg", "sleep", {"30"}},
        {"a swaybg showing someone else's file", usersOwn, {"-i", theirFile, "-m", "fill"}},
        {"a process that has ended", "", {}},
    };
    for (const auto& c : cases) {
        qint64 stranger = 0;
        if (!c.program.isEmpty()) {
            ASSERT_TRUE(QProcess::startDetached(c.program, c.arguments, {}, &stranger)) << c.what;
            started.append(stranger);
        } else {
            QProcess ended;
            ended.start("true");
            ASSERT_TRUE(ended.waitForStarted(5000));
            stranger = ended.processId();
            ASSERT_TRUE(ended.waitForFinished(5000));
        }
        ASSERT_TRUE(writeFile(SwaybgSetter::pidFilePath(copies), QByteArray::number(stranger)));
        EXPECT_FALSE(SwaybgSetter::isOurs(stranger, swaybg, copies)) << c.what;

        QString error;
        ASSERT_TRUE(setter(swaybg)->setDesktopWallpaper(source, 2, false, &error))
            << c.what << ": " << error.toStdString();
        const qint64 ours = pidInFile();
        EXPECT_NE(ours, stranger) << c.what;
        EXPECT_TRUE(running(ours)) << c.what;
        // A signal takes a moment to end a process: look for a while.
        if (!c.program.isEmpty()) {
            EXPECT_FALSE(waitUntil([&] { return !running(stranger); }, 300))
                << c.what << " was ended";
        }
        EXPECT_TRUE(SwaybgSetter::isOurs(ours, swaybg, copies)) << c.what;
        ::kill(pid_t(ours), SIGKILL);
    }
}

TEST_F(SwaybgRoad, APictureAcrossTheScreensGivesEachOutputItsPartInOneSwaybg)
{
    const QString swaybg = program("bin", keepsRunning);
    const QList<MonitorArea> monitors = {{"DP-1", QRect(0, 0, 10, 8)},
                                         {"HDMI-A-1", QRect(10, 0, 6, 4)}};
    QString error;
    ASSERT_TRUE(setter(swaybg, monitors)->setDesktopWallpaper(source, 2, true, &error))
        << error.toStdString();
    const QStringList arguments = argumentsOf(swaybg, pidInFile());
    ASSERT_EQ(arguments.size(), 12) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments.mid(0, 2), (QStringList{"-o", "DP-1"}));
    EXPECT_EQ(arguments.mid(6, 2), (QStringList{"-o", "HDMI-A-1"}));
    EXPECT_EQ(arguments.mid(4, 2), (QStringList{"-m", "stretch"}));
    const QImage whole = patternPicture(16, 8);
    EXPECT_EQ(QImage(arguments[3]).convertToFormat(QImage::Format_RGB32),
              whole.copy(0, 0, 10, 8).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(QImage(arguments[9]).convertToFormat(QImage::Format_RGB32),
              whole.copy(10, 0, 6, 4).convertToFormat(QImage::Format_RGB32));
}
