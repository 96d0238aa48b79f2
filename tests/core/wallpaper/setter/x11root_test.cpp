// SPDX-License-Identifier: GPL-3.0-or-later

// The root-window backend on a real X server: what the server shows and which
// pixmaps it keeps.

#include "core/wallpaper/setter/wallpapersetter.h"

#include "bitmaps.h"
#include "printers.h"
#include "support/childenvironment.h"
#include "support/testfiles.h"
#include "support/xvfbsession.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace {

// A connection of the test's own, to look at the server the way a desktop
// program would.
class Observer
{
public:
    explicit Observer(const QString& display)
        : m_c(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~Observer() { xcb_disconnect(m_c); }

    bool ok() const { return m_screen != nullptr; }
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_screen->root; }
    QSize size() const { return {m_screen->width_in_pixels, m_screen->height_in_pixels}; }

    xcb_atom_t atom(const char* name) const
    {
        auto* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }

    // The pixmap a root property names, 0 when none.
    xcb_pixmap_t property(const char* name) const
    {
        auto* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, root(), atom(name), XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t pixmap = 0;
        if (reply && reply->type == XCB_ATOM_PIXMAP && xcb_get_property_value_length(reply) == 4)
            pixmap = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(reply));
        free(reply);
        return pixmap;
    }

    void setProperty(const char* name, xcb_pixmap_t pixmap) const
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, root(), atom(name), XCB_ATOM_PIXMAP, 32, 1,
                            &pixmap);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    // The size of a live pixmap; empty once the server has freed it.
    QSize pixmapSize(xcb_pixmap_t pixmap) const
    {
        auto* reply = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, pixmap), nullptr);
        const QSize size = reply ? QSize(reply->width, reply->height) : QSize();
        free(reply);
        return size;
    }

    // What the root window shows, for a 24-bit display (32 bits per pixel).
    QImage rootPixels() const
    {
        const QSize s = size();
        auto* reply = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0, s.width(), s.height(), ~0u),
            nullptr);
        QImage image;
        if (reply && xcb_get_image_data_length(reply) == s.width() * s.height() * 4) {
            image = QImage(xcb_get_image_data(reply), s.width(), s.height(), s.width() * 4,
                           QImage::Format_RGB32)
                        .copy();
        }
        free(reply);
        return image;
    }

    // The root's raw 16-bit pixels on a 16-bit display.
    std::vector<quint16> rootPixels16() const
    {
        const QSize s = size();
        auto* reply = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0, s.width(), s.height(), ~0u),
            nullptr);
        std::vector<quint16> pixels;
        if (reply && xcb_get_image_data_length(reply) >= s.width() * s.height() * 2) {
            const auto* data = reinterpret_cast<const quint16*>(xcb_get_image_data(reply));
            const int stride = (s.width() * 2 + 3) / 4 * 2; // rows padded to 32 bits
            for (int y = 0; y < s.height(); ++y)
                pixels.insert(pixels.end(), data + y * stride, data + y * stride + s.width());
        }
        free(reply);
        return pixels;
    }

private:
    xcb_connection_t* m_c;
    xcb_screen_t* m_screen = nullptr;
};

class X11RootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(XvfbSession::primary(), nullptr);
        display = XvfbSession::primary()->display();
        observer = std::make_unique<Observer>(display);
        ASSERT_TRUE(observer->ok());
    }

    bool set(const QImage& picture, int style, bool spanned = false,
             QList<MonitorArea> monitors = {})
    {
        const QString path = writeBitmap(dir.filePath("FromNET.bmp"), picture);
        auto setter = makeWallpaperSetter(WallpaperBackend::X11Root,
                                          {dir.filePath("desktop"), std::move(monitors), display});
        return setter->setDesktopWallpaper(path, style, spanned);
    }

    TempFolder dir;
    QString display;
    std::unique_ptr<Observer> observer;
};

// Solid quarters, so that stretched samples away from the seams are exact.
QImage quarters()
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 0));
    return picture;
}

// The colour expected at 10 % / 90 % of an area a `quarters()` picture was
// stretched over.
void expectQuarters(const QImage& shown, const QRect& area, const char* what)
{
    const QImage q = quarters();
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const int x = area.x() + area.width() * (qx ? 9 : 1) / 10;
            const int y = area.y() + area.height() * (qy ? 9 : 1) / 10;
            EXPECT_EQ(shown.pixel(x, y) & 0xffffff, q.pixel(qx, qy) & 0xffffff)
                << what << " at " << x << "," << y;
        }
    }
}

} // namespace

TEST_F(X11RootTest, TheRootShowsTheTiledPictureAndPublishesItsPixmap)
{
    const QImage picture = patternPicture(64, 48);
    ASSERT_TRUE(set(picture, 1));

    const QImage shown = observer->rootPixels();
    ASSERT_EQ(shown.size(), observer->size());
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            wrong += (shown.pixel(x, y) & 0xffffff) != (picture.pixel(x % 64, y % 48) & 0xffffff);
    }
    EXPECT_EQ(wrong, 0);

    const xcb_pixmap_t pixmap = observer->property("_XROOTPMAP_ID");
    EXPECT_NE(pixmap, 0u);
    EXPECT_EQ(observer->property("ESETROOT_PMAP_ID"), pixmap);
    EXPECT_EQ(observer->pixmapSize(pixmap), observer->size()) << "kept after the setter left";
}

