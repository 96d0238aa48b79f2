// SPDX-License-Identifier: GPL-3.0-or-later

// The GSettings desktops for real: gsettings and dconf on a private session
// bus, with schemas of their own for the desktops this machine lacks.

#include "core/wallpaper/setter/commandrunner.h"
#include "core/wallpaper/setter/wallpapersetter.h"

#include "bitmaps.h"
#include "printers.h"
#include "sessionbus.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The background schemas of Cinnamon and MATE as far as the setter uses them.
const char* const kOtherDesktops = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <enum id="parvela.test.BackgroundStyle">
    <value nick="none" value="0"/>
    <value nick="wallpaper" value="1"/>
    <value nick="centered" value="2"/>
    <value nick="scaled" value="3"/>
    <value nick="stretched" value="4"/>
    <value nick="zoom" value="5"/>
    <value nick="spanned" value="6"/>
  </enum>
  <schema id="org.cinnamon.desktop.background" path="/org/cinnamon/desktop/background/">
    <key name="picture-uri" type="s"><default>'file:///usr/share/old.jpg'</default></key>
    <key name="picture-options" enum="parvela.test.BackgroundStyle"><default>'zoom'</default></key>
  </schema>
  <schema id="org.mate.background" path="/org/mate/desktop/background/">
    <key name="picture-filename" type="s"><default>'/usr/share/old.jpg'</default></key>
    <key name="picture-options" enum="parvela.test.BackgroundStyle"><default>'zoom'</default></key>
  </schema>
</schemalist>
)";

// gsettings prints a string as '...' or, when it holds a single quote, "...".
QString printedString(const QByteArray& printed)
{
    const QString text = QString::fromUtf8(printed).trimmed();
    if (text.size() < 2)
        return "<" + text + ">";
    QString value;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text[i] == u'\\')
            ++i;
        value += text[i];
    }
    return value;
}

class GsettingsSetterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bus.start(&error)) << qPrintable(error);
        env = bus.environment();
        // Quotes, a backslash, a blank and an accent: the values must survive
        // gsettings' own parsing untouched.
        copies = dir.filePath(QString::fromUtf8("desk'top \\ \u00e9"));
        source = writeBitmap(dir.filePath("FromNET.bmp"), patternPicture(16, 9));
        ASSERT_FALSE(source.isEmpty());
    }

    void addTestSchemas()
    {
        const QString schemas = dir.filePath("schemas");
        ASSERT_TRUE(writeFile(schemas + "/parvela-test.gschema.xml", kOtherDesktops));
        ProcessRunner compile(10000, env);
        ASSERT_TRUE(compile.run("glib-compile-schemas", {schemas}).ok());
        env.insert("GSETTINGS_SCHEMA_DIR", schemas);
    }

    std::unique_ptr<WallpaperSetter> setter(WallpaperBackend backend)
    {
        return makeWallpaperSetter(backend, {copies, {}, {}},
                                   std::make_shared<ProcessRunner>(10000, env));
    }

    QString get(const QString& schema, const QString& key)
    {
        const CommandResult r = ProcessRunner(10000, env).run("gsettings", {"get", schema, key});
        return r.ok() ? printedString(r.standardOutput) : QString("<no value>");
    }

    QString uri(const QString& file)
    {
        return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    }

    QString copy(char turn) { return copies + "/FromNET-" + turn + ".bmp"; }

    TempFolder dir;
    PrivateSessionBus bus;
    QProcessEnvironment env;
    QString copies;
    QString source;
};

const struct
{
    int style;
    bool spanned;
    const char* word;
} kPlacements[] = {
    {0, false, "centered"}, {1, false, "wallpaper"}, {2, false, "stretched"},
    {2, true, "spanned"},   {0, true, "spanned"},
};

} // namespace

TEST_F(GsettingsSetterTest, GnomeGetsPictureForLightAndDarkAndItsPlacement)
{
    const QString schema = "org.gnome.desktop.background";
    int change = 0;
    for (const auto& p : kPlacements) {
        const QString expected = copy(change++ % 2 ? 'b' : 'a');
        ASSERT_TRUE(
            setter(WallpaperBackend::Gnome)->setDesktopWallpaper(source, p.style, p.spanned))
            << p.word;
        EXPECT_EQ(get(schema, "picture-options"), p.word);
        EXPECT_EQ(get(schema, "picture-uri"), uri(expected)) << p.word;
        EXPECT_EQ(get(schema, "picture-uri-dark"), uri(expected)) << p.word;
        EXPECT_EQ(QUrl(get(schema, "picture-uri")).toLocalFile(), expected);
        EXPECT_EQ(readFile(expected), readFile(source));
    }
}

TEST_F(GsettingsSetterTest, CinnamonAndMateGetTheirOwnKeys)
{
    // Without its schema the desktop is not there: nothing is set.
    QString error;
    EXPECT_FALSE(setter(WallpaperBackend::Cinnamon)->setDesktopWallpaper(source, 0, false, &error));
    EXPECT_TRUE(error.startsWith("`gsettings list-keys org.cinnamon.desktop.background` ended"))
        << qPrintable(error);
    EXPECT_FALSE(setter(WallpaperBackend::Mate)->setDesktopWallpaper(source, 0));
    EXPECT_TRUE(QDir(copies).isEmpty());

    addTestSchemas();
    int change = 0;
    for (const auto& p : kPlacements) {
        const QString cinnamonFile = copy(change++ % 2 ? 'b' : 'a');
        ASSERT_TRUE(
            setter(WallpaperBackend::Cinnamon)->setDesktopWallpaper(source, p.style, p.spanned));
        EXPECT_EQ(get("org.cinnamon.desktop.background", "picture-uri"), uri(cinnamonFile));
        EXPECT_EQ(get("org.cinnamon.desktop.background", "picture-options"), p.word);

        const QString mateFile = copy(change++ % 2 ? 'b' : 'a');
        ASSERT_TRUE(
            setter(WallpaperBackend::Mate)->setDesktopWallpaper(source, p.style, p.spanned));
        EXPECT_EQ(get("org.mate.background", "picture-filename"), mateFile) << "a plain path";
        EXPECT_EQ(get("org.mate.background", "picture-options"), p.word);
    }
}

TEST_F(GsettingsSetterTest, AWriteTheServiceNeverGotIsAFailure)
{
    ASSERT_TRUE(setter(WallpaperBackend::Gnome)->setDesktopWallpaper(source, 0));
    const QString shown = get("org.gnome.desktop.background", "picture-uri");

    // gsettings ends with success even when no bus takes its write.
    const QProcessEnvironment working = env;
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus-here"));
    QString error;
    EXPECT_FALSE(setter(WallpaperBackend::Gnome)->setDesktopWallpaper(source, 2, false, &error));
    EXPECT_TRUE(error.contains("did not keep org.gnome.desktop.background picture-uri"))
        << qPrintable(error);
    env = working;

    EXPECT_EQ(get("org.gnome.desktop.background", "picture-uri"), shown);
    EXPECT_EQ(get("org.gnome.desktop.background", "picture-options"), "centered");
    EXPECT_EQ(QDir(copies).entryList(QDir::Files), QStringList{"FromNET-a.bmp"})
        << "the refused copy is gone, the shown one stays";
}
