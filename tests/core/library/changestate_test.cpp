// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/changestate.h"
#include "core/library/imagelistmodel.h"

#include "support/testfiles.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Builds n paths p1 to pn spread over three folders by i % 3, so one list mixes folders; e.g. n =
// 4 gives /pics/1/p1.jpg, /pics/2/p2.jpg, /pics/0/p3.jpg, /pics/1/p4.jpg.
QStringList pictures(int n)
{
    QStringList paths;
    for (int i = 1; i <= n; ++i)
        paths.append(QStringLiteral("/pics/%1/p%2.jpg").arg(i % 3).arg(i));
    return paths;
}

// Collects the paths of the marked rows and sorts them, so two lists can be compared by what is
// marked whatever their row order.
QStringList markedPaths(const ImageListModel& list)
{
    QStringList out;
    for (int row = 0; row < list.entryCount(); ++row) {
        if (list.isMarked(row))
            out.append(list.path(row));
    }
    out.sort();
    return out;
}

// An empty string stands for no current row (currentRow below zero), the result expected when a
// place cannot be restored.
QString currentPath(const ImageListModel& list)
{
    const int row = list.currentRow();
    return row >= 0 ? list.path(row) : QString();
}

// A list of 20 with five pictures shown and the seventh current.
ChangeState rememberedState(ImageListModel& list)
{
    // Rows 1, 4, 10, 16 and 19 hold p2, p5, p11, p17 and p20, and row 6 makes p7 current.
    list.setPaths(pictures(20));
    for (int row : {1, 4, 10, 16, 19})
        list.setMarked(row, true);
    list.setCurrentRow(6);
    // Only the local place is captured, read against the order localListOrder gives; the internet
    // half is left default.
    return {takeLocalPlace(list, localListOrder(list)), {}};
}

// The body with a good checksum again: damage that the checksum alone would
// not catch.
QByteArray resealed(QByteArray body)
{
    // Appends a SHA-256 of the edited body so the trailing 32 bytes match again, and any rejection
    // must then come from checking the fields themselves.
    return body + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

} // namespace

TEST(ChangeState, RoundTripThroughTheFile)
{
    ImageListModel list;
    ChangeState state = rememberedState(list);
    // Every internet field gets a non-default value, and the current string holds non-ASCII
    // letters and an embedded NUL, so each must come back unchanged.
    state.net.identity = QByteArray(32, '\x5a');
    state.net.current =
        QStringLiteral("città.wlp") + QChar(u'\0') + QStringLiteral("http://h/ä.jpg");
    state.net.entryCount = 9;
    state.net.marks = QByteArray("\x81\x01", 2);

    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("Parvela.state"));
    ASSERT_TRUE(writeChangeState(path, state));
    QString problem;
    // readChangeState reports through problem; it stays empty when the read succeeds.
    EXPECT_EQ(readChangeState(path, &problem), state);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // About one bit a picture.
    EXPECT_LT(encodeChangeState(state).size(), 200);

    // None yet is no problem either.
    EXPECT_EQ(readChangeState(dir.filePath(QStringLiteral("none")), &problem), ChangeState{});
    // A missing file reads as a default ChangeState with no problem, unlike the damaged file at
    // the end of AnyDamageReadsAsNoState.
    EXPECT_TRUE(problem.isEmpty());
}

TEST(ChangeState, PlaceFollowsThePicturesWhateverTheirOrder)
{
    ImageListModel before;
    const ChangeState state = rememberedState(before);

    // The next run walks the same pictures in another order, or the list was
    // sorted: the marks and the current picture stay with their paths.
    QStringList shuffled = pictures(20);
    // The fixed seed 7 makes the shuffle the same on every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    ImageListModel after;
    after.setPaths(shuffled);
    // The new list's own order is passed in; since the same paths are present, marks and the
    // current picture are expected on the same paths, not the same rows.
    restoreLocalPlace(after, localListOrder(after), state.local);
    EXPECT_EQ(markedPaths(after), markedPaths(before));
    EXPECT_EQ(after.markedCount(), 5);
    EXPECT_EQ(currentPath(after), currentPath(before));

    // Sorted by the user, the list is still the same one, its marks too.
    after.sort(ImageListModel::NameColumn, Qt::DescendingOrder);
    // Taken again after a user sort, the place must give the recorded identity and marks, so what
    // is stored does not depend on the shown row order.
    const ListPlace again = takeLocalPlace(after, localListOrder(after));
    EXPECT_EQ(again.identity, state.local.identity);
    EXPECT_EQ(again.marks, state.local.marks);
}

