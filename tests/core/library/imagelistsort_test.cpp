// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/imagelistmodel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include <random>

namespace {

// File names of all rows in their current order.
QStringList names(const ImageListModel& m)
{
    QStringList out;
    for (int row = 0; row < m.entryCount(); ++row)
        out.append(m.fileName(row));
    return out;
}

// Prefixes each name with folder and a slash; folder defaults to /pics.
QStringList inFolder(const QStringList& files, const QString& folder = QStringLiteral("/pics"))
{
    QStringList paths;
    for (const QString& f : files)
        paths.append(folder + u'/' + f);
    return paths;
}

// A plain statement of the collation: letters without case or accents, a run
// of digits by its value where its first digit would stand.
int referenceCompare(const QString& a, const QString& b)
{
    // Reduces a character to the first code unit of its canonical decomposition, case folded; e.g.
    // É decomposes to E plus a combining accent, left(1) keeps E, folding gives e.
    auto letter = [](QChar c) {
        const QString plain =
            QString(c).normalized(QString::NormalizationForm_D).left(1).toCaseFolded();
        return plain.at(0).unicode();
    };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // i and j advance separately, since digit runs of different lengths consume different amounts
    // of a and b.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = digit(a[i]), db = digit(b[j]);
        if (da && db) {
            // Compares whole digit runs: leading zeros go, a shorter run is smaller, equal lengths
            // compare digit by digit; e.g. "002" against "10" becomes "2" against "10", length 1 <
            // 2, so -1, with no integer that could overflow.
            qsizetype ea = i, eb = j;
            while (ea < a.size() && digit(a[ea]))
                ++ea;
            while (eb < b.size() && digit(b[eb]))
                ++eb;
            QString x = a.mid(i, ea - i), y = b.mid(j, eb - j);
            while (x.startsWith(u'0'))
                x.remove(0, 1);
            while (y.startsWith(u'0'))
                y.remove(0, 1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (x != y)
                return x < y ? -1 : 1;
            // Equal values such as "002" and "2" tie here and only the characters after them
            // decide.
            i = ea;
            j = eb;
            continue;
        }
        // A digit meeting a non-digit compares as '0', putting the number where its first digit
        // would stand; e.g. '7' against 'a' compares '0' (0x30) with 'a' (0x61), so -1.
        const char16_t ca = da ? u'0' : letter(a[i]), cb = db ? u'0' : letter(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out, the one with characters left is larger; the result is 1, -1 or 0.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

} // namespace

TEST(ImageListSort, AgreesWithAPlainComparisonOnAwkwardNames)
{
    // Long shared beginnings, numbers across every byte boundary, letters of
    // one, two and three bytes, case and accent twins, exact duplicates.
    const QString alphabet = QStringLiteral("aAbBéÉeE0019 _.中ß");
    std::mt19937 random(7);
    QStringList paths;
    // Two names in three share a long prefix, followed by up to 13 random characters, spread over
    // seven folders.
    for (int i = 0; i < 4000; ++i) {
        QString name = i % 3 ? QStringLiteral("Vacanze al mare ") : QString();
        const int length = int(random() % 14);
        for (int k = 0; k < length; ++k)
            name += alphabet.at(int(random() % alphabet.size()));
        paths.append(QStringLiteral("/f%1/").arg(i % 7) + name);
    }
    paths += paths.mid(0, 300); // the same entries listed twice

    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        ImageListModel m;
        m.setPaths(paths);
        m.sort(ImageListModel::NameColumn, order);
        const int sign = order == Qt::AscendingOrder ? 1 : -1;
        // Each adjacent pair must be in order by the reference; sign reverses it for descending.
        for (int row = 1; row < m.entryCount(); ++row) {
            const QString a = m.fileName(row - 1), b = m.fileName(row);
            const int c = referenceCompare(a, b) * sign;
            ASSERT_LE(c, 0) << row << ": " << a.toStdString() << " | " << b.toStdString();
            // When the reference ties, plain QString::compare in the same direction must decide,
            // so case and accent twins still come in a fixed order.
            if (c == 0) {
                ASSERT_LE(a.compare(b) * sign, 0)
                    << row << ": " << a.toStdString() << " | " << b.toStdString();
            }
        }
    }
}

TEST(ImageListSort, NamesCompareByLetterAndNumber)
{
    // Each case gives the walk order and the expected ascending names; descending must be their
    // exact reverse.
    const struct
    {
        const char* what;
        QStringList walk;
        QStringList ascending;
    } cases[] = {
        {"case does not count",
         {"b.jpg", "C.jpg", "a.jpg", "B2.jpg"},
         {"a.jpg", "b.jpg", "B2.jpg", "C.jpg"}},
        {"numbers by value",
         {"img10.jpg", "img2.jpg", "img1.jpg", "img002.jpg"},
         {"img1.jpg", "img002.jpg", "img2.jpg", "img10.jpg"}},
        {"accents with their letter",
         {"zeta.jpg", "\u00c8lba.jpg", "etna.jpg", "elba.jpg"},
         {"elba.jpg", "\u00c8lba.jpg", "etna.jpg", "zeta.jpg"}},
        {"spaces and extensions as characters",
         {"mare 2.jpg", "mare.jpg", "mare.bmp"},
         {"mare 2.jpg", "mare.bmp", "mare.jpg"}},
        {"big numbers",
         {"p99999999999999999999.jpg", "p100000000000000000000.jpg", "p7.jpg"},
         {"p7.jpg", "p99999999999999999999.jpg", "p100000000000000000000.jpg"}},
    };
    // In these cases ' ' sorts before '.', so "mare 2" precedes "mare.bmp", and the 20- and
    // 21-digit numbers are beyond any 64-bit integer, so only comparing digit runs orders them.
    for (const auto& c : cases) {
        ImageListModel m;
        m.setPaths(inFolder(c.walk));
        m.sort(ImageListModel::NameColumn, Qt::AscendingOrder);
        EXPECT_EQ(names(m), c.ascending) << c.what;
        m.sort(ImageListModel::NameColumn, Qt::DescendingOrder);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(names(m), descending) << c.what;
    }
}

TEST(ImageListSort, TheNameDecidesNotTheFolderAndTiesKeepTheirOrder)
{
    ImageListModel m;
    // The same name in two folders (a folder ticked inside another lists its
    // pictures twice); folders that would sort the other way round.
    m.setPaths({QStringLiteral("/z/b.jpg"), QStringLiteral("/a/c.jpg"), QStringLiteral("/y/a.jpg"),
                QStringLiteral("/x/a.jpg")});
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        m.sort(ImageListModel::NameColumn, order);
        // The two a.jpg take rows 0 and 1 ascending, 2 and 3 descending; in both /y/a.jpg stays
        // before /x/a.jpg, their order in the list, though the folders would sort the other way.
        const int firstA = order == Qt::AscendingOrder ? 0 : 2;
        EXPECT_EQ(m.path(firstA), QStringLiteral("/y/a.jpg")) << order;
        EXPECT_EQ(m.path(firstA + 1), QStringLiteral("/x/a.jpg")) << order;
    }
    // The path column sorts by the whole path, folder first.
    m.sort(ImageListModel::PathColumn, Qt::AscendingOrder);
    EXPECT_EQ(m.path(0), QStringLiteral("/a/c.jpg"));
    EXPECT_EQ(m.path(3), QStringLiteral("/z/b.jpg"));
}

TEST(ImageListSort, MarksAndSelectionsMoveWithTheirEntriesButThePositionStays)
{
    ImageListModel m;
    // The Fatal tester stops the run on any model consistency error during the sort.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setPaths(inFolder({"c.jpg", "a.jpg", "d.jpg", "b.jpg"}));
    EXPECT_FALSE(m.isSorted());
    EXPECT_EQ(m.sortOrder(), Qt::AscendingOrder);
    m.setMarked(0, true); // c
    m.setMarked(3, true); // b
    m.setCurrentRow(2);
    // A persistent index follows its entry through the sort: a goes from row 1 to row 3.
    const QPersistentModelIndex selected(m.index(1, ImageListModel::NameColumn)); // a

    m.sort(ImageListModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(names(m), (QStringList{"d.jpg", "c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_TRUE(m.isSorted());
    EXPECT_EQ(m.sortOrder(), Qt::DescendingOrder);
    // c and b, now rows 1 and 2, keep their marks.
    const bool marked[] = {false, true, true, false};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(m.isMarked(row), marked[row]) << row;
    EXPECT_EQ(m.markedCount(), 2);
    EXPECT_EQ(m.currentRow(), 2); // a row: now b, the next in order is a
    EXPECT_EQ(selected.row(), 3);
}

TEST(ImageListSort, ARebuildComesInTheChosenOrder)
{
    ImageListModel m;
    m.setPaths(inFolder({"b.jpg", "a.jpg"}));
    m.setPaths(inFolder({"b.jpg", "a.jpg", "c.jpg"})); // never sorted: walk order
    EXPECT_EQ(names(m), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));

    m.sort(ImageListModel::NameColumn, Qt::DescendingOrder);
    // clear() keeps the chosen order: the next setPaths lands in descending name order across both
    // folders, with no current row or marks.
    m.clear(); // as a rebuild starts
    m.setPaths(inFolder({"b.jpg", "e.jpg", "a.jpg", "c.jpg"}) +
               inFolder({"d.jpg"}, QStringLiteral("/more")));
    EXPECT_EQ(names(m), (QStringList{"e.jpg", "d.jpg", "c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(m.currentRow(), -1);
    EXPECT_EQ(m.markedCount(), 0);
}

TEST(ImageListSort, AMillionEntries)
{
    // Names as cameras make them, walked in an order unrelated to the names.
    constexpr int n = 1'000'000;
    QStringList paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i) {
        // 7919 is prime and shares no factor with 1,000,000, so i to k is a permutation of 0 to
        // n-1 and each IMG number appears once, scattered across 97 folders.
        const int k = int((qint64(i) * 7919) % n);
        paths.append(QStringLiteral("/home/user/Pictures/Folder%1/IMG_%2.JPG").arg(k % 97).arg(k));
    }
    ImageListModel m;
    m.setPaths(std::move(paths));
    // i = 0 gives k = 0, so row 0 holds IMG_0; its mark must stay on row 0 ascending and follow it
    // to row n-1 descending.
    m.setMarked(0, true); // IMG_0
    // Numbers compare by value, so row r holds IMG_r: IMG_9 at row 9, IMG_10 at row 10.
    m.sort(ImageListModel::NameColumn, Qt::AscendingOrder);
    for (int row : {0, 1, 9, 10, 123'456, n - 1})
        ASSERT_EQ(m.fileName(row), QStringLiteral("IMG_%1.JPG").arg(row));
    EXPECT_TRUE(m.isMarked(0));
    EXPECT_EQ(m.markedCount(), 1);

    m.sort(ImageListModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(m.fileName(0), QStringLiteral("IMG_999999.JPG"));
    EXPECT_TRUE(m.isMarked(n - 1));
}
