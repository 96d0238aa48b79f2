// The xvfb test main and XvfbSession: tests draw on a private X server of
// their own, and whatever a session starts ends with it.

#include "support/testfiles.h"
#include "support/xvfbsession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <unistd.h>

namespace {

// True when every pixel of `area` on the X server's root window is `colour`.
bool screenShows(const QRect& area, const QColor& colour)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.size() != area.size())
        return false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != colour.rgb())
                return false;
    return true;
}

// Processes whose parent is this test process, living or zombie.
QStringList childProcesses()
{
    QStringList children;
    const QString self = QString::number(getpid());
    const QStringList pids = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == self.toLatin1())
            children << QString::fromLatin1(stat.left(stat.lastIndexOf(')') + 1));
    }
    return children;
}

// What `program` prints when run with `env`; empty when it fails.
QByteArray outputOf(const QString& program, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

TEST(XvfbHarness, WidgetPixelsReachThePrivateXServer)
{
    const XvfbSession* xvfb = XvfbSession::primary();
    ASSERT_NE(xvfb, nullptr);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_EQ(qEnvironmentVariable("DISPLAY"), xvfb->display());

    const QRect area(200, 150, 320, 240);
    QWidget widget;
    widget.setAutoFillBackground(true);
    widget.setGeometry(area);
    // Two colours in turn: a grab that does not follow what the window shows
    // cannot match both.
    for (const QColor& colour : {QColor(0x1e, 0x90, 0x5a), QColor(0xd2, 0x3c, 0x8c)}) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, colour);
        widget.setPalette(palette);
        if (!widget.isVisible()) {
            widget.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        }
        EXPECT_TRUE(waitUntil([&] { return screenShows(area, colour); }, 5000))
            << "the X server does not show " << qPrintable(colour.name()) << " at the window";
    }
}

TEST(XvfbHarness, SessionStartedInATestIsSeparateAndEndsWithIt)
{
    const QStringList childrenBefore = childProcesses();
    QString runtimeDir;
    {
        XvfbSession second(QSize(640, 480));
        QString error;
        ASSERT_TRUE(second.start(&error)) << qPrintable(error);
        ASSERT_TRUE(second.startTrayHost(&error)) << qPrintable(error);
        EXPECT_NE(second.display(), XvfbSession::primary()->display());
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ((QFileInfo(second.runtimeDir()).permissions() & (owner | others)).toInt(),
                  owner.toInt());

        runtimeDir = second.runtimeDir();
        const QByteArray info = outputOf("xdpyinfo", second.environment());
        EXPECT_TRUE(info.contains("dimensions:    640x480 pixels")) << info.constData();
    }
    // Not "the display no longer answers": a parallel test's server may take the
    // freed number at once.
    EXPECT_EQ(childProcesses(), childrenBefore);
    EXPECT_FALSE(QFileInfo::exists(runtimeDir));
}
