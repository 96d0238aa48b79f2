// SPDX-License-Identifier: GPL-3.0-or-later

// The layer-shell probe never holds up a change: no compositor, or one that
// does not answer, is "unknown" within the time given.

#include "core/wallpaper/setter/waylandprobe.h"

#include "support/testfiles.h"

#include <QElapsedTimer>
#include <QLocalServer>

#include <gtest/gtest.h>

TEST(WaylandProbe, NoCompositorOrASilentOneIsUnknownInTime)
{
    TempFolder dir;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath("wayland-silent")));
    const struct
    {
        const char* what;
        QStringList environment;
    } cases[] = {
        {"no display named", {"XDG_RUNTIME_DIR=" + dir.path()}},
        {"no runtime folder", {"WAYLAND_DISPLAY=wayland-0"}},
        {"nothing listening", {"WAYLAND_DISPLAY=" + dir.filePath("wayland-none")}},
        // Takes the connection and never answers the registry.
        {"silent compositor", {"WAYLAND_DISPLAY=wayland-silent", "XDG_RUNTIME_DIR=" + dir.path()}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env;
        for (const QString& entry : c.environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(probeLayerShell(env, 300), LayerShellSupport::Unknown) << c.what;
        EXPECT_LT(clock.elapsed(), 2000) << c.what;
    }
}
