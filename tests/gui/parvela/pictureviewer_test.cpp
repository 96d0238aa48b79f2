// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/pictureviewer.h"

#include "gui/common/twips.h"
#include "support/recordingdialogs.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Left half red, right half blue: shows which way round a picture came out.
QImage halves(QSize size)
{
    // QPainter draws straight into the image, and the painter is destroyed on return. The right
    // half gets whatever width the left half leaves, so an odd width puts the extra column in
    // blue. For example, width 3 gives one red column and two blue ones.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

// The tolerance of 40 is passed on to nearColour. It leaves room for compression loss, as in the
// JPEG used by the upright-picture test.
bool near(QRgb a, QColor b)
{
    return nearColour(a, b, 40);
}

class ViewerTest : public ::testing::Test
{
protected:
    ViewerTest()
    {
        // Every press that saves appends the full picture here, so the tests count saves through
        // favourites.size() and look at what was saved. The lambda captures this, and favourites
        // is already built by the time the constructor body runs.
        viewer.setFavouriteSaver([this](const QImage& picture) { favourites.append(picture); });
    }

    // This writes a halves() picture of the given size into the temporary folder and returns its
    // path. The check is EXPECT_TRUE because ASSERT_* cannot be used in a function that returns a
    // value. Reusing a name overwrites the file, as the FitsOnlyTheLongerSide loop does with p.png
    // for every case.
    QString picture(const QString& name, QSize size, const char* format = "png")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(halves(size).save(path, format));
        return path;
    }

    // Inner size; the available area is 72 pixels less each way.
    void showAt(QSize inner)
    {
        // Processing events right after show lets the resize and show events be handled, so the
        // geometry is settled before any test reads it.
        viewer.resize(inner);
        viewer.show();
        QCoreApplication::processEvents();
    }

    void press(Qt::MouseButton button = Qt::LeftButton)
    {
        // A press and release at the centre of the picture label, not of the window. The label
        // must already hold a picture for the viewer to react, which is why the no-picture test
        // presses the viewer itself.
        QTest::mousePress(viewer.m_pictureLabel, button, {},
                          viewer.m_pictureLabel->rect().center());
        QTest::mouseRelease(viewer.m_pictureLabel, button, {},
                            viewer.m_pictureLabel->rect().center());
    }

    TempFolder dir;
    RecordingDialogs dialogs;
    // Members are built in declaration order, so dir and dialogs exist before the viewer that
    // takes a pointer to the dialogs. They are also destroyed after it.
    PictureViewer viewer{nullptr, &dialogs};
    QList<QImage> favourites;
};

} // namespace

TEST_F(ViewerTest, StartsAsASmallBlackToolWindow)
{
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Vek Image Viewer"));
    // The starting size is 5484 x 3552 twips, each axis converted separately for this widget.
    EXPECT_EQ(viewer.size(),
              QSize(twips::toPixelsX(&viewer, 5484), twips::toPixelsY(&viewer, 3552)));
    const QPoint corner = QGuiApplication::primaryScreen()->geometry().topLeft();
    EXPECT_EQ(viewer.pos(),
              corner + QPoint(twips::toPixelsX(&viewer, 144), twips::toPixelsY(&viewer, 144)));
    const Qt::WindowFlags flags = viewer.windowFlags();
    // WindowType_Mask keeps only the window-type bits, so hint flags set alongside Qt::Tool don't
    // change the comparison.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    showAt(QSize(300, 250));
    const QImage shot = viewer.grab().toImage();
    // (150, 125) is the centre of the 300 x 250 window. With no picture shown it is plain
    // background.
    EXPECT_EQ(shot.pixelColor(150, 125), QColor(Qt::black));
    EXPECT_FALSE(viewer.m_pictureLabel->isVisible());
}

