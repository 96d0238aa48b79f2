// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/browser/volumes.h"

#include <gtest/gtest.h>

#include <algorithm>

// Each case gives a mount's file-system type, device, root folder and removable flag, and the kind
// expected from them. The flag alone does not decide the kind: an ext4 under /run/media/ with flag
// 0 is Removable, and an ext2 on /dev/zram1 is a RamDisk even though its type is a disk's.
TEST(VolumesTest, KindFollowsWhatTheSystemSaysOfTheVolume)
{
    const struct
    {
        const char* type;
        const char* device;
        const char* root;
        // Takes -1, 0 or 1 in these cases. An exfat under /media/ with -1 still comes out
        // Removable, so the folder can decide the kind where the flag does not.
        int removable;
        VolumeKind kind;
    } cases[] = {
        {"ext4", "/dev/sda2", "/", 0, VolumeKind::Fixed},
        {"btrfs", "/dev/nvme0n1p3", "/home/", 0, VolumeKind::Fixed},
        {"fuseblk", "/dev/sdb1", "/mnt/windows/", 0, VolumeKind::Fixed},
        {"overlay", "overlay", "/", -1, VolumeKind::Fixed}, // a container's root
        {"vfat", "/dev/sdc1", "/mnt/stick/", 1, VolumeKind::Removable},
        {"exfat", "/dev/sdd1", "/media/anna/CAMERA/", -1, VolumeKind::Removable},
        {"ext4", "/dev/sde1", "/run/media/anna/backup/", 0, VolumeKind::Removable},
        // A disc reports the removable flag too: its own kind wins.
        {"iso9660", "/dev/sr0", "/media/anna/DVD/", 1, VolumeKind::Optical},
        {"udf", "/dev/sr1", "/mnt/bluray/", -1, VolumeKind::Optical},
        {"nfs4", "server:/export/photos", "/net/photos/", -1, VolumeKind::Network},
        {"cifs", "//nas/share", "/mnt/share/", -1, VolumeKind::Network},
        {"fuse.sshfs", "anna@host:", "/home/anna/remote/", -1, VolumeKind::Network},
        {"tmpfs", "tmpfs", "/tmp/", -1, VolumeKind::RamDisk},
        {"ext2", "/dev/zram1", "/var/cache/", 0, VolumeKind::RamDisk},
        {"weirdfs", "none", "/srv/odd/", -1, VolumeKind::Other},
    };
    for (const auto& c : cases) {
        // Roots are handed over with a trailing slash, the same form that the volumes listed
        // further down carry.
        EXPECT_EQ(classifyVolume(c.type, c.device, QString::fromLatin1(c.root), c.removable),
                  c.kind)
            << c.type << " " << c.device << " on " << c.root;
    }
}

