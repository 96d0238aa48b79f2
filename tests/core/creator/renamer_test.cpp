// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/renamer.h"

#include "support/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// Every entry of the folder, hidden ones included, with its content (folders
// show as "<dir>"): the whole state a rename may change.
QMap<QString, QByteArray> folderState(const QString& folder)
{
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        state.insert(info.fileName(),
                     info.isDir() ? QByteArray("<dir>") : readFile(info.filePath()));
    }
    return state;
}

// Files whose content is their own name, so that after a rename the content
// tells where each one came from.
void makeFiles(const TempFolder& dir, const QStringList& names)
{
    for (const QString& name : names)
        ASSERT_TRUE(writeFile(dir.filePath(name), name.toUtf8())) << qPrintable(name);
}

} // namespace

TEST(RenamedName, PrefixNumberAndLastFourCharacters)
{
    struct Case
    {
        const char* prefix;
        int index;
        QString oldName;
        QString expected;
    };
    const QList<Case> cases = {
        {"vek_", 0, QStringLiteral("a.jpg"), QStringLiteral("vek_0000.jpg")},
        {"vek_", 1, QStringLiteral("photo.jpeg"), QStringLiteral("vek_0001jpeg")}, // no dot left
        {"vek_", 2, QStringLiteral("README"), QStringLiteral("vek_0002ADME")},     // no extension
        {"vek_", 3, QStringLiteral("ab"), QStringLiteral("vek_0003ab")}, // shorter than four
        {"", 9999, QStringLiteral("x.gif"), QStringLiteral("9999.gif")},
        {"p", 10000, QStringLiteral("x.gif"), QStringLiteral("p10000.gif")}, // grows past 9999
        {"", 0, QStringLiteral("foto.jpé"), QStringLiteral("0000.jpé")},
        // Four characters, not four UTF-16 units: the emoji stays whole.
        {"", 5, QStringLiteral("a\U0001F600bcd"), QStringLiteral("0005\U0001F600bcd")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renamedName(QString::fromUtf8(c.prefix), c.index, c.oldName), c.expected)
            << qPrintable(c.oldName);
    }
}

TEST(Renamer, RenamesInListOrderKeepingEachFilesContent)
{
    TempFolder dir;
    makeFiles(dir, {"a.jpg", "b.jpg", "c.jpeg"});
    const RenamePlan plan =
        planRename(dir.path(), {"a.jpg", "b.jpg", "c.jpeg"}, QStringLiteral("vek_"));
    ASSERT_TRUE(plan.error.isEmpty()) << qPrintable(plan.error);
    EXPECT_EQ(plan.folder, dir.path() + u'/');

    const RenameResult result = applyRename(plan);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(result.renamed, 3);
    const QMap<QString, QByteArray> expected = {
        {"vek_0000.jpg", "a.jpg"}, {"vek_0001.jpg", "b.jpg"}, {"vek_0002jpeg", "c.jpeg"}};
    EXPECT_EQ(folderState(dir.path()), expected); // no temporary name left behind
}

// New names already held by files of the list are freed before they are
// taken: a chain, a swap and a rotation all come out right.
TEST(Renamer, NamesHeldByListedFilesAreNoObstacle)
{
    struct Case
    {
        const char* what;
        QStringList names; // in list order
        QMap<QString, QByteArray> expected;
    };
    const QList<Case> cases = {
        {"chain",
         {"a.jpg", "vek_0000.jpg"},
         {{"vek_0000.jpg", "a.jpg"}, {"vek_0001.jpg", "vek_0000.jpg"}}},
        {"one stays",
         {"a.jpg", "vek_0001.jpg"},
         {{"vek_0000.jpg", "a.jpg"}, {"vek_0001.jpg", "vek_0001.jpg"}}},
        {"swap",
         {"vek_0001.jpg", "vek_0000.jpg"},
         {{"vek_0000.jpg", "vek_0001.jpg"}, {"vek_0001.jpg", "vek_0000.jpg"}}},
        {"rotation",
         {"vek_0002.jpg", "vek_0000.jpg", "vek_0001.jpg"},
         {{"vek_0000.jpg", "vek_0002.jpg"},
          {"vek_0001.jpg", "vek_0000.jpg"},
          {"vek_0002.jpg", "vek_0001.jpg"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        makeFiles(dir, c.names);
        const RenamePlan plan = planRename(dir.path(), c.names, QStringLiteral("vek_"));
        ASSERT_TRUE(plan.error.isEmpty()) << qPrintable(plan.error);
        const RenameResult result = applyRename(plan);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        EXPECT_EQ(folderState(dir.path()), c.expected);
    }
}

TEST(Renamer, RunningTwiceTouchesNothing)
{
    TempFolder dir;
    makeFiles(dir, {"b.jpg", "a.jpg"});
    ASSERT_TRUE(applyRename(planRename(dir.path(), {"a.jpg", "b.jpg"}, QStringLiteral("vek_"))).ok);
    const QMap<QString, QByteArray> once = folderState(dir.path());
    const QDateTime changed =
        QFileInfo(dir.filePath(QStringLiteral("vek_0000.jpg"))).metadataChangeTime();

    ::usleep(20000); // a second rename would show in the change time
    const RenameResult again = applyRename(
        planRename(dir.path(), {"vek_0000.jpg", "vek_0001.jpg"}, QStringLiteral("vek_")));
    EXPECT_TRUE(again.ok) << qPrintable(again.error);
    EXPECT_EQ(again.renamed, 0);
    EXPECT_EQ(folderState(dir.path()), once);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("vek_0000.jpg"))).metadataChangeTime(),
              changed);
}