TEST_F(ViewerTest, FitsOnlyTheLongerSide)
{
    const struct
    {
        const char* what;
        QSize picture;
        QSize inner;
        QRect shown;
    } cases[] = {
        {"fits: natural size, centred", {300, 200}, {672, 472}, {186, 136, 300, 200}},
        {"exactly the area", {800, 500}, {872, 572}, {36, 36, 800, 500}},
        {"wide: width fitted, 50 px over at top and bottom",
         {1600, 1200},
         {872, 572},
         {36, -14, 800, 600}},
        {"tall: height fitted", {600, 1200}, {872, 572}, {311, 36, 250, 500}},
        {"square counts as wide", {1000, 1000}, {472, 872}, {36, 236, 400, 400}},
    };
    // The cases run in sequence on one viewer, each overwriting p.png. Take the wide case: area
    // 800 x 500, a 1600 x 1200 picture is scaled by 800/1600 to 800 x 600, and y = 36 + (500 -
    // 600)/2 = -14. In the tall case 500/1200 gives 250 x 500, and x = 36 + (800 - 250)/2 = 311. A
    // square picture takes the width rule, so 400 x 400 sits at y = 36 + (800 - 400)/2 = 236.
    for (const auto& c : cases) {
        const QString path = picture(QStringLiteral("p.png"), c.picture);
        showAt(c.inner);
        viewer.showPicture(path);
        // The available area is the inner size less 72 each way, which is a 36-pixel margin on
        // every side. For example, 672 x 472 gives 600 x 400.
        EXPECT_EQ(viewer.availableArea(), c.inner - QSize(72, 72)) << c.what;
        EXPECT_EQ(viewer.m_pictureLabel->geometry(), c.shown) << c.what;
        EXPECT_TRUE(viewer.m_pictureLabel->isVisible()) << c.what;
        // The caption is "WxH path", using the picture's natural size rather than its shown size.
        EXPECT_EQ(
            viewer.windowTitle(),
            QStringLiteral("%1x%2 %3").arg(c.picture.width()).arg(c.picture.height()).arg(path))
            << c.what;
    }

    // Resizing fits again; below 200 pixels of height nothing moves.
    viewer.resize(672, 472);
    QCoreApplication::processEvents();
    // The last picture shown is the 1000 x 1000 square. In a 600 x 400 area its width is fitted to
    // 600 x 600, so y = 36 + (400 - 600)/2 = -64.
    EXPECT_EQ(viewer.m_pictureLabel->geometry(), QRect(36, -64, 600, 600));
    viewer.resize(672, 199);
    QCoreApplication::processEvents();
    // At a height of 199 the area still reports 600 x 400 and the label keeps its place, so no
    // refit happened.
    EXPECT_EQ(viewer.availableArea(), QSize(600, 400));
    EXPECT_EQ(viewer.m_pictureLabel->geometry(), QRect(36, -64, 600, 600));
}

