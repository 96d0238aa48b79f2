// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/folderlistmodel.h"
#include "core/library/imagelistmodel.h"
#include "core/packs/netlists.h"
#include "core/settings/settingsmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <climits>

namespace {

// All paths share one folder, numbered from 1: p1.jpg to pn.jpg.
QStringList pictures(int n)
{
    QStringList paths;
    paths.reserve(n);
    for (int i = 1; i <= n; ++i)
        paths.append(QStringLiteral("/pics/sub/p%1.jpg").arg(i));
    return paths;
}

// Reads one cell as text; role defaults to display.
QString text(const QAbstractItemModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role).toString();
}

// The horizontal header of a section, display role.
QString header(const QAbstractItemModel& m, int section)
{
    return m.headerData(section, Qt::Horizontal).toString();
}

} // namespace

TEST(ImageListModel, ShowsNameAndKeepsPath)
{
    ImageListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setPaths({QStringLiteral("/a/b/Photo One.JPG"), QStringLiteral("/top.gif"),
                QStringLiteral("relative.bmp"), QStringLiteral("/a.b/c")});

    // Three columns: 0 with no text, 1 the name under the only header, 2 the path with an empty
    // header.
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(header(m, 0), QString());
    EXPECT_EQ(header(m, 1), QStringLiteral("immagine"));
    EXPECT_EQ(header(m, 2), QString());

    const struct
    {
        int row;
        const char* name;
        const char* path;
    } rows[] = {
        {0, "Photo One.JPG", "/a/b/Photo One.JPG"},
        {1, "top.gif", "/top.gif"},
        {2, "relative.bmp", "relative.bmp"},
        {3, "c", "/a.b/c"},
    };
    // The name is what follows the last slash, so "/a.b/c" gives c and a path without a slash is
    // its own name; PathRole gives the full path in every column.
    for (const auto& r : rows) {
        EXPECT_EQ(text(m, r.row, 0), QString()) << r.path;
        EXPECT_EQ(text(m, r.row, 1), QString::fromUtf8(r.name)) << r.path;
        EXPECT_EQ(text(m, r.row, 2), QString::fromUtf8(r.path)) << r.path;
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(text(m, r.row, column, ImageListModel::PathRole), QString::fromUtf8(r.path));
        EXPECT_EQ(m.fileName(r.row), QString::fromUtf8(r.name));
    }
    // Rows outside 0 to entryCount-1 give empty strings instead of failing.
    EXPECT_EQ(m.path(-1), QString());
    EXPECT_EQ(m.path(4), QString());
    EXPECT_EQ(m.fileName(99), QString());
}

TEST(ImageListModel, MarkOperations)
{
    ImageListModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setAllMarked(true); // empty list: nothing happens
    EXPECT_EQ(m.markedCount(), 0);

    m.setPaths(pictures(5));
    m.setMarked(0, true);
    m.setMarked(4, true);
    m.setMarked(4, true); // twice counts once
    // Out-of-range rows, INT_MIN and INT_MAX included, are ignored, leaving two marks.
    for (int outside : {-1, 5, INT_MIN, INT_MAX})
        m.setMarked(outside, true);
    EXPECT_EQ(m.markedCount(), 2);
    // Indexed by row + 1, so rows -1 and 5, both outside, read as unmarked.
    const bool expected[] = {false, true, false, false, false, true, false};
    for (int row = -1; row <= 5; ++row)
        EXPECT_EQ(m.isMarked(row), expected[row + 1]) << row;
    EXPECT_FALSE(m.isMarked(INT_MIN));
    EXPECT_FALSE(m.isMarked(INT_MAX));
    // MarkRole reports the mark through data().
    EXPECT_TRUE(m.data(m.index(4, 1), ImageListModel::MarkRole).toBool());
    EXPECT_FALSE(m.data(m.index(3, 1), ImageListModel::MarkRole).toBool());

    m.setMarked(0, false);
    EXPECT_EQ(m.markedCount(), 1);
    m.setAllMarked(true);
    EXPECT_EQ(m.markedCount(), 5);
    m.setAllMarked(false);
    EXPECT_EQ(m.markedCount(), 0);
    EXPECT_FALSE(m.isMarked(4));
}

