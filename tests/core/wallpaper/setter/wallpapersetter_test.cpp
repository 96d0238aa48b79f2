// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/wallpapersetter.h"
#include "core/wallpaper/setter/waylandprobe.h"

#include "bitmaps.h"
#include "printers.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray jpegBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// A setter that runs programs (sway's), so that "nothing was run" can be seen.
struct RecordedSetter
{
    explicit RecordedSetter(const QString& copyFolder)
        : runner(std::make_shared<RecordingCommandRunner>()),
          setter(makeWallpaperSetter(WallpaperBackend::Sway, {copyFolder, {}, {}}, runner))
    {
    }
    QString handedFile(int call) const { return runner->calls.at(call).arguments.at(3); }

    std::shared_ptr<RecordingCommandRunner> runner;
    std::unique_ptr<WallpaperSetter> setter;
};

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(WallpaperSetter, RefusesWhatIsNotACompleteBitmapBeforeDoingAnything)
{
    TempFolder dir;
    const QImage picture = patternPicture(40, 30);
    const QByteArray good = bitmapBytes(picture);
    QByteArray lyingHeight = good; // claims twice the rows the file holds
    qToLittleEndian<qint32>(60, lyingHeight.data() + 22);
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    picture.save(&pngBuffer, "PNG");

    const struct
    {
        const char* name;
        std::optional<QByteArray> bytes; // nullopt: no file at all
    } cases[] = {
        {"jpeg named bmp", jpegBytes(picture)},
        {"png named bmp", png},
        {"one byte short", good.left(good.size() - 1)},
        {"truncated header", good.left(20)},
        {"height beyond the data", lyingHeight},
        {"empty", QByteArray()},
        {"missing", std::nullopt},
        {"text", QByteArray("BM this is not a bitmap at all, only text")},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString("in/%1.bmp").arg(c.name));
        if (c.bytes) {
            ASSERT_TRUE(writeFile(path, *c.bytes));
        }
        RecordedSetter s(dir.filePath(c.name));
        for (int style : {0, 1, 2}) {
            QString error;
            EXPECT_FALSE(s.setter->setDesktopWallpaper(path, style, false, &error)) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
        EXPECT_TRUE(s.runner->calls.isEmpty()) << c.name;
        EXPECT_TRUE(filesIn(dir.filePath(c.name)).isEmpty()) << c.name;
    }

    RecordedSetter s(dir.filePath("good"));
    EXPECT_TRUE(
        s.setter->setDesktopWallpaper(writeBitmap(dir.filePath("in/good.bmp"), picture), 0));
}

TEST(WallpaperSetter, DecodesTheBitmapsThatTheProgramWrites)
{
    const QImage picture = patternPicture(37, 21); // odd width: padded rows
    for (const auto format : {QImage::Format_RGB888, QImage::Format_BGR888, QImage::Format_RGB32}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.convertToFormat(format).save(&buffer, "BMP"));
        const DecodedBitmap bitmap = decodeBitmapFile(bytes);
        ASSERT_TRUE(bitmap.ok()) << bitmap.error.toStdString();
        const QImage& decoded = bitmap.picture;
        ASSERT_EQ(decoded.size(), picture.size()) << format;
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture) << format;
    }
}

TEST(WallpaperSetter, RefusesAStyleOutOfRangeBeforeDoingAnything)
{
    TempFolder dir;
    const QString path = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    for (int style : {-1, 3, 4, 5, 32767, -32768}) {
        RecordedSetter s(dir.filePath("desktop"));
        QString error;
        EXPECT_FALSE(s.setter->setDesktopWallpaper(path, style, false, &error)) << style;
        EXPECT_TRUE(error.contains(QString::number(style))) << error.toStdString();
        EXPECT_TRUE(s.runner->calls.isEmpty()) << style;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("desktop"))) << style;
    }
}