TEST_F(X11RootTest, CentreAndStretchPlaceThePicture)
{
    const QSize root = observer->size();
    const QImage picture = patternPicture(100, 60);
    ASSERT_TRUE(set(picture, 0));
    const QImage centred = observer->rootPixels();
    const QPoint at((root.width() - 100) / 2, (root.height() - 60) / 2);
    QImage expected(root, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x)
            expected.setPixel(at.x() + x, at.y() + y, picture.pixel(x, y));
    }
    EXPECT_TRUE(centred == expected);

    // A picture larger than the screen is cut, centred.
    const QImage large = patternPicture(root.width() + 40, root.height() + 20);
    ASSERT_TRUE(set(large, 0));
    const QImage cut = observer->rootPixels();
    EXPECT_TRUE(cut == large.copy(20, 10, root.width(), root.height()));

    ASSERT_TRUE(set(quarters(), 2));
    expectQuarters(observer->rootPixels(), QRect(QPoint(), root), "stretched");
}

TEST_F(X11RootTest, EachMonitorGetsThePictureUnlessItSpansThemAll)
{
    const QSize root = observer->size();
    const QRect left(0, 0, root.width() / 2, root.height());
    const QRect right(root.width() / 2, 0, root.width() - root.width() / 2, root.height());
    const QList<MonitorArea> monitors = {{"DP-1", left}, {"DP-2", right}};

    ASSERT_TRUE(set(quarters(), 2, false, monitors));
    const QImage each = observer->rootPixels();
    expectQuarters(each, left, "left monitor");
    expectQuarters(each, right, "right monitor");

    ASSERT_TRUE(set(quarters(), 2, true, monitors));
    expectQuarters(observer->rootPixels(), QRect(QPoint(), root), "spanned");
}

TEST_F(X11RootTest, TheNextWallpaperFreesThePreviousPixmap)
{
    ASSERT_TRUE(set(patternPicture(32, 32), 1));
    const xcb_pixmap_t first = observer->property("_XROOTPMAP_ID");
    ASSERT_FALSE(observer->pixmapSize(first).isEmpty());

    ASSERT_TRUE(set(patternPicture(40, 40), 1));
    const xcb_pixmap_t second = observer->property("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(observer->property("ESETROOT_PMAP_ID"), second);
    EXPECT_FALSE(observer->pixmapSize(second).isEmpty());
    EXPECT_TRUE(observer->pixmapSize(first).isEmpty()) << "the first pixmap leaked";
}

TEST_F(X11RootTest, APixmapOfALiveProgramIsNeverFreed)
{
    // Another program set _XROOTPMAP_ID and left a stale ESETROOT_PMAP_ID:
    // the properties disagree, so neither id is known to be a retained one.
    ASSERT_TRUE(set(patternPicture(8, 8), 1));
    const xcb_pixmap_t stale = observer->property("ESETROOT_PMAP_ID");
    xcb_connection_t* c = observer->connection();
    const xcb_pixmap_t live = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, live, observer->root(), 16, 16);
    observer->setProperty("_XROOTPMAP_ID", live);

    ASSERT_TRUE(set(patternPicture(8, 8), 1));
    EXPECT_EQ(observer->pixmapSize(live), QSize(16, 16)) << "our own test connection was killed";
    EXPECT_EQ(observer->pixmapSize(stale), QSize(observer->size()))
        << "not freed without proof; a later change with agreeing properties frees it";
}

QStringList g_messages;

void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages.append(message);
}

TEST_F(X11RootTest, RunsOnAWorkerThread)
{
    // The caller's window keeps running meanwhile; Qt warns when something
    // that belongs to the GUI thread is touched from another one.
    const QString path = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(50, 30));
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    bool results[3] = {};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int style : {0, 1, 2}) {
            auto setter = makeWallpaperSetter(WallpaperBackend::X11Root, {{}, {}, display});
            results[style] = setter->setDesktopWallpaper(path, style);
        }
    }));
    worker->start();
    const bool finished = worker->wait(60000);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_EQ(g_messages, QStringList());
}

TEST_F(X11RootTest, NoDisplayIsAFailedChange)
{
    auto setter =
        makeWallpaperSetter(WallpaperBackend::X11Root, {{}, {}, QStringLiteral(":999999")});
    const QString path = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    QString error;
    EXPECT_FALSE(setter->setDesktopWallpaper(path, 0, false, &error));
    EXPECT_TRUE(error.contains(":999999")) << qPrintable(error);
}

// A 16-bit display packs the pixels differently from the usual 32-bit one.
TEST(X11RootDepth16, PixelsArePackedForTheDisplay)
{
    TempFolder dir;
    QProcess server;
    server.setProcessEnvironment(childEnvironment(dir.path()));
    const pid_t self = getpid();
    server.setChildProcessModifier([self] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self)
            _exit(127);
    });
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x32x16"});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return server.canReadLine(); }, 20000));
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();

    QImage picture(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 8, 255 - x * 4));
    }
    const QString path = writeBitmap(dir.filePath("FromNET.bmp"), picture);
    auto setter = makeWallpaperSetter(WallpaperBackend::X11Root, {{}, {}, display});
    const bool ok = setter->setDesktopWallpaper(path, 0);
    std::vector<quint16> shown;
    {
        Observer observer(display);
        if (observer.ok())
            shown = observer.rootPixels16();
    }
    server.kill();
    server.waitForFinished(5000);

    ASSERT_TRUE(ok);
    ASSERT_EQ(shown.size(), size_t(64 * 32));
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb p = picture.pixel(x, y);
            const quint16 rgb565 =
                quint16((qRed(p) >> 3) << 11 | (qGreen(p) >> 2) << 5 | qBlue(p) >> 3);
            wrong += shown[y * 64 + x] != rgb565;
        }
    }
    EXPECT_EQ(wrong, 0);
}