// The local and the internet picture lists keep their shown marks alike: the
// same rules, the same notices.
TEST(ShownMarks, BothPictureListsKeepThemAlike)
{
    ImageListModel local;
    local.setPaths(pictures(4));
    NetImageListModel net;
    // Four default NetPicture values suffice; only their number matters to the marks.
    std::vector<NetPicture> netPictures(4);
    net.setPictures(std::move(netPictures));

    // The same sequence runs on both lists through their common ShownMarkListModel base.
    for (ShownMarkListModel* list : std::initializer_list<ShownMarkListModel*>{&local, &net}) {
        SCOPED_TRACE(list->metaObject()->className());
        QSignalSpy changes(list, &QAbstractItemModel::dataChanged);
        list->setMarked(2, true);
        list->setMarked(2, true); // no change, no notice
        list->setMarked(4, true); // outside: ignored
        EXPECT_EQ(list->markedCount(), 1);
        EXPECT_TRUE(list->data(list->index(2, 0), ShownMarkListModel::MarkRole).toBool());
        list->setAllMarked(true);
        EXPECT_EQ(list->markedCount(), 4);
        list->setAllMarked(true);      // already so: no notice
        // Two values given: row 1 on, row 0 off, and rows 2 and 3, beyond the vector, off too.
        list->setMarks({false, true}); // the rest off
        EXPECT_EQ(list->markedCount(), 1);
        EXPECT_TRUE(list->isMarked(1));
        EXPECT_FALSE(list->isMarked(3));
        // The three are setMarked(2), the first setAllMarked(true) and setMarks; repeated, ignored
        // or already-true calls send nothing.
        EXPECT_EQ(changes.count(), 3); // one per operation that changed something
    }
    // Replacing the internet list's pictures drops its marks, as setPaths does for the local list.
    net.setPictures(std::vector<NetPicture>(2));
    EXPECT_EQ(net.markedCount(), 0);
    EXPECT_FALSE(net.isMarked(1));
}

TEST(ImageListModel, RebuildDropsMarksAndCurrentIndex)
{
    ImageListModel m;
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.setPaths(pictures(10));
    m.setAllMarked(true);
    m.setCurrentRow(6);

    // New paths drop every mark and the current row, even for rows that still exist.
    m.setPaths(pictures(3));
    EXPECT_EQ(m.entryCount(), 3);
    EXPECT_EQ(m.markedCount(), 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(m.isMarked(row));
    EXPECT_EQ(m.currentRow(), -1);

    m.setMarked(1, true);
    m.setCurrentRow(1);
    m.clear();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.markedCount(), 0);
    EXPECT_EQ(m.currentRow(), -1);
    // Each setPaths and each clear is a full reset: two setPaths plus one clear.
    EXPECT_EQ(resets.count(), 3);
}

TEST(ImageListModel, MillionEntriesWithBulkMarks)
{
    constexpr int n = 1'000'000;
    ImageListModel m;
    m.setPaths(pictures(n));
    ASSERT_EQ(m.rowCount(), n);
    EXPECT_EQ(text(m, n - 1, 1), QStringLiteral("p1000000.jpg"));

    QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
    m.setAllMarked(true);
    EXPECT_EQ(m.markedCount(), n);
    EXPECT_EQ(changes.count(), 1); // one notice for the whole list, not one per entry
    m.setMarked(n - 1, false);
    m.setMarked(39'999, false); // beyond the classic 16-bit positions
    EXPECT_EQ(m.markedCount(), n - 2);
    EXPECT_FALSE(m.isMarked(n - 1));
    EXPECT_FALSE(m.isMarked(39'999));
    EXPECT_TRUE(m.isMarked(n - 2));
    m.setAllMarked(false);
    EXPECT_EQ(m.markedCount(), 0);
    // One bulk mark, two single unmarks, one bulk unmark: each single-row change sends its own
    // notice.
    EXPECT_EQ(changes.count(), 4);
}

// Three folders; count text is kept as given ("1.234", empty, "0") and only the first is ticked.
class FolderListModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.setFolders({{QStringLiteral("/home/u/Foto"), true, QStringLiteral("1.234")},
                             {QStringLiteral("/media/Sfondi"), false, QString()},
                             {QStringLiteral("/srv/pics"), false, QStringLiteral("0")}});
    }

    SettingsModel settings;
    FolderListModel model{&settings};
    // Members are built in declaration order, so settings exists before the model takes its
    // address; SetUp runs after, and the tester watches the model's reaction to setFolders.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FolderListModelTest, ColumnsHeadersAndFlags)
{
    ASSERT_EQ(model.columnCount(), 4);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(header(model, 0), QStringLiteral("usa"));
    EXPECT_EQ(header(model, 1), QStringLiteral("cartella"));
    EXPECT_EQ(header(model, 2), QStringLiteral("immagini"));
    EXPECT_EQ(header(model, 3), QString());
    // True when a value's horizontal alignment is right: the count column, header and cells, is,
    // the folder column is not.
    const auto right = [](const QVariant& v) {
        return (v.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
    };
    EXPECT_TRUE(right(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole)));
    EXPECT_FALSE(right(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole)));
    EXPECT_TRUE(right(model.index(0, 2).data(Qt::TextAlignmentRole)));

    EXPECT_EQ(text(model, 0, 0), QString());
    EXPECT_EQ(text(model, 0, 1), QStringLiteral("/home/u/Foto"));
    // The count is shown exactly as stored, not parsed.
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("1.234"));
    EXPECT_EQ(text(model, 1, 2), QString());
    EXPECT_EQ(text(model, 2, 3), QString());
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // Only column 0 carries a check state.
    EXPECT_FALSE(model.index(0, 1).data(Qt::CheckStateRole).isValid());

    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsUserCheckable);
    for (int column = 1; column < 4; ++column)
        EXPECT_FALSE(model.flags(model.index(1, column)) & Qt::ItemIsUserCheckable) << column;
    // markedCount counts ticked folders.
    EXPECT_EQ(model.markedCount(), 1);
}