TEST(WallpaperSetter, HandsTheDesktopAFreshNameAtEveryChange)
{
    TempFolder dir;
    const QString source = dir.filePath("FromNET.bmp");
    const QString copies = dir.filePath("desktop");
    const QString a = copies + "/FromNET-a.bmp";
    const QString b = copies + "/FromNET-b.bmp";

    // A new setter per change, as the composer makes them: the turn comes from
    // the folder, not from the object.
    const QString expected[] = {a, b, a, b};
    for (int change = 0; change < 4; ++change) {
        const QByteArray bytes = bitmapBytes(patternPicture(10 + change, 10));
        ASSERT_TRUE(writeFile(source, bytes));
        RecordedSetter s(copies);
        ASSERT_TRUE(s.setter->setDesktopWallpaper(source, 1)) << change;
        ASSERT_EQ(s.runner->calls.size(), 1);
        EXPECT_EQ(s.handedFile(0), expected[change]) << change;
        EXPECT_EQ(filesIn(copies), QStringList{QFileInfo(expected[change]).fileName()}) << change;
        EXPECT_EQ(readFile(expected[change]), bytes) << change;
        EXPECT_EQ(readFile(source), bytes) << "the program's own output stays";
    }

    // The desktop refuses: its picture (b) stays, and the next change still
    // hands it the other name.
    RecordedSetter refused(copies);
    refused.runner->answer = [](const RecordingCommandRunner::Call&) {
        return CommandResult{true, 1, {}, {}, {}};
    };
    EXPECT_FALSE(refused.setter->setDesktopWallpaper(source, 0));
    EXPECT_EQ(refused.handedFile(0), a);
    EXPECT_EQ(filesIn(copies), QStringList{"FromNET-b.bmp"});
    RecordedSetter next(copies);
    ASSERT_TRUE(next.setter->setDesktopWallpaper(source, 0));
    EXPECT_EQ(next.handedFile(0), a);

    // Both copies left by an interrupted change: the older one is replaced.
    ASSERT_TRUE(writeFile(b, "stale"));
    QFile stale(b);
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                  QFileDevice::FileModificationTime));
    stale.close();
    RecordedSetter afterCrash(copies);
    ASSERT_TRUE(afterCrash.setter->setDesktopWallpaper(source, 0));
    EXPECT_EQ(afterCrash.handedFile(0), b);
    EXPECT_EQ(filesIn(copies), QStringList{"FromNET-b.bmp"});
}

TEST(WallpaperSetter, WithoutACopyFolderHandsOverTheFileItself)
{
    TempFolder dir;
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(8, 8));
    RecordedSetter s(QString{});
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const bool ok = s.setter->setDesktopWallpaper("FromNET.bmp", 2);
    QDir::setCurrent(before);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s.handedFile(0), QFileInfo(source).absoluteFilePath()) << "absolute, always";
    EXPECT_EQ(filesIn(dir.path()), QStringList{"FromNET.bmp"});
}

