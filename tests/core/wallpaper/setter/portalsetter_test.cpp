// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop portal's Wallpaper interface, against a recording portal on a
// private session bus where nothing else starts on demand.

#include "core/wallpaper/setter/portalsetter.h"

#include "bitmaps.h"
#include "printers.h"
#include "recordingportal.h"
#include "sessionbus.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Answer = RecordingPortal::Answer;

class PortalSetterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
        address = bus.environment().value("DBUS_SESSION_BUS_ADDRESS");
        // A name the desktop must take as it stands, nothing in it interpreted.
        source = writeBitmap(dir.filePath("in $(x) 'a' \"b\"/FromNET.bmp"), patternPicture(16, 9));
        ASSERT_FALSE(source.isEmpty());
    }

    // Open descriptors of this process on files under `folder`.
    static QStringList openFilesUnder(const QString& folder)
    {
        QStringList open;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd :
             fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget();
            if (target.startsWith(folder + u'/'))
                open << target;
        }
        return open;
    }

    TempFolder dir;
    PrivateSessionBus bus{PrivateSessionBus::Services::None};
    QString address;
    QString source;
};

TEST_F(PortalSetterTest, HandsTheFileOpenForReadingAndTakesThePortalsAnswer)
{
    const struct
    {
        const char* name;
        Answer answer;
        uint response;
        bool spanned;
        const char* reason; // empty: the wallpaper is set
    } cases[] = {
        // Answered before its reply reaches the caller: only a caller that
        // listened first hears it.
        {"answered at once", Answer::BeforeReply, 0, false, ""},
        {"answered later", Answer::AfterReply, 0, false, ""},
        {"a portal naming its own request", Answer::OnItsOwnPath, 0, false, ""},
        {"spanned canvas", Answer::AfterReply, 0, true, ""},
        {"cancelled", Answer::AfterReply, 1, false, "cancelled by the user"},
        {"other failure", Answer::BeforeReply, 2, false, "without setting the wallpaper"},
        {"unknown code", Answer::AfterReply, 7, false, "unknown response 7"},
        {"refused", Answer::Refuse, 0, false, "org.freedesktop.portal.Error.NotAllowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copies = dir.filePath(QString("desktop %1").arg(c.name));
        {
            RecordingPortal portal(address, c.answer, c.response);
            QString error;
            ASSERT_TRUE(portal.start(&error)) << qPrintable(error);
            // Short, so that an answer missed fails quickly.
            PortalSetter setter({copies, {}, {}}, address, 5s);
            const bool set = setter.setDesktopWallpaper(source, 1, c.spanned, &error);

            const QString reason = QLatin1String(c.reason);
            if (reason.isEmpty()) {
                EXPECT_TRUE(set) << qPrintable(error);
            } else {
                EXPECT_FALSE(set);
                EXPECT_TRUE(error.contains(reason)) << qPrintable(error);
                EXPECT_TRUE(error.contains("org.freedesktop.portal.Desktop")) << qPrintable(error);
            }
            const RecordingPortal::Record record = portal.record();
            ASSERT_EQ(record.calls.size(), 1);
            const RecordingPortal::Call& call = record.calls.first();
            EXPECT_EQ(call.parentWindow, QString());
            EXPECT_EQ(call.options.value("set-on").toString(), "background");
            EXPECT_EQ(call.options.value("show-preview"), QVariant(false));
            EXPECT_TRUE(call.options.value("handle_token").toString().startsWith("parvela"));
            EXPECT_EQ(call.options.size(), 3);
            EXPECT_EQ(call.accessMode, O_RDONLY);
            EXPECT_EQ(call.bytes, readFile(source));
            EXPECT_TRUE(record.closed.isEmpty());
            // A fresh copy that stays while it is the wallpaper.
            EXPECT_EQ(QDir(copies).entryList(QDir::Files).size(), reason.isEmpty() ? 1 : 0);
        }
        EXPECT_EQ(openFilesUnder(dir.path()), QStringList());
    }
}

TEST_F(PortalSetterTest, WaitsForTheAnswerOnAWorkerThreadWithoutAnEventLoop)
{
    // Where the changer calls it: a pool thread that runs no event loop.
    RecordingPortal portal(address, Answer::AfterReply);
    QString error;
    ASSERT_TRUE(portal.start(&error)) << qPrintable(error);
    QFuture<bool> set = QtConcurrent::run([&] {
        PortalSetter setter({dir.filePath("desktop"), {}, {}}, address, 5s);
        return setter.setDesktopWallpaper(source, 2, false, &error);
    });
    EXPECT_TRUE(set.result()) << qPrintable(error);
    EXPECT_EQ(portal.record().calls.size(), 1);
}

TEST_F(PortalSetterTest, FailsWithAReasonWhenThereIsNoPortalToAsk)
{
    const struct
    {
        const char* name;
        std::optional<Answer> portal; // nullopt: nothing owns the portal's name
        const char* reason;
    } cases[] = {
        {"no portal on the bus", std::nullopt, "no desktop portal"},
        {"no Wallpaper interface", Answer::NoWallpaper, "has no Wallpaper interface"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RecordingPortal> portal;
        QString error;
        if (c.portal) {
            portal.emplace(address, *c.portal);
            ASSERT_TRUE(portal->start(&error)) << qPrintable(error);
        }
        // With the time the user is given: an answer that is already known
        // must not wait for it.
        PortalSetter setter({dir.filePath("desktop"), {}, {}}, address);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(setter.setDesktopWallpaper(source, 0, false, &error));
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(error.contains(c.reason)) << qPrintable(error);
        EXPECT_TRUE(error.contains("org.freedesktop.portal.Desktop")) << qPrintable(error);
        EXPECT_TRUE(QDir(dir.filePath("desktop")).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(PortalSetterTest, APortalThatNeverAnswersTimesOutAndItsRequestIsClosed)
{
    RecordingPortal portal(address, Answer::Never);
    QString error;
    ASSERT_TRUE(portal.start(&error)) << qPrintable(error);
    PortalSetter setter({dir.filePath("desktop"), {}, {}}, address, 300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(setter.setDesktopWallpaper(source, 0, false, &error));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(error.contains("gave no answer within 0.3 s")) << qPrintable(error);
    EXPECT_TRUE(error.contains("org.freedesktop.portal.Desktop")) << qPrintable(error);

    // The close is sent without waiting; the portal gets it soon after.
    QStringList closed;
    for (QElapsedTimer wait; closed.isEmpty() && (!wait.isValid() || wait.elapsed() < 5000);) {
        if (!wait.isValid())
            wait.start();
        closed = portal.record().closed;
        if (closed.isEmpty())
            QThread::msleep(10);
    }
    ASSERT_EQ(portal.record().calls.size(), 1);
    EXPECT_EQ(closed, QStringList{portal.record().calls.first().requestPath});
}

} // namespace
