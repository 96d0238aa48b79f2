// SPDX-License-Identifier: GPL-3.0-or-later

// End to end from the internet: Tessorin makes a pack list for a folder that
// the test's server publishes, Parvela finds it in its folder ticked, starts
// with the internet source, downloads the second picture, sets it on the root
// window and quits. "FromNET.jpg" then holds exactly the served bytes.

#include "support/childenvironment.h"
#include "support/httptestserver.h"
#include "support/parvelaonxvfb.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

TEST(NetEndToEnd, ChangeOnStartFromAPackMadeByTessorin)
{
    ASSERT_NE(XvfbSession::primary(), nullptr);
    TempFolder dir;
    HttpTestServer server;
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();

    // The publisher's folder: three pictures, published in the pack's own folder.
    const QString folder = dir.filePath(QStringLiteral("Sea"));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("%1.jpg").arg(i + 1);
        ASSERT_TRUE(writeSolidPicture(folder + u'/' + name, {1600, 1200}, colours[i]));
        server.serve(u"/001_Sea/" + name, readFile(folder + u'/' + name), "image/jpeg");
    }
    const ProcessResult tessorin =
        runProcess(QStringLiteral(TESSORIN_EXE),
                   {QStringLiteral("make"), folder, QStringLiteral("--url"), server.url("/")},
                   childEnvironment(dir.filePath(QStringLiteral("tessorin-root"))), 60000);
    ASSERT_EQ(tessorin.code, 0) << tessorin.err.toStdString();

    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/001_Sea.wlp"), home + "/001_Sea.wlp"));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Parvela.ini"),
                          "[Auto]\r\nFromTheNet=True\r\nChangeOnRun=1\r\nCloseOnChange=1\r\n"
                          "[NetArchive]\r\n001_Sea.wlp=1\r\n"));

    ParvelaOnXvfb parvela(home);
    parvela.useRootWindow();
    // The server answers from this test's event loop, which runs meanwhile.
    ASSERT_TRUE(parvela.runToEnd(60000));

    // Sequential order from a fresh list: the second picture.
    EXPECT_EQ(server.requestCount(QStringLiteral("/001_Sea/2.jpg")), 1);
    EXPECT_EQ(readFile(home + QStringLiteral("/FromNET.jpg")), readFile(folder + "/2.jpg"));
    const QImage root = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(nearColour(root.pixel(root.width() / 2, root.height() / 2), Qt::green, 8));
}