TEST_F(FolderListModelTest, CheckBoxWritesThroughTheSettings)
{
    QSignalSpy toggles(&model, &FolderListModel::useMarkToggled);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Per case: the expected setData result, the folder's ticked state afterwards, and whether
    // useMarkToggled fires.
    const struct
    {
        int row;
        int column;
        QVariant value;
        int role;
        bool accepted;
        bool on;
        bool toggled;
    } cases[] = {
        {1, 0, int(Qt::Checked), Qt::CheckStateRole, true, true, true},  // as a view sends it
        {1, 0, int(Qt::Checked), Qt::CheckStateRole, true, true, false}, // no change, no rebuild
        {0, 0, false, Qt::CheckStateRole, true, false, true},            // a plain flag
        {2, 0, QVariant::fromValue(Qt::Checked), Qt::CheckStateRole, true, true, true},
        {2, 0, int(Qt::Unchecked), Qt::EditRole, false, true, false}, // only the check box role
        {2, 1, int(Qt::Unchecked), Qt::CheckStateRole, false, true, false}, // only the "usa" column
    };
    for (const auto& c : cases) {
        const int before = int(toggles.count());
        EXPECT_EQ(model.setData(model.index(c.row, c.column), c.value, c.role), c.accepted)
            << c.row;
        EXPECT_EQ(settings.folders().at(c.row).checked, c.on) << c.row;
        EXPECT_EQ(model.index(c.row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(),
                  c.on ? Qt::Checked : Qt::Unchecked);
        // useMarkToggled fires only on a real change: the repeated Checked is accepted but silent.
        ASSERT_EQ(toggles.count(), before + (c.toggled ? 1 : 0)) << c.row;
        if (c.toggled) {
            // The signal carries the row and its new ticked state.
            EXPECT_EQ(toggles.last().at(0).toInt(), c.row);
            EXPECT_EQ(toggles.last().at(1).toBool(), c.on);
        }
    }
    // Only the three changing cases send dataChanged; the accepted-but-unchanged and the rejected
    // ones send none.
    EXPECT_EQ(changes.count(), 3);
    // Rows 1 and 2 end ticked, row 0 not.
    EXPECT_EQ(model.markedCount(), 2);
    // The rest of each entry is untouched by a tick.
    EXPECT_EQ(settings.folders().at(0).imageCount, QStringLiteral("1.234"));
    EXPECT_EQ(settings.folders().at(2).path, QStringLiteral("/srv/pics"));
}

TEST_F(FolderListModelTest, ProgramMarksDoNotCountAsTheUsersTicks)
{
    QSignalSpy toggles(&model, &FolderListModel::useMarkToggled);
    QSignalSpy settingsChanges(&settings, &SettingsModel::changed);
    // A program mark writes through to the settings without sending useMarkToggled.
    model.setMarked(1, true);
    EXPECT_TRUE(settings.folders().at(1).checked);
    model.setAllMarked(true);
    EXPECT_EQ(model.markedCount(), 3);
    model.setAllMarked(false);
    EXPECT_EQ(model.markedCount(), 0);
    // Row 3 is outside the three folders: ignored, nothing written.
    model.setMarked(3, true);
    EXPECT_EQ(model.markedCount(), 0);
    EXPECT_EQ(toggles.count(), 0);
    // setMarked(1), setAllMarked(true) and setAllMarked(false) each write once; the ignored call
    // writes nothing.
    EXPECT_EQ(settingsChanges.count(), 3); // one write per operation
}

TEST_F(FolderListModelTest, FollowsChangesMadeElsewhere)
{
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Same number of entries (the picture list builder writing counts): the
    // rows change in place, the view keeps its selection and scroll position.
    QList<FolderEntry> folders = settings.folders();
    folders[1].imageCount = QStringLiteral("12");
    settings.setFolders(folders);
    // Same row count: dataChanged only, no reset.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(text(model, 1, 2), QStringLiteral("12"));

    // A folder added or removed: the rows are laid out again.
    folders.append({QStringLiteral("/new"), true, QStringLiteral("5")});
    // A different row count resets the model.
    settings.setFolders(folders);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(text(model, 3, 1), QStringLiteral("/new"));
    // Foto and /new are ticked.
    EXPECT_EQ(model.markedCount(), 2);

    settings.setFolders({});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.markedCount(), 0);

    // A change to another setting sends neither dataChanged nor a reset.
    settings.setRandom(true); // another setting: not the folder list's business
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(resets.count(), 2);
}