TEST_F(ViewerTest, MissingFilesChangeNothingAndUnreadableOnesSayWhy)
{
    const QString good = picture(QStringLiteral("good.png"), {120, 80});
    showAt({400, 300});
    viewer.showPicture(good);
    const QString caption = viewer.windowTitle();

    // gone.png is never written. A missing file leaves the shown picture, caption and message
    // exactly as they were.
    viewer.showPicture(dir.filePath(QStringLiteral("gone.png")));
    EXPECT_EQ(viewer.shownPath(), good);
    EXPECT_EQ(viewer.windowTitle(), caption);
    EXPECT_TRUE(viewer.m_pictureLabel->isVisible());
    EXPECT_TRUE(viewer.message().isEmpty());

    // A JPEG cut off after its first segment, before any picture data.
    QByteArray jpeg;
    {
        // The buffer is scoped so it is closed before jpeg is read. Only the first 20 bytes of the
        // encoded JPEG are used below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(halves({64, 48}).save(&buffer, "JPEG"));
    }
    // A progressive JPEG's header claiming 60000 x 60000 pixels: decoding it,
    // however small, would hold about 10 GB of coefficients.
    QByteArray tooLarge("\xff\xd8\xff\xc2\0\x11\x08\xea\x60\xea\x60\x03", 12);
    // The bytes are built with the (pointer, size) constructor so the embedded zero bytes are
    // kept. A plain C-string constructor would stop at the first one.
    tooLarge += QByteArray("\x01\x22\0\x02\x11\x01\x03\x11\x01", 9);
    tooLarge += QByteArray("\xff\xda\0\x0c\x03\x01\0\x02\x11\x03\x11\0\x3f\0\xff\xd9", 16);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } unreadable[] = {
        {"bad.jpg", "not a picture at all"}, {"broken.jpg", jpeg.left(20)}, {"huge.jpg", tooLarge}};
    for (const auto& c : unreadable) {
        // Each round starts from a shown picture, so the checks prove a failed load clears the
        // path and hides the label, rather than finding them already empty.
        viewer.showPicture(good);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(path, c.bytes));
        viewer.showPicture(path);
        EXPECT_TRUE(viewer.shownPath().isEmpty()) << c.name;
        EXPECT_FALSE(viewer.m_pictureLabel->isVisible()) << c.name;
        // Not an empty black window: it names the file and says why.
        EXPECT_EQ(viewer.message(), "Impossibile mostrare l'immagine\n" + path +
                                        "\nnon è un'immagine leggibile, oppure è danneggiata")
            << c.name;
        const QImage shot = viewer.grab().toImage();
        // (4, 4) lies near the top-left corner, away from the message text, so it shows the
        // background.
        EXPECT_EQ(shot.pixelColor(4, 4), QColor(Qt::black)) << c.name;
        bool lit = false; // the text shows on the black
        // This scans for any pixel brighter than mid-grey. That can only come from the drawn
        // message, since the background is black.
        for (int y = 0; y < shot.height() && !lit; ++y)
            for (int x = 0; x < shot.width() && !lit; ++x)
                lit = qGray(shot.pixel(x, y)) > 128;
        EXPECT_TRUE(lit) << c.name;
        EXPECT_TRUE(viewer.fullPicture().isNull()) << c.name;
        // A null override cursor means nothing is left set on the application once the load has
        // failed.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr)
            << c.name; // the hourglass is gone again
    }
    viewer.showPicture(good);
    EXPECT_TRUE(viewer.message().isEmpty());
    EXPECT_TRUE(viewer.m_pictureLabel->isVisible());
}

TEST_F(ViewerTest, APressSavesTheFullPictureAndADoubleClickOpensIt)
{
    // Larger than the screen: shown from a reduced decode, saved at full size.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Twice the larger screen dimension makes the width exceed the screen in either orientation.
    // The next ASSERT_LT confirms the label shows a smaller decode than the file's natural size.
    const QSize big = QSize(std::max(screen.width(), screen.height()) * 2, 500);
    const QString path = picture(QStringLiteral("big.png"), big);
    showAt({872, 572});
    viewer.showPicture(path);
    ASSERT_EQ(viewer.naturalSize(), big);
    ASSERT_LT(viewer.m_pictureLabel->pixmap().width(), big.width());

    // A right-button press saves as a left one does. The saved image has the full natural size,
    // and its colours at both ends confirm it is not mirrored.
    press(Qt::RightButton); // any button
    ASSERT_EQ(favourites.size(), 1);
    EXPECT_EQ(favourites[0].size(), big);
    EXPECT_TRUE(near(favourites[0].pixel(10, 250), Qt::red));
    EXPECT_TRUE(near(favourites[0].pixel(big.width() - 10, 250), Qt::blue));

    // A double click saves on its first press, then opens the file.
    press();
    // The press() just before this supplies the double click's first press, which saves. The
    // double-click event itself only opens the file through the dialogs, so the count goes from 1
    // to 2, not 3.
    QTest::mouseDClick(viewer.m_pictureLabel, Qt::LeftButton, {},
                       viewer.m_pictureLabel->rect().center());
    EXPECT_EQ(favourites.size(), 2);
    EXPECT_EQ(dialogs.opened(), QStringList{path});

    // The file replaced after it was shown: the shown picture is saved, not the new file.
    ASSERT_TRUE(halves({200, 100}).save(path, "png"));
    press();
    ASSERT_EQ(favourites.size(), 3);
    EXPECT_EQ(favourites[2].size(), viewer.m_pictureLabel->pixmap().size());
}

