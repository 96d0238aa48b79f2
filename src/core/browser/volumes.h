// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The "drives" of the disk browser and the renamer's drive list: the mounted
// volumes a user keeps files on (pseudo file systems such as proc, sysfs or
// tmpfs under /run are left out), each typed like a drive of old.

#include <QByteArray>
#include <QList>
#include <QString>

enum class VolumeKind
{
    Removable,
    Fixed,
    Network,
    Optical,
    RamDisk,
    Other
};

struct Volume
{
    QString rootPath;    // mount point, always ending in "/"
    QString label;       // volume label, or the mount point's own name
    QString displayText; // what the drive list shows: root path and label
    VolumeKind kind = VolumeKind::Fixed;
    QByteArray fileSystemType;
    QByteArray device;
};

// One line of the mount table.
struct MountEntry
{
    QString rootPath;
    QByteArray fileSystemType;
    QByteArray device;
    QString name; // volume label, if any
    int removableFlag = -1;
};

// Mounted volumes worth browsing, "/" first, then by mount point. "/" is
// always there: a chroot or a sandbox may leave it out of its mount table.
QList<Volume> mountedVolumes();

// The same from a given mount table (which may be empty, when unreadable).
QList<Volume> volumesFrom(const QList<MountEntry>& table);

// The kind of a volume from what the system says of it. `removableFlag` is
// the kernel's removable flag of the underlying disk (-1 when unknown).
VolumeKind classifyVolume(const QByteArray& fileSystemType, const QByteArray& device,
                          const QString& rootPath, int removableFlag);

// True for file systems that hold no user files (proc, sysfs, cgroup ...).
bool isPseudoFileSystem(const QByteArray& fileSystemType, const QString& rootPath);

// "Removable drive", "Fixed drive", "Network drive", "CD-ROM drive", "RAM-disk".
QString volumeKindText(VolumeKind kind);

// The browser's picture key of a kind: "b_f3", "b_hd", "b_hdlan", "b_cd", "b_hd";
// "a_doc" for any other kind.
QString volumeImageKey(VolumeKind kind);

// The volume that holds `path` (the one with the longest matching mount
// point), or the first volume when none does.
Volume volumeOf(const QList<Volume>& volumes, const QString& path);
