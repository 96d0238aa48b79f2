// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/favourites.h"

#include "support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage twoColours(int width, int height, QColor left, QColor right)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height, left);
    p.fillRect(width / 2, 0, width - width / 2, height, right);
    return image;
}

bool near(QRgb a, QColor b)
{
    return nearColour(a, b, 24);
}

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

TEST(Favourites, NamedByTheLocalDateAndTime)
{
    const struct
    {
        QString folder;
        QDateTime when;
        QString name;
    } cases[] = {
        {"/home/u/.local/share/parvela/userBEST/", at(2026, 3, 5, 14, 7, 9),
         "/home/u/.local/share/parvela/userBEST/Parvela_Best_20260305140709.jpg"},
        {"/fav", at(2026, 12, 31, 23, 59, 59), "/fav/Parvela_Best_20261231235959.jpg"},
        {"/fav", at(2000, 1, 1, 0, 0, 0), "/fav/Parvela_Best_20000101000000.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(favouriteFileName(c.folder, c.when), c.name) << c.folder.toStdString();
}

TEST(Favourites, SavesThePictureAtItsOwnSizeAndTheLaterSaveOfASecondWins)
{
    TempFolder app;
    const QString folder = app.filePath(QStringLiteral("userBEST"));
    const QDateTime now = at(2026, 3, 5, 14, 7, 9);

    ASSERT_TRUE(saveFavouritePicture(twoColours(37, 23, Qt::red, Qt::blue), folder, now));
    QString error;
    ASSERT_TRUE(saveFavouritePicture(twoColours(64, 48, Qt::green, Qt::white), folder,
                                     now.addMSecs(999), &error))
        << error.toStdString();

    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList{QStringLiteral("Parvela_Best_20260305140709.jpg")});
    QImageReader reader(QDir(folder).filePath(files[0]));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage saved = reader.read();
    ASSERT_EQ(saved.size(), QSize(64, 48));
    EXPECT_TRUE(near(saved.pixel(5, 24), Qt::green));
    EXPECT_TRUE(near(saved.pixel(58, 24), Qt::white));
}

TEST(Favourites, NoPictureYetWritesNothing)
{
    TempFolder app;
    const QString folder = app.filePath(QStringLiteral("userBEST"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(saveFavouritePicture(QImage(), folder, QDateTime::currentDateTime(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(Favourites, AFolderRemovedMeanwhileIsMadeAgain)
{
    TempFolder app;
    const QString folder = app.filePath(QStringLiteral("userBEST"));
    EXPECT_TRUE(
        saveFavouritePicture(twoColours(8, 8, Qt::red, Qt::red), folder, at(2026, 1, 2, 3, 4, 5)));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Parvela_Best_20260102030405.jpg")));

    // A file where the folder should be: no favourite, and a reason.
    const QString blocked = app.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(writeFile(blocked, "x"));
    QString error;
    EXPECT_FALSE(saveFavouritePicture(twoColours(8, 8, Qt::red, Qt::red), blocked,
                                      QDateTime::currentDateTime(), &error));
    EXPECT_FALSE(error.isEmpty());
}