TEST_F(ViewerTest, PicturesAreShownUpright)
{
    QImageWriter writer(dir.filePath(QStringLiteral("turned.jpg")), "jpeg");
    // Without orientation tagging the written file would not be rotated, and every expectation
    // below would fail for the wrong reason.
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        GTEST_SKIP() << "this JPEG writer cannot tag the orientation";
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    // A 3000 x 200 picture tagged Rotate90 reads back as 200 x 3000. Fitted by height into the 800
    // x 500 area, it becomes 200 × 500/3000 ≈ 33 by 500.
    ASSERT_TRUE(writer.write(halves({3000, 200})));
    showAt({872, 572});
    viewer.showPicture(writer.fileName());
    EXPECT_EQ(viewer.naturalSize(), QSize(200, 3000));
    EXPECT_TRUE(viewer.windowTitle().startsWith(QStringLiteral("200x3000 ")));
    EXPECT_EQ(viewer.m_pictureLabel->geometry().size(), QSize(33, 500));
    press();
    ASSERT_EQ(favourites.size(), 1);
    EXPECT_EQ(favourites[0].size(), QSize(200, 3000));
    // Turned a quarter clockwise, the red left half ends up along the top, so (100, 10) is red.
    EXPECT_TRUE(near(favourites[0].pixel(100, 10), Qt::red)); // the left half is now on top
}

TEST_F(ViewerTest, NothingToPressOrOpenWithoutAPicture)
{
    showAt({400, 300});
    // The press goes to the viewer itself, because the picture label is hidden while nothing is
    // shown.
    QTest::mousePress(&viewer, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseDClick(&viewer, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(favourites.isEmpty());
    EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST(ShowViewer, OneViewerPerOwnerClosedByEscAndReopenedAsNew)
{
    TempFolder dir;
    const QString a = dir.filePath(QStringLiteral("a.png"));
    const QString b = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(halves({64, 32}).save(a));
    ASSERT_TRUE(halves({32, 64}).save(b));
    QWidget owner;
    RecordingDialogs dialogs;
    int saves = 0;

    // The viewer is tied to its owner. A second call for the same owner returns the same object,
    // shows the new path, keeps the current size, and takes the latest saver.
    PictureViewer* first = showPictureViewer(
        &owner, a, [&](const QImage&) { ++saves; }, &dialogs);
    ASSERT_TRUE(first->isVisible());
    EXPECT_EQ(first->shownPath(), a);
    first->resize(500, 400);
    // This call passes no dialogs, yet the double click at the end still reaches the recording
    // dialogs given on the first call.
    PictureViewer* again = showPictureViewer(&owner, b, [&](const QImage&) { saves += 10; });
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->shownPath(), b);
    EXPECT_EQ(first->size(), QSize(500, 400)); // an open viewer keeps its place
    QTest::mousePress(first->m_pictureLabel, Qt::LeftButton);
    EXPECT_EQ(saves, 10); // the latest caller's saver

    // Esc hides the viewer and clears its path and caption back to the plain title. The object
    // stays alive, so the next call reuses it.
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(first->shownPath().isEmpty());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Vek Image Viewer"));

    PictureViewer* reopened = showPictureViewer(&owner, a, {});
    EXPECT_EQ(reopened, first);
    // A viewer reopened after closing starts again at the default size in twips, not at the 500 x
    // 400 it had before.
    EXPECT_EQ(reopened->size(),
              QSize(twips::toPixelsX(reopened, 5484), twips::toPixelsY(reopened, 3552)));
    EXPECT_TRUE(reopened->windowTitle().startsWith(QStringLiteral("64x32 ")));

    // The viewer opens pictures through the dialogs it was made with.
    QTest::mouseDClick(reopened->m_pictureLabel, Qt::LeftButton);
    EXPECT_EQ(dialogs.opened(), QStringList{a});
}