// Type and root decide together. A tmpfs on /tmp/ is kept, but one on /run/user/1000/ or /dev/shm/
// is left out. An overlay on / is kept, but one under /var/lib/docker/ is left out. Even an ext4
// under /sys/ counts as pseudo.
TEST(VolumesTest, PseudoFileSystemsAreLeftOut)
{
    const struct
    {
        const char* type;
        const char* root;
        bool pseudo;
    } cases[] = {
        {"proc", "/proc/", true},
        {"sysfs", "/sys/", true},
        {"devtmpfs", "/dev/", true},
        {"cgroup2", "/sys/fs/cgroup/unified/", true},
        {"squashfs", "/snap/core22/1122/", true},
        {"fuse.gvfsd-fuse", "/run/user/1000/gvfs/", true},
        {"tmpfs", "/run/user/1000/", true},
        {"tmpfs", "/dev/shm/", true},
        {"overlay", "/var/lib/docker/overlay2/ab12/merged/", true},
        {"ext4", "/sys/kernel/something/", true},
        {"tmpfs", "/tmp/", false},
        {"overlay", "/", false},
        {"ext4", "/", false},
        {"vfat", "/boot/efi/", false},
        {"nfs4", "/net/photos/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPseudoFileSystem(c.type, QString::fromLatin1(c.root)), c.pseudo)
            << c.type << " on " << c.root;
    }
}

// Other has an empty text, and RamDisk shares its picture key with Fixed, so neither mapping is
// one-to-one.
TEST(VolumesTest, EachKindHasTheDriveTextAndPictureOfOld)
{
    const struct
    {
        VolumeKind kind;
        const char* text;
        const char* image;
    } cases[] = {
        {VolumeKind::Removable, "Removable drive", "b_f3"},
        {VolumeKind::Fixed, "Fixed drive", "b_hd"},
        {VolumeKind::Network, "Network drive", "b_hdlan"},
        {VolumeKind::Optical, "CD-ROM drive", "b_cd"},
        {VolumeKind::RamDisk, "RAM-disk", "b_hd"},
        {VolumeKind::Other, "", "a_doc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(volumeKindText(c.kind), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(volumeImageKey(c.kind), QString::fromLatin1(c.image)) << c.text;
    }
}

TEST(VolumesTest, APathBelongsToTheDeepestMountPointHoldingIt)
{
    // Three nested mount points, so that the longest matching root has to win over the shorter
    // ones that also hold the path.
    const QList<Volume> volumes = {
        {QStringLiteral("/"), {}, QStringLiteral("/"), VolumeKind::Fixed, "ext4", "/dev/sda1"},
        {QStringLiteral("/media/usb/"),
         {},
         QStringLiteral("/media/usb/"),
         VolumeKind::Removable,
         "vfat",
         "/dev/sdb1"},
        {QStringLiteral("/media/usb/inner/"),
         {},
         QStringLiteral("/media/usb/inner/"),
         VolumeKind::Network,
         "nfs",
         "h:/x"},
    };
    // "/media/usb" with no slash still maps to "/media/usb/". "/media/usb2/file" falls back to
    // "/", so matching is by whole folder names, not by text prefix. "/media/usb/x/../inner/a"
    // maps to the inner mount, so ".." is resolved before matching.
    const struct
    {
        const char* path;
        const char* root;
    } cases[] = {
        {"/media/usb/photos/sea.jpg", "/media/usb/"},
        {"/media/usb", "/media/usb/"},
        {"/media/usb/", "/media/usb/"},
        {"/media/usb2/file", "/"}, // a name that only begins like the mount point
        {"/media/usb/inner/deep", "/media/usb/inner/"},
        {"/media/usb/x/../inner/a", "/media/usb/inner/"},
        {"/home/anna", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volumeOf(volumes, QString::fromLatin1(c.path)).rootPath,
                  QString::fromLatin1(c.root))
            << c.path;
}

// Runs against the machine's own mount table, so it checks only rules that hold on any system: the
// root comes first, every root ends in a slash, no pseudo file system is listed and each entry has
// display text.
TEST(VolumesTest, MountedVolumesAreRealFoldersListedOnceWithTheRootFirst)
{
    const QList<Volume> volumes = mountedVolumes();
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(volumes.first().rootPath, QStringLiteral("/"));
    QStringList roots;
    for (const Volume& v : volumes) {
        EXPECT_TRUE(v.rootPath.endsWith(u'/')) << qPrintable(v.rootPath);
        EXPECT_FALSE(isPseudoFileSystem(v.fileSystemType, v.rootPath)) << qPrintable(v.rootPath);
        EXPECT_FALSE(v.displayText.isEmpty());
        roots.append(v.rootPath);
    }
    // The list shrinks only if some root appeared twice, so equal sizes afterwards prove that each
    // root is listed once.
    roots.removeDuplicates();
    EXPECT_EQ(roots.size(), volumes.size());
}

TEST(VolumesTest, TheRootIsAFixedDriveEvenWhenTheMountTableLeavesItOut)
{
    // Keeps the table's order, so comparing against an expected list also checks that "/" comes
    // first.
    auto rootsOf = [](const QList<Volume>& volumes) {
        QStringList roots;
        for (const Volume& v : volumes)
            roots.append(v.rootPath);
        return roots;
    };
    // A chroot's table: only the pseudo file systems bound into it.
    const QList<MountEntry> chroot = {{QStringLiteral("/proc"), "proc", "proc", {}, -1},
                                      {QStringLiteral("/sys"), "sysfs", "sysfs", {}, -1},
                                      {QStringLiteral("/dev/shm"), "tmpfs", "tmpfs", {}, -1},
                                      {QStringLiteral("/mnt/data"), "ext4", "/dev/sdb1", {}, 0}};
    // From this table proc, sysfs and the tmpfs on /dev/shm are dropped, and /mnt/data is kept
    // with a slash added. "/" is added in front as a Fixed drive whose display text is just "/".
    const QList<Volume> volumes = volumesFrom(chroot);
    EXPECT_EQ(rootsOf(volumes), (QStringList{QStringLiteral("/"), QStringLiteral("/mnt/data/")}));
    EXPECT_EQ(volumes.first().kind, VolumeKind::Fixed);
    EXPECT_EQ(volumes.first().displayText, QStringLiteral("/"));

    // An unreadable table.
    EXPECT_EQ(rootsOf(volumesFrom({})), QStringList{QStringLiteral("/")});

    // A table that holds the root keeps its own entry, once.
    const QList<Volume> normal =
        volumesFrom({{QStringLiteral("/"), "ext4", "/dev/sda2", QStringLiteral("sys"), 0}});
    // The table's own root entry is kept rather than a second one being added. Its device comes
    // from the table, and the fourth field, "sys", appears in brackets in the display text: "/
    // [sys]".
    ASSERT_EQ(normal.size(), 1);
    EXPECT_EQ(normal.first().device, QByteArray("/dev/sda2"));
    EXPECT_EQ(normal.first().displayText, QStringLiteral("/ [sys]"));
}
