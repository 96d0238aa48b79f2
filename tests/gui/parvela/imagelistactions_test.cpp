// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/imagelistactions.h"

#include "core/library/imagelistmodel.h"
#include "gui/parvela/hoverballoon.h"
#include "support/testfiles.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Writes four one-byte files into a temporary folder and lists them, unsorted and in mixed case,
// in a tree view that shows the Name column and hides the Entry and Path columns. The actions
// object is attached to both model and view.
class ImageListActionsTest : public ::testing::Test
{
protected:
    ImageListActionsTest()
    {
        QStringList paths;
        // Starting order b, D, a, c. The sorted results place D between c and a, so the sort
        // ignores case.
        for (const char* name : {"b.jpg", "D.jpg", "a.jpg", "c.jpg"}) {
            paths.append(dir.filePath(QString::fromUtf8(name)));
            // The files must exist on disk, because the right-press test deletes one and expects
            // no viewer for it.
            writeFile(paths.last(), "x");
        }
        model.setPaths(paths);
        view.setModel(&model);
        view.setColumnHidden(ImageListModel::EntryColumn, true);
        view.setColumnHidden(ImageListModel::PathColumn, true);
        view.setRootIsDecorated(false);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(300, 300);
        view.show();
        // The first text becomes the hover balloon's text. The second is the start of its title,
        // which also shows the entry count, as in "Immagini (4)".
        actions.setTexts(
            {QStringLiteral("Doppio clic: usa come sfondo"), QStringLiteral("Immagini")});
    }

    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < model.entryCount(); ++row)
            out.append(model.fileName(row));
        return out;
    }

    // Centre of the row's name cell, in viewport coordinates, which is where press and doubleClick
    // send their events.
    QPoint entry(int row) const
    {
        return view.visualRect(model.index(row, ImageListModel::NameColumn)).center();
    }
    // Taken to be below the last of the four rows in the 300-pixel view, where no entry lies.
    QPoint emptySpace() const { return QPoint(150, 280); }

    void clickHeader()
    {
        QHeaderView* header = view.header();
        // Ten pixels into the Name section, at half the header's height.
        const int x = header->sectionViewportPosition(ImageListModel::NameColumn) + 10;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    void press(QPoint at, Qt::MouseButton button)
    {
        QTest::mousePress(view.viewport(), button, {}, at);
        QTest::mouseRelease(view.viewport(), button, {}, at);
    }

    // As the window system delivers it: press, release, double-click, release.
    void doubleClick(QPoint at)
    {
        press(at, Qt::LeftButton);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    }

    int selectedRow() const
    {
        const QModelIndexList rows =
            view.selectionModel()->selectedRows(ImageListModel::NameColumn);
        // -1 stands for both no selection and a selection of more than one row.
        return rows.size() == 1 ? rows[0].row() : -1;
    }

    TempFolder dir;
    ImageListModel model;
    QTreeView view;
    // Declared last, so it is built after the model and view it is given and destroyed before
    // them.
    ImageListActions actions{&model, &view};
};

} // namespace

TEST_F(ImageListActionsTest, HeaderClicksSortDescendingFirstThenFlip)
{
    // Marks travel with their entry: D, marked at row 1, is still the only mark after the sort
    // moves it to row 0.
    model.setMarked(1, true);        // D
    press(entry(0), Qt::LeftButton); // b selected
    model.setCurrentRow(0);

    // The first click sorts descending: D, c, b, a. The selected b moves from row 0 to row 2,
    // while currentRow stays 0.
    clickHeader();
    EXPECT_EQ(names(), (QStringList{"D.jpg", "c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(view.header()->sortIndicatorSection(), int(ImageListModel::NameColumn));
    EXPECT_TRUE(model.isMarked(0));
    EXPECT_EQ(model.markedCount(), 1);
    EXPECT_EQ(selectedRow(), 2); // the selection follows b
    EXPECT_EQ(model.currentRow(), 0);

    clickHeader();
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "D.jpg"}));
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(model.isMarked(3));

    // A third click turns the order descending again.
    clickHeader();
    EXPECT_EQ(names().first(), QStringLiteral("D.jpg"));
}

TEST_F(ImageListActionsTest, DoubleClickMarksAndAppliesTheEntry)
{
    QSignalSpy applied(&actions, &ImageListActions::applyPicture);
    // Row 2 is a.jpg before any sort. The double-click emits applyPicture with that row, makes it
    // current and leaves it as the only mark.
    doubleClick(entry(2));
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied[0][0].toInt(), 2);
    EXPECT_EQ(model.currentRow(), 2);
    EXPECT_TRUE(model.isMarked(2));
    EXPECT_EQ(model.markedCount(), 1);

    // Empty space applies nothing, though an entry is still selected.
    doubleClick(emptySpace());
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(selectedRow(), 2);

    // An empty list has nothing to apply.
    model.clear();
    // With the list cleared, applySelected emits nothing.
    actions.applySelected();
    EXPECT_EQ(applied.count(), 1);
}

TEST_F(ImageListActionsTest, PressesSelectAndARightPressOpensTheViewer)
{
    QSignalSpy shown(&actions, &ImageListActions::showPicture);

    press(entry(1), Qt::LeftButton);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(shown.count(), 0);

    // A right press both selects the row and emits showPicture with that entry's path.
    press(entry(3), Qt::RightButton);
    EXPECT_EQ(selectedRow(), 3);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].toString(), model.path(3));

    // A deleted file: selected, but no viewer and no message.
    ASSERT_TRUE(QFile::remove(model.path(0)));
    press(entry(0), Qt::RightButton);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(shown.count(), 1);

    // Empty space: nothing at all, the selection stays.
    press(emptySpace(), Qt::RightButton);
    press(emptySpace(), Qt::LeftButton);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(ImageListActionsTest, TheHoverBalloonCountsTheEntries)
{
    QTest::mouseMove(view.viewport(), entry(0));
    ASSERT_EQ(tooltipOwner(), view.viewport());
    const HoverBalloon* balloon = currentTooltip();
    EXPECT_EQ(balloon->title(), QStringLiteral("Immagini (4)"));
    EXPECT_EQ(balloon->text(), QStringLiteral("Doppio clic: usa come sfondo"));
    EXPECT_EQ(balloon->icon(), HoverBalloon::InformationIcon);
    EXPECT_TRUE(view.viewport()->toolTip().isEmpty()); // no plain tooltip besides it

    // 1234 is large enough to need a thousands separator, so the title is compared against the
    // number as formatted by the system locale.
    QStringList many;
    for (int i = 0; i < 1234; ++i)
        many.append(QStringLiteral("/p/%1.jpg").arg(i));
    model.setPaths(many);
    EXPECT_EQ(actions.hoverTitle(),
              QStringLiteral("Immagini (") + QLocale::system().toString(1234) + u')');
}
