// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/browser/volumes.h"

#include "core/util/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

// The kernel's removable flag of the disk behind a device node such as
// /dev/sdb1 or /dev/mmcblk0p1: the partition's parent in /sys/class/block.
int removableFlagOf(const QByteArray& device)
{
    if (!device.startsWith("/dev/"))
        return -1;
    const QString node = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath();
    if (node.isEmpty())
        return -1;
    const QString name = QFileInfo(node).fileName();
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysPath.isEmpty())
        return -1;
    for (int up = 0; up < 2; ++up) {
        QFile flag(sysPath + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1" ? 1 : 0;
        sysPath = QFileInfo(sysPath).path(); // a partition: ask its disk
    }
    return -1;
}

} // namespace

bool isPseudoFileSystem(const QByteArray& type, const QString& rootPath)
{
    static const QList<QByteArray> pseudo = {
        "proc",     "sysfs",           "devtmpfs",    "devpts",     "cgroup",
        "cgroup2",  "securityfs",      "pstore",      "debugfs",    "tracefs",
        "configfs", "fusectl",         "mqueue",      "hugetlbfs",  "bpf",
        "autofs",   "binfmt_misc",     "efivarfs",    "rpc_pipefs", "nsfs",
        "squashfs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "ramfs"};
    if (pseudo.contains(type))
        return true;
    // An overlay is a container's own root, where its user keeps files; the
    // others are a container engine's private layers.
    if (type == "overlay")
        return rootPath != QLatin1String("/");
    // tmpfs holds user files only where a user would put them (/tmp); the
    // run-time and device folders are the system's.
    if (type == "tmpfs")
        return rootPath.startsWith(QLatin1String("/run")) ||
               rootPath.startsWith(QLatin1String("/dev")) ||
               rootPath.startsWith(QLatin1String("/sys")) ||
               rootPath.startsWith(QLatin1String("/proc"));
    return rootPath.startsWith(QLatin1String("/proc/")) ||
           rootPath.startsWith(QLatin1String("/sys/")) ||
           rootPath.startsWith(QLatin1String("/dev/"));
}

VolumeKind classifyVolume(const QByteArray& type, const QByteArray& device, const QString& rootPath,
                          int removableFlag)
{
    static const QList<QByteArray> network = {
        "nfs", "nfs4", "cifs", "smb3",      "smbfs",       "sshfs", "fuse.sshfs",
        "9p",  "afs",  "ceph", "glusterfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    if (network.contains(type) || device.startsWith("//"))
        return VolumeKind::Network;
    if (type == "iso9660" || type == "udf" || device.startsWith("/dev/sr") ||
        device.startsWith("/dev/cdrom"))
        return VolumeKind::Optical;
    if (type == "tmpfs" || type == "ramfs" || device.startsWith("/dev/ram") ||
        device.startsWith("/dev/zram"))
        return VolumeKind::RamDisk;
    if (removableFlag == 1 || rootPath.startsWith(QLatin1String("/media/")) ||
        rootPath.startsWith(QLatin1String("/run/media/")))
        return VolumeKind::Removable;
    if (device.startsWith("/dev/") || device.isEmpty() || type.startsWith("fuse") ||
        type == "zfs" || type == "btrfs" || type == "overlay")
        return VolumeKind::Fixed;
    return VolumeKind::Other;
}

QString volumeKindText(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::Removable:
        return QStringLiteral("Removable drive");
    case VolumeKind::Fixed:
        return QStringLiteral("Fixed drive");
    case VolumeKind::Network:
        return QStringLiteral("Network drive");
    case VolumeKind::Optical:
        return QStringLiteral("CD-ROM drive");
    case VolumeKind::RamDisk:
        return QStringLiteral("RAM-disk");
    case VolumeKind::Other:
        break;
    }
    return {};
}

QString volumeImageKey(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::Removable:
        return QStringLiteral("b_f3");
    case VolumeKind::Fixed:
    case VolumeKind::RamDisk:
        return QStringLiteral("b_hd");
    case VolumeKind::Network:
        return QStringLiteral("b_hdlan");
    case VolumeKind::Optical:
        return QStringLiteral("b_cd");
    case VolumeKind::Other:
        break;
    }
    return QStringLiteral("a_doc");
}

QList<Volume> mountedVolumes()
{
    QList<MountEntry> table;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady())
            continue;
        const QByteArray device = info.device();
        table.append(
            {info.rootPath(), info.fileSystemType(), device, info.name(), removableFlagOf(device)});
    }
    return volumesFrom(table);
}

QList<Volume> volumesFrom(const QList<MountEntry>& table)
{
    QList<Volume> volumes;
    auto listed = [&](const QString& root) {
        return std::any_of(volumes.cbegin(), volumes.cend(),
                           [&](const Volume& v) { return v.rootPath == root; });
    };
    for (const MountEntry& entry : table) {
        const QString root = withSlash(entry.rootPath);
        const QByteArray type = entry.fileSystemType;
        if (isPseudoFileSystem(type, root))
            continue;
        if (listed(root))
            continue; // mounted twice (bind mounts): list it once
        Volume v;
        v.rootPath = root;
        v.fileSystemType = type;
        v.device = entry.device;
        v.kind = classifyVolume(type, v.device, root, entry.removableFlag);
        v.label = entry.name;
        if (v.label.isEmpty())
            v.label = root == QLatin1String("/") ? QString() : QDir(root).dirName();
        v.displayText = v.label.isEmpty() ? root : root + QStringLiteral(" [") + v.label + u']';
        volumes.append(v);
    }
    // The root folder always exists, whatever the table says of it.
    if (!listed(QStringLiteral("/")))
        volumes.append({QStringLiteral("/"), {}, QStringLiteral("/"), VolumeKind::Fixed, {}, {}});
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
        if ((a.rootPath == QLatin1String("/")) != (b.rootPath == QLatin1String("/")))
            return a.rootPath == QLatin1String("/");
        return a.rootPath < b.rootPath;
    });
    return volumes;
}

Volume volumeOf(const QList<Volume>& volumes, const QString& path)
{
    const QString target = withSlash(QDir::cleanPath(QDir(path).absolutePath()));
    const Volume* best = nullptr;
    for (const Volume& v : volumes) {
        if (target.startsWith(v.rootPath) && (!best || v.rootPath.size() > best->rootPath.size()))
            best = &v;
    }
    if (best)
        return *best;
    return volumes.isEmpty()
               ? Volume{QStringLiteral("/"), {}, QStringLiteral("/"), VolumeKind::Fixed, {}, {}}
               : volumes.first();
}
