// SPDX-License-Identifier: GPL-3.0-or-later

// Parvela driven from the command line, as real processes on a private X
// server with a tray host: a running Parvela answers --status, --change,
// --toggle-auto and --quit; only its own user reaches its socket; with none
// running, --change changes the wallpaper once and ends.

#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ParvelaControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(XvfbSession::primary(), nullptr);
        // Two pictures, one ticked folder: the first change shows the second.
        const QString pics = dir.filePath(QStringLiteral("pics"));
        ASSERT_TRUE(writeSolidPicture(pics + QStringLiteral("/1.bmp"), {640, 360}, Qt::red));
        ASSERT_TRUE(writeSolidPicture(pics + QStringLiteral("/2.bmp"), {640, 360}, Qt::blue));
        ASSERT_TRUE(writeFile(ini(), "[Folders]\r\nNumber=1\r\nFolder0001=" + pics.toUtf8() +
                                         "\r\nFolder1001=1\r\n"));
        resident.useRootWindow();
        // A runtime folder of the test's own, which other users may pass
        // through but not list: only the socket's own mode keeps them out.
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_TRUE(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeGroup |
                                                         QFile::ExeOther));
        resident.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    }

    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString ini() const { return home() + QStringLiteral("/Parvela.ini"); }
    QString runtime() const { return dir.filePath(QStringLiteral("run")); }

    ProcessResult parvela(const QStringList& arguments, const QStringList& prefix = {})
    {
        if (prefix.isEmpty())
            return resident.run(arguments);
        return runProcess(prefix.first(),
                          prefix.mid(1) + QStringList{ParvelaOnXvfb::program()} + arguments,
                          resident.environment());
    }

    // Starts the resident Parvela and waits until its start-up is over.
    bool startResident() { return resident.start() && resident.waitForStartUp(); }

    QString socketFile() const
    {
        QDirIterator it(runtime(), {QStringLiteral("parvela-*.socket")}, QDir::System);
        return it.hasNext() ? it.next() : QString();
    }

    // The root window shows what Parvela composed: its centre is the picture's.
    static QRgb rootCentre()
    {
        const QImage root = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return root.pixel(root.width() / 2, root.height() / 2) | 0xff000000u;
    }

    TempFolder dir;
    ParvelaOnXvfb resident{home()};
};

} // namespace

TEST_F(ParvelaControl, ARunningParvelaAnswersTheCommandLine)
{
    ASSERT_TRUE(startResident());
    const QByteArray settings = readFile(ini());

    ProcessResult r = parvela({QStringLiteral("--status")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("source: local folders; automatic: off; next change: none; "
                                    "picture: none yet; autostart: off\n"));

    const QRgb before = rootCentre();
    r = parvela({QStringLiteral("--change")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("changing the wallpaper\n"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const ProcessResult s = parvela({QStringLiteral("--status")});
            return s.out.contains(QStringLiteral("2.bmp")) && !s.out.contains(u"under way");
        },
        20000));
    EXPECT_NE(rootCentre(), before);
    EXPECT_EQ(rootCentre(), qRgb(0, 0, 255));

    r = parvela({QStringLiteral("--toggle-auto")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("automatic changes on\n"));
    // The autostart entry is the client's to write and the resident's to report.
    r = parvela({QStringLiteral("--autostart"), QStringLiteral("on")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = parvela({QStringLiteral("--status")});
    EXPECT_TRUE(r.out.contains(QRegularExpression(
        QStringLiteral("^source: local folders; automatic: on, every 10 min; next change: "
                       "\\d\\d:\\d\\d; picture: .*/2\\.bmp; autostart: on\n$"))))
        << r.out.toStdString();

    r = parvela({QStringLiteral("--quit")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("Parvela is ending\n"));
    ASSERT_TRUE(resident.process().waitForFinished(10000));
    EXPECT_EQ(resident.exitCode(), 0);

    r = parvela({QStringLiteral("--status")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("parvela: no Parvela is running on ")))
        << r.err.toStdString();
    // Nothing the commands did was saved.
    EXPECT_EQ(readFile(ini()), settings);
}

TEST_F(ParvelaControl, OnlyItsOwnUserReachesTheSocket)
{
    ASSERT_TRUE(startResident());
    const QString socket = socketFile();
    ASSERT_FALSE(socket.isEmpty());
    const QFileInfo info(socket);
    EXPECT_EQ(info.ownerId(), ::getuid());
    EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::getuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "another user's attempt needs root and setpriv; the mode was checked";
    // The home folder, the runtime folder and the program are open to others
    // for passing through, so nothing but the socket's mode stands in the way.
    for (const QString& folder : {dir.path(), home()})
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeGroup |
                                                      QFile::ExeOther));
    const ProcessResult other =
        parvela({QStringLiteral("--status")},
                {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups")});
    EXPECT_EQ(other.code, 1);
    EXPECT_TRUE(other.err.contains(QStringLiteral("cannot reach the running Parvela")))
        << other.err.toStdString();
    EXPECT_EQ(parvela({QStringLiteral("--status")}).code, 0);
}

TEST_F(ParvelaControl, ChangeWithNoneRunningChangesOnceAndEnds)
{
    const ProcessResult r = parvela({QStringLiteral("--change")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("wallpaper changed\n"));
    EXPECT_EQ(rootCentre(), qRgb(0, 0, 255));
    // Change-on-start and change-and-quit held for that run only.
    const QByteArray settings = readFile(ini());
    EXPECT_FALSE(settings.contains("ChangeOnRun")) << settings.constData();
    EXPECT_FALSE(settings.contains("CloseOnChange")) << settings.constData();
    EXPECT_TRUE(socketFile().isEmpty());
}

TEST(ParvelaCommandLine, HelpVersionAndWrongLines)
{
    struct
    {
        QStringList arguments;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: parvela", ""},
        {{QStringLiteral("--version")}, 0, "parvela ", ""},
        {{QStringLiteral("--bogus")}, 2, "", "parvela: Unknown option 'bogus'."},
        {{QStringLiteral("--change"), QStringLiteral("--quit")}, 2, "", "parvela: give one"},
    };
    for (const auto& c : cases) {
        // No display: none of these needs one.
        const ProcessResult r =
            runProcess(ParvelaOnXvfb::program(), c.arguments, QProcessEnvironment(), 10000);
        const QString& out = r.out;
        const QString& err = r.err;
        const std::string label = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(r.code, c.code) << label;
        // An empty expectation means nothing at all on that channel.
        const auto begins = [](const QString& text, const char* head) {
            return *head ? text.startsWith(QLatin1String(head)) : text.isEmpty();
        };
        EXPECT_TRUE(begins(out, c.out)) << label << out.toStdString();
        EXPECT_TRUE(begins(err, c.err)) << label << err.toStdString();
        if (c.code == 2) {
            EXPECT_TRUE(err.contains(QStringLiteral("Usage: parvela"))) << label;
        }
    }
}
