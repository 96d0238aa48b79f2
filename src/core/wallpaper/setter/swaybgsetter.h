// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wallpaper of Wayland compositors that offer the layer-shell protocol
// and have no wallpaper setting of their own (river, labwc, wayfire, niri and
// others): a `swaybg` started by Parvela draws it. It must outlive Parvela
// (a one-shot change, "change and quit"), so it is started detached and found
// again at the next change through "swaybg.pid" in the folder the copies go
// to. At most one of ours runs: the previous one ends only once the new one
// has shown it can load its files (it neither ended nor said it could not
// load one), so nothing flickers and a failed change leaves the old
// wallpaper up.

#include "core/wallpaper/setter/wallpapersetter.h"

// The program a SwaybgSetter starts; tests give a stand-in.
struct SwaybgProgram
{
    QString path = QStringLiteral("swaybg");
    // How long a new swaybg must keep running without a word of failure to
    // count as started: one that cannot load its file or reach the compositor
    // says so or ends well within.
    int settleMs = 400;
};

class SwaybgSetter : public WallpaperSetter
{
public:
    using Program = SwaybgProgram;

    explicit SwaybgSetter(WallpaperSetterOptions options, Program program = {});
    ~SwaybgSetter() override;

    WallpaperBackend backend() const override { return WallpaperBackend::Swaybg; }

    // The pid file of the swaybg started last for copies in `folder`.
    static QString pidFilePath(const QString& folder);
    // Whether process `pid` is a swaybg (by `program`'s file name) showing a
    // file in `folder`: only such a process is ever ended.
    static bool isOurs(qint64 pid, const QString& program, const QString& folder);

protected:
    bool apply(const Request& request, QString* error) override;
    bool wantsFreshName(bool spanned) const override;

private:
    // Starts swaybg with `arguments`, and once it keeps running ends the one
    // started before it.
    bool replaceRunning(const QString& folder, const QStringList& arguments, QString* error);

    Program m_program;
};