TEST(ChangeState, AChangedListStartsItsMarksAfresh)
{
    ImageListModel before;
    const ChangeState state = rememberedState(before);
    const QString current = currentPath(before);

    // Each case changes the list; all marks must be dropped, and the current picture survives only
    // if its path is still there.
    const struct
    {
        const char* what;
        QStringList paths;
        bool currentKept;
    } cases[] = {
        {"a picture added", pictures(20) << QStringLiteral("/pics/new.jpg"), true},
        {"a picture removed", pictures(19), true},
        {"the current picture removed", QStringList(pictures(20)).mid(7), false},
        {"the same paths, one listed twice", pictures(20) << pictures(20).first(), true},
        {"another folder altogether", {QStringLiteral("/other/a.jpg")}, false},
    };
    // mid(7) drops p1 to p7 and the current p7 with them; a path listed twice also counts as a
    // change although no path is new.
    for (const auto& c : cases) {
        ImageListModel after;
        after.setPaths(c.paths);
        restoreLocalPlace(after, localListOrder(after), state.local);
        EXPECT_EQ(after.markedCount(), 0) << c.what;
        EXPECT_EQ(currentPath(after), c.currentKept ? current : QString()) << c.what;
        if (!c.currentKept) {
            // With the current path gone, the current row is -1, not some neighbouring row.
            EXPECT_EQ(after.currentRow(), -1) << c.what;
        }
    }
}

TEST(ChangeState, AnyDamageReadsAsNoState)
{
    ImageListModel list;
    // good ends in a 32-byte SHA-256; body is everything before it, so cases can be edited and
    // resealed.
    const QByteArray good = encodeChangeState(rememberedState(list));
    const QByteArray body = good.first(good.size() - 32);
    // Where the local place's fields start: magic, version, presence byte.
    const qsizetype place = 8 + 4 + 1;
    // Offsets used here: 8 bytes of magic, 4 of version, 1 presence byte, then 32 bytes; at
    // keyLength (45) a little-endian u32 gives the length of the key bytes that follow.
    const qsizetype keyLength = place + 32;
    // Overwrites bytes in a copy of body at the given offset, keeping its size.
    auto with = [&](qsizetype at, QByteArray bytes) {
        QByteArray b = body;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The entry count follows the key: with a stored key length L, countAt = 45 + 4 + L.
    const qsizetype countAt =
        keyLength + 4 + qFromLittleEndian<quint32>(body.constData() + keyLength);

    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"only the magic", good.first(8)},
        {"cut short by a byte", good.chopped(1)},
        {"cut in the middle", good.first(good.size() / 2)},
        {"one bit flipped",
         [&] {
             QByteArray b = good;
             // One flipped bit under the old checksum must be caught by the checksum.
             b[good.size() / 2] = char(b[good.size() / 2] ^ 0x10);
             return b;
         }()},
        {"a byte more", good + 'x'},
        {"another file", "[Auto]\r\nRandom=1\r\n" + QByteArray(40, ' ')},
        {"a later version", resealed(with(8, u32(2)))},
        {"another magic", resealed(with(0, "PVLSTATF"))},
        {"an unknown presence byte", resealed(with(place - 1, "\x02"))},
        {"a key longer than any path", resealed(with(keyLength, u32(0x7fffffff)))},
        {"a key running past the end", resealed(with(keyLength, u32(4000)))},
        {"more entries than a list holds", resealed(with(countAt, u32(0xffffffff)))},
        {"marks shorter than the count", resealed(with(countAt, u32(21 + 8)))},
        {"a byte more before the checksum", resealed(body + '\0')},
    };
    // Every damaged input must decode to a default ChangeState, never a partial one.
    for (const auto& c : cases)
        EXPECT_EQ(decodeChangeState(c.bytes), ChangeState{}) << c.what;
    EXPECT_NE(decodeChangeState(resealed(body)), ChangeState{}); // the table's base is sound

    TempFolder dir;
    const QString path = dir.filePath(QStringLiteral("Parvela.state"));
    // A file cut by three bytes reads as a default state but, unlike a missing file, sets problem.
    ASSERT_TRUE(writeFile(path, good.chopped(3)));
    QString problem;
    EXPECT_EQ(readChangeState(path, &problem), ChangeState{});
    EXPECT_FALSE(problem.isEmpty());
}