// Anything outside the list that bears a new name stops the work before a
// single file moves, and the message says which name is in the way.
TEST(Renamer, NameTakenOutsideTheListStopsBeforeAnything)
{
    struct Case
    {
        const char* what;
        QString prefix;
        QString blocker;
        std::function<bool(const QString& path)> make;
    };
    const auto file = [](const QString& path) { return writeFile(path, "outsider"); };
    const QList<Case> cases = {
        {"unlisted file", QStringLiteral("vek_"), QStringLiteral("vek_0001.jpg"), file},
        {"hidden file", QStringLiteral(".v"), QStringLiteral(".v0000.jpg"), file},
        {"folder", QStringLiteral("vek_"), QStringLiteral("vek_0000.jpg"),
         [](const QString& path) { return QDir().mkdir(path); }},
        {"dangling link", QStringLiteral("vek_"), QStringLiteral("vek_0001.jpg"),
         [](const QString& path) { return QFile::link(QStringLiteral("/nonexistent/x"), path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        makeFiles(dir, {"a.jpg", "b.jpg"});
        ASSERT_TRUE(c.make(dir.filePath(c.blocker)));
        const QMap<QString, QByteArray> before = folderState(dir.path());

        const RenamePlan plan = planRename(dir.path(), {"a.jpg", "b.jpg"}, c.prefix);
        EXPECT_TRUE(plan.error.contains(u'"' + c.blocker + u'"')) << qPrintable(plan.error);
        const RenameResult result = applyRename(plan);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, plan.error);
        EXPECT_EQ(folderState(dir.path()), before);
    }
}

// Names that cannot be made, or that two files would share, stop the plan.
TEST(Renamer, UnusableNewNamesStopBeforeAnything)
{
    struct Case
    {
        const char* what;
        QString prefix;
        QStringList names;
        QString inError;
    };
    // Index 1000 of "0x" and index 10000 of "x" both give "10000x".
    QStringList crowded;
    for (int i = 0; i < 10001; ++i)
        crowded.append(QStringLiteral("f%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    crowded[1000] = QStringLiteral("0x");
    crowded[10000] = QStringLiteral("x");

    const QList<Case> cases = {
        {"slash in prefix", QStringLiteral("a/b"), {"a.jpg"}, QStringLiteral("\"a/b\"")},
        {"null in prefix", QStringLiteral("a") + QChar(0), {"a.jpg"}, QStringLiteral("null")},
        // 124 two-byte letters: 132 characters but 256 bytes with number and tail.
        {"name too long in bytes",
         QString(124, QChar(0xE9)),
         {"a.jpg"},
         QStringLiteral("256 bytes")},
        {"same new name twice", QString(), crowded,
         QStringLiteral("\"0x\" and \"x\" would both be named \"10000x\"")},
        {"listed file missing",
         QStringLiteral("vek_"),
         {"a.jpg", "gone.jpg"},
         QStringLiteral("\"gone.jpg\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        for (const QString& name : c.names) {
            if (name != QLatin1String("gone.jpg")) {
                ASSERT_TRUE(writeFile(dir.filePath(name), name.toUtf8()));
            }
        }
        const QMap<QString, QByteArray> before = folderState(dir.path());

        const RenamePlan plan = planRename(dir.path(), c.names, c.prefix);
        EXPECT_TRUE(plan.error.contains(c.inError)) << qPrintable(plan.error);
        EXPECT_FALSE(applyRename(plan).ok);
        EXPECT_EQ(folderState(dir.path()), before);
    }
}

// Something changes between plan and rename: what was moved goes back, and
// the message says what failed.
TEST(Renamer, FailureMidwayPutsEverythingBack)
{
    struct Case
    {
        const char* what;
        std::function<void(const TempFolder&)> interfere;
        QString inError;
    };
    const QList<Case> cases = {
        {"listed file vanished",
         [](const TempFolder& dir) { QFile::remove(dir.filePath(QStringLiteral("c.jpg"))); },
         QStringLiteral("\"c.jpg\"")},
        {"new name taken since",
         [](const TempFolder& dir) {
             writeFile(dir.filePath(QStringLiteral("vek_0002.jpg")), "newcomer");
         },
         QStringLiteral("\"vek_0002.jpg\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        // vek_0000.jpg is listed and its name is another file's new name: the
        // rollback must free it before giving it back.
        const QStringList names = {"a.jpg", "vek_0000.jpg", "c.jpg", "d.jpg"};
        makeFiles(dir, names);
        const RenamePlan plan = planRename(dir.path(), names, QStringLiteral("vek_"));
        ASSERT_TRUE(plan.error.isEmpty()) << qPrintable(plan.error);
        c.interfere(dir);
        const QMap<QString, QByteArray> before = folderState(dir.path());

        const RenameResult result = applyRename(plan);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.renamed, 0);
        EXPECT_TRUE(result.error.contains(c.inError)) << qPrintable(result.error);
        EXPECT_TRUE(result.error.contains(QStringLiteral("old name again")))
            << qPrintable(result.error);
        EXPECT_EQ(folderState(dir.path()), before); // contents included, no temporary left
    }
}