TEST(WallpaperSetter, ChoosesTheBackendOfTheRunningDesktop)
{
    using B = WallpaperBackend;
    using L = LayerShellSupport;
    const struct
    {
        QStringList environment;
        B backend;
        L layerShell = L::Unknown; // what the compositor is found to offer
    } cases[] = {
        {{"XDG_CURRENT_DESKTOP=GNOME", "DISPLAY=:0"}, B::Gnome},
        {{"XDG_CURRENT_DESKTOP=ubuntu:GNOME", "XDG_SESSION_TYPE=wayland"}, B::Gnome},
        {{"XDG_CURRENT_DESKTOP=Budgie:GNOME"}, B::Gnome},
        {{"XDG_CURRENT_DESKTOP=Unity"}, B::Gnome},
        {{"XDG_CURRENT_DESKTOP=X-Cinnamon"}, B::Cinnamon},
        {{"XDG_CURRENT_DESKTOP=cinnamon"}, B::Cinnamon},
        {{"XDG_CURRENT_DESKTOP=MATE"}, B::Mate},
        {{"XDG_CURRENT_DESKTOP=XFCE", "DISPLAY=:0"}, B::Xfce},
        {{"XDG_CURRENT_DESKTOP=KDE", "XDG_SESSION_TYPE=wayland"}, B::Kde},
        {{"XDG_CURRENT_DESKTOP=LXQt"}, B::Lxqt},
        {{"XDG_CURRENT_DESKTOP=LXDE", "DISPLAY=:0"}, B::Lxde},
        {{"XDG_CURRENT_DESKTOP=sway"}, B::Sway},
        {{"XDG_CURRENT_DESKTOP=river", "XDG_SESSION_TYPE=wayland"}, B::Swaybg},
        {{"XDG_CURRENT_DESKTOP=labwc:wlroots", "DISPLAY=:1"}, B::Swaybg},
        {{"XDG_CURRENT_DESKTOP=Wayfire"}, B::Swaybg},
        {{"XDG_CURRENT_DESKTOP=niri"}, B::Swaybg},
        {{"XDG_CURRENT_DESKTOP=Hyprland", "SWAYSOCK=/run/user/1/sway.sock"}, B::Hyprland},
        {{"HYPRLAND_INSTANCE_SIGNATURE=abc_1", "XDG_SESSION_TYPE=wayland"}, B::Hyprland},
        // Unknown desktops: only what answers.
        {{"XDG_CURRENT_DESKTOP=i3", "DISPLAY=:1"}, B::X11Root},
        {{"DISPLAY=:1", "XDG_SESSION_TYPE=x11"}, B::X11Root},
        {{"XDG_CURRENT_DESKTOP=Pantheon", "SWAYSOCK=/run/user/1/sway.sock"}, B::Sway},
        {{"XDG_SESSION_TYPE=wayland", "SWAYSOCK=/run/user/1/sway.sock"}, B::Sway},
        // Wayland without a desktop we know: a background program where the
        // compositor offers the layer shell, else the desktop portal; never
        // the root window of Xwayland beside it.
        {{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-1", "DISPLAY=:1"},
         B::Swaybg,
         L::Offered},
        {{"WAYLAND_DISPLAY=wayland-1"}, B::Swaybg, L::Offered},
        {{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:1"}, B::Swaybg, L::Offered},
        {{"XDG_CURRENT_DESKTOP=Pantheon", "XDG_SESSION_TYPE=wayland", "DISPLAY=:1"},
         B::Portal,
         L::Missing},
        {{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"}, B::Portal},
        {{"XDG_SESSION_TYPE=wayland"}, B::Portal},
        // A session that says it is X11: its root window is the desktop,
        // whatever Wayland display its environment names too.
        {{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:1", "XDG_SESSION_TYPE=x11"},
         B::X11Root,
         L::Offered},
        {{}, B::None},
        // The override wins, and a name it does not know sets nothing.
        {{"PARVELA_WALLPAPER_BACKEND=x11", "XDG_CURRENT_DESKTOP=KDE"}, B::X11Root},
        {{"PARVELA_WALLPAPER_BACKEND=XFCE", "XDG_CURRENT_DESKTOP=GNOME"}, B::Xfce},
        {{"PARVELA_WALLPAPER_BACKEND=swaybg", "XDG_CURRENT_DESKTOP=GNOME"}, B::Swaybg},
        {{"PARVELA_WALLPAPER_BACKEND=windows", "DISPLAY=:0"}, B::None},
        {{"PARVELA_WALLPAPER_BACKEND=portal", "DISPLAY=:0"}, B::Portal},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env;
        for (const QString& entry : c.environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const QString name = c.environment.join(u' ');
        EXPECT_EQ(
            chooseWallpaperBackend(env, [&](const QProcessEnvironment&) { return c.layerShell; }),
            c.backend)
            << qPrintable(name);
        // Without a runtime folder the real probe finds no compositor.
        if (c.layerShell != L::Unknown)
            continue;
        const auto setter = chooseWallpaperSetter({}, env);
        if (c.backend == B::None)
            EXPECT_EQ(setter, nullptr) << qPrintable(name);
        else
            EXPECT_EQ(setter ? setter->backend() : B::None, c.backend) << qPrintable(name);
        // A failure names the backend as the override would.
        QProcessEnvironment forced = env;
        forced.insert("PARVELA_WALLPAPER_BACKEND", wallpaperBackendName(c.backend));
        EXPECT_EQ(chooseWallpaperBackend(forced), c.backend) << qPrintable(name);
    }
    // ... and says what it read of the session, in the variables' own words.
    QProcessEnvironment env;
    env.insert("XDG_CURRENT_DESKTOP", "Hyprland");
    env.insert("WAYLAND_DISPLAY", "wayland-1");
    EXPECT_EQ(describeSession(env),
              "XDG_CURRENT_DESKTOP=Hyprland, XDG_SESSION_TYPE=, WAYLAND_DISPLAY set");
}

TEST(WallpaperSetter, PixelsJustWrittenAreTakenAsTheyAreAndTheCopyStillHoldsTheFile)
{
    TempFolder dir;
    const QImage picture = patternPicture(12, 10);
    const QString source = writeBitmap(dir.filePath("FromNET.bmp"), picture);
    const QString copies = dir.filePath("desktop");
    RecordedSetter s(copies);
    ASSERT_TRUE(s.setter->setDesktopWallpaper(source, picture, 1));
    ASSERT_EQ(s.runner->calls.size(), 1);
    EXPECT_EQ(readFile(s.handedFile(0)), readFile(source));

    RecordedSetter none(copies);
    QString error;
    EXPECT_FALSE(none.setter->setDesktopWallpaper(source, QImage(), 1, false, &error));
    EXPECT_TRUE(none.runner->calls.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
