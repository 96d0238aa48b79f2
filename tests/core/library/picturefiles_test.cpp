// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/picturefiles.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QPromise>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Failure messages show paths as text rather than as arrays of characters.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Writes each relative path under root with the same bytes, one non-empty byte by default.
// ASSERT_TRUE inside a void helper returns only from this helper, so a caller goes on after a
// failed write. The failing name is streamed into the message.
void makeFiles(const QString& root, const QStringList& relativePaths, const QByteArray& bytes = "x")
{
    for (const QString& rel : relativePaths)
        ASSERT_TRUE(writeFile(root + '/' + rel, bytes)) << qPrintable(rel);
}

// The target need not exist: dangling links and links to folders are made the same way. Both names
// go through QFile::encodeName so that non-ASCII names reach symlink in the local 8-bit encoding.
void makeLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0)
        << qPrintable(link);
}

// The walk's paths relative to root, for readable expectations.
QStringList relative(const QStringList& paths, const QString& root)
{
    // A path outside root keeps its full text behind a leading "?", so a stray result fails the
    // comparison visibly instead of being cut. The check includes the slash. With root "/t/A",
    // "/t/A/B/b.gif" becomes "B/b.gif", but "/t/Ab/x.jpg" becomes "?/t/Ab/x.jpg".
    QStringList out;
    for (const QString& p : paths)
        out.append(p.startsWith(root + '/') ? p.mid(root.size() + 1) : QStringLiteral("?") + p);
    return out;
}

// Counts the entries of /proc/self/fd, one per descriptor this process holds. It is used to size a
// tight descriptor limit and to check that walks leave no descriptor open.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// Root reads every folder whatever its mode (as on CI), so there the walk runs
// in a child that has given up root.
QStringList runUnprivileged(const std::function<QStringList()>& walk)
{
    // A process that is not root already meets the permission checks, so the walk runs right here.
    if (::geteuid() != 0)
        return walk();
    // The pipe carries the child's result back to the parent as one text.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {QStringLiteral("pipe failed")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Order matters here. Once setuid gives up root, setgroups and setgid would no longer be
        // permitted, so groups and gid are dropped first. Exit code 2 marks a failed drop.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // The whole list goes back as one UTF-8 text with the entries joined by newlines.
        const QByteArray out = walk().join(u'\n').toUtf8();
        qsizetype done = 0;
        // A write may take fewer bytes than asked, so the loop resumes at done until all bytes are
        // out. A failed or zero-byte write ends the child with code 3. _exit skips the parent's
        // copied atexit handlers and buffers.
        while (done < out.size()) {
            const ssize_t n =
                ::write(pipeFds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                ::_exit(3);
            done += n;
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent closed its own write end first. Otherwise this read loop would never see end of
    // file after the child exits.
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any exit other than a clean 0 becomes the single entry "child failed", which matches no
    // expected list. That covers a failed drop (2), a short write (3) and a killed child.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("child failed")};
    // An empty text must give an empty list, because splitting it would give one empty entry.
    return out.isEmpty() ? QStringList() : QString::fromUtf8(out).split(u'\n');
}

// A chain root/d/d/.../d with a picture at the bottom, made and removed through
// descriptors: its paths are far longer than PATH_MAX, which neither QDir nor
// QTemporaryDir can handle.
class DeepChain
{
public:
    // Each level is made with mkdirat and opened relative to the previous level's descriptor. No
    // call ever names more than "d", and only one level's descriptor is open at a time. The loop
    // stops early if a level cannot be opened.
    DeepChain(const QString& root, int depth) : m_root(QFile::encodeName(root))
    {
        ::mkdir(m_root.constData(), 0755);
        // The result of mkdir is not checked, so an existing root is reused.
        int fd = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            ::mkdirat(fd, "d", 0755);
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        // A negative fd means the chain stopped short. m_ok then stays false, and so does it if
        // the picture's single byte could not be written.
        if (fd >= 0) {
            const int file = ::openat(fd, "p.jpg", O_CREAT | O_WRONLY, 0644);
            m_ok = file >= 0 && ::write(file, "x", 1) == 1;
            ::close(file);
            ::close(fd);
        }
    }
    // Each round moves root/d/d up to root/n, removes d/p.jpg if it is there, removes the now
    // empty d, and renames n back to d. For depth 3, root/d/d/d/p.jpg becomes root/d/d/p.jpg, then
    // root/d/p.jpg. In the last round there is no d/d, so "more" is false and nothing is renamed.
    // The root itself is left in place.
    ~DeepChain()
    {
        // Lifts the grandchild up before removing each level, so every call
        // uses a short path.
        const int root = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY);
        // The loop goes on while root/d exists. AT_SYMLINK_NOFOLLOW keeps a link named d from
        // counting.
        while (::faccessat(root, "d", F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
            const bool more = ::renameat(root, "d/d", root, "n") == 0;
            ::unlinkat(root, "d/p.jpg", 0);
            // If d cannot be removed, the loop ends rather than spinning forever.
            if (::unlinkat(root, "d", AT_REMOVEDIR) != 0)
                break;
            if (more)
                ::renameat(root, "n", root, "d");
        }
        ::close(root);
    }
    bool ok() const { return m_ok; }

private:
    // The encoded root is kept so the destructor can reopen it.
    QByteArray m_root;
    bool m_ok = false;
};

// The test expects a folder's subfolder trees, each in full, before the folder's own files. Within
// each group names compare case-folded, so "Alpha" < "alpha_2" < "beta" and "a.GIF" < "b.jpg" <
// "C.bmp".
TEST(DirWalk, SubfolderTreesComeFirstThenOwnFilesInCaseFoldedOrder)
{
    TempFolder tmp;
    const QString root = tmp.path() + "/A";
    makeFiles(root, {"a.jpg", "B/b.gif", "B/c.bmp"});
    EXPECT_EQ(relative(listPictureFiles(root), root), QStringList({"B/b.gif", "B/c.bmp", "a.jpg"}));

    const QString big = tmp.path() + "/big";
    // "SAME.jpg" and "same.jpg" fold to the same name and are expected upper-case first.
    // "Über.jpg" comes after "zebra.jpg". Alpha/empty holds no picture, so it adds nothing.
    makeFiles(big, {"b.jpg", "a.GIF", "C.bmp", "same.jpg", "SAME.jpg", "zebra.jpg",
                    QStringLiteral("Über.jpg"), "beta/x.jpg", "Alpha/z.gif", "Alpha/Y.jpg",
                    "Alpha/inner/q.bmp", "alpha_2/m.jpg", "Alpha/empty/readme.txt"});
    EXPECT_EQ(relative(listPictureFiles(big), big),
              QStringList({"Alpha/inner/q.bmp", "Alpha/Y.jpg", "Alpha/z.gif", "alpha_2/m.jpg",
                           "beta/x.jpg", "a.GIF", "b.jpg", "C.bmp", "SAME.jpg", "same.jpg",
                           "zebra.jpg", QStringLiteral("Über.jpg")}));
}

TEST(DirWalk, TakesExactPictureExtensionsOnlyFromVisibleEntries)
{
    struct Case
    {
        const char* name;
        bool taken;
    };
    // isPictureName takes only names ending in ".jpg", ".gif" or ".bmp" in any case. A bare "jpg",
    // a trailing space, ".jpeg" or a longer suffix is refused.
    const Case cases[] = {
        {"PHOTO.JPG", true}, {"a.Gif", true},      {"b.BMP", true}, {"c.jpg", true},
        {"x.jpeg", false},   {"x.jpg.old", false}, {"jpg", false},  {"xjpg", false},
        {"x.jpg ", false},   {"x.png", false},     {"x.gi", false}, {"x.jpgx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPictureName(QString::fromLatin1(c.name)), c.taken) << c.name;

    TempFolder tmp;
    const QString root = tmp.path();
    QStringList names;
    for (const Case& c : cases)
        names.append(QString::fromLatin1(c.name));
    makeFiles(root, names);
    // A name starting with a dot is skipped, file or folder, at any depth. A folder named
    // folder.jpg is walked as a folder, not taken as a picture.
    makeFiles(root,
              {".hidden.jpg", ".cache/in.jpg", "sub/.deeper/in.gif", "folder.jpg/inside.bmp"});
    makeLink(root + "/c.jpg", root + "/link.jpg");           // link to a file: taken
    makeLink(root + "/missing.jpg", root + "/dangling.jpg"); // dangling: not taken
    makeLink(root + "/sub", root + "/sublink.gif");          // link to a folder: walked
    // A FIFO with a picture name is not a regular file and is expected to be left out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe.jpg").constData(), 0644), 0);

    // sublink.gif leads to sub, whose only picture sits in the hidden .deeper, so it adds nothing.
    // folder.jpg's tree comes first as a subfolder. The rest are this folder's own files, link.jpg
    // included, in case-folded order.
    EXPECT_EQ(
        relative(listPictureFiles(root), root),
        QStringList({"folder.jpg/inside.bmp", "a.Gif", "b.BMP", "c.jpg", "link.jpg", "PHOTO.JPG"}));
}

TEST(DirWalk, ExactlyOneSlashBetweenFolderAndName)
{
    TempFolder tmp;
    makeFiles(tmp.path(), {"a.jpg", "s/b.jpg"});
    // One or three trailing slashes must never give "//" inside a result.
    for (const QString& given : QStringList{tmp.path(), tmp.path() + '/', tmp.path() + "///"}) {
        EXPECT_EQ(listPictureFiles(given),
                  QStringList({tmp.path() + "/s/b.jpg", tmp.path() + "/a.jpg"}))
            << qPrintable(given);
    }
    // A missing folder, an empty path and a regular file each give an empty list rather than an
    // error.
    EXPECT_EQ(listPictureFiles(tmp.path() + "/nothing-here"), QStringList());
    EXPECT_EQ(listPictureFiles(QString()), QStringList());
    EXPECT_EQ(listPictureFiles(tmp.path() + "/a.jpg"), QStringList()); // a file, not a folder
}

TEST(DirWalk, FollowsFolderLinksButEntersEachFolderOnce)
{
    TempFolder tmp;
    const QString root = tmp.path() + "/root";
    makeFiles(root, {"top.jpg", "sub/in.jpg", "z_real/pic.jpg"});
    makeFiles(tmp.path(), {"outside/far.gif"});
    // sub/up and sub/again lead to folders already entered. a_link sorts before z_real, so pic.jpg
    // is listed once, under a_link. out leads outside the tree and is still walked.
    makeLink(root, root + "/sub/up");                 // loop back to the walked folder
    makeLink(root + "/sub", root + "/sub/again");     // a folder's link to itself
    makeLink(root + "/z_real", root + "/a_link");     // sibling, reached twice
    makeLink(tmp.path() + "/outside", root + "/out"); // outside the tree: followed

    // A folder reached twice is walked the first time only, under the name
    // met first in walk order.
    EXPECT_EQ(relative(listPictureFiles(root), root),
              QStringList({"a_link/pic.jpg", "out/far.gif", "sub/in.jpg", "top.jpg"}));
    // The count given no extension comes to 3 here: top.jpg, sub/in.jpg and pic.jpg once, though
    // two names reach it. far.gif is not among them.
    EXPECT_EQ(countMatchingFiles(root), 3);
}

TEST(DirWalk, UnreadableFolderEndsOnlyItsOwnBranch)
{
    TempFolder tmp;
    const QString root = tmp.path();
    makeFiles(root, {"a_ok/1.jpg", "b_locked/2.jpg", "b_locked/sub/3.jpg", "c_ok/4.jpg", "5.jpg",
                     "c_ok/d_locked/6.jpg", "c_ok/e/7.jpg"});
    // The root is made searchable by others, so the unprivileged child can reach the folders below
    // it.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    // Mode 0 locks one folder at the top and one nested under a readable folder.
    for (const char* locked : {"/b_locked", "/c_ok/d_locked"})
        ASSERT_EQ(::chmod(QFile::encodeName(root + locked).constData(), 0), 0);

    const QByteArray rootBytes = QFile::encodeName(root);
    // The lambda captures by reference. That works in the child because fork copies this process's
    // memory.
    const QStringList walked = runUnprivileged([&] {
        // A temporary folder under a private TMPDIR is out of reach of the
        // unprivileged child altogether.
        if (::access(rootBytes.constData(), R_OK | X_OK) != 0)
            return QStringList{QStringLiteral("unreachable")};
        return listPictureFiles(root);
    });
    const QStringList counted =
        runUnprivileged([&] { return QStringList{QString::number(countMatchingFiles(root))}; });

    // The modes are restored before the skip or the checks, so the temporary folder and its
    // contents can still be removed afterwards.
    for (const char* locked : {"/b_locked", "/c_ok/d_locked"})
        ::chmod(QFile::encodeName(root + locked).constData(), 0755);
    if (walked == QStringList{QStringLiteral("unreachable")})
        GTEST_SKIP() << "the temporary folder is not reachable without root";
    // b_locked with its subfolder and d_locked are missing. Everything beside and after them is
    // still listed.
    EXPECT_EQ(relative(walked, root),
              QStringList({"a_ok/1.jpg", "c_ok/e/7.jpg", "c_ok/4.jpg", "5.jpg"}));
    EXPECT_EQ(counted, QStringList({"4"}));
}

TEST(DirWalk, ACancelledWorkStopsTheWalkAtTheNextFolder)
{
    TempFolder tmp;
    makeFiles(tmp.path(), {"a.jpg", "s/b.jpg"});
    // A started promise stands for running work. Both walks check its future and stop once it is
    // cancelled.
    QPromise<void> running;
    running.start();
    const QFuture<void> work = running.future();
    EXPECT_EQ(listPictureFiles(tmp.path(), work).size(), 2);
    EXPECT_EQ(countMatchingFiles(tmp.path(), QStringLiteral("jpg"), work), 2);
    // The future shares state with `work`, so cancelling it here makes `work` read as cancelled
    // too.
    running.future().cancel();
    // Cancelled before the walk starts: the results are empty, not partial.
    EXPECT_EQ(listPictureFiles(tmp.path(), work), QStringList());
    EXPECT_EQ(countMatchingFiles(tmp.path(), QStringLiteral("jpg"), work), 0);
}

// Each folder is told once as the walk enters it, in the walk's order: a
// folder reached again through a link is not entered, so not told.
TEST(DirWalk, TellsEachFolderItEnters)
{
    TempFolder tmp;
    const QString root = tmp.path() + "/root";
    makeFiles(root, {"a.jpg", "B/b.jpg", "B/C/c.jpg", "d/e.jpg"});
    // toB is met in d after B was already entered, so it is neither walked nor told.
    makeLink(root + "/B", root + "/d/toB");
    QStringList told;
    const QStringList walked =
        listPictureFiles(root, [&](const QString& folder) { told.append(folder); });
    EXPECT_EQ(walked, listPictureFiles(root));
    // A folder is told as it is entered, before its subfolders, so parents come before their
    // children.
    EXPECT_EQ(told, QStringList({root, root + "/B", root + "/B/C", root + "/d"}));

    told.clear();
    EXPECT_EQ(countMatchingFiles(root, QStringLiteral("jpg"),
                                 [&](const QString& folder) { told.append(folder); }),
              4);
    // The count's telling order is not pinned down, so the list is sorted before the comparison.
    told.sort();
    EXPECT_EQ(told, QStringList({root, root + "/B", root + "/B/C", root + "/d"}));
}

TEST(DirWalk, DeepTreesNeitherOverflowNorRunOutOfDescriptors)
{
    TempFolder tmp;
    const int fdsBefore = openDescriptors();

    // 10,000 levels: far past any recursion and past PATH_MAX.
    constexpr int depth = 10000;
    const QString chainRoot = tmp.path() + "/deep";
    {
        // The chain lives in a block, so its destructor removes all 10,000 levels before the wide
        // tree is built.
        DeepChain chain(chainRoot, depth);
        ASSERT_TRUE(chain.ok());
        const QStringList walked = listPictureFiles(chainRoot);
        ASSERT_EQ(walked.size(), 1);
        // The expected path holds 10,000 copies of "/d", well over 20,000 characters.
        EXPECT_EQ(walked.front(), chainRoot + QString("/d").repeated(depth) + "/p.jpg");
        EXPECT_EQ(countMatchingFiles(chainRoot), 1);
    }

    // 300 levels where every level keeps a second folder for later: each
    // level's folder is still needed when the walk climbs back, with only a
    // few descriptors to spare.
    constexpr int wideDepth = 300;
    const QString wideRoot = tmp.path() + "/wide";
    QStringList expected;
    QString level = wideRoot;
    QStringList levels;
    // Each level gets b/p.jpg and goes on through a. After the loop, level is wideRoot followed by
    // 300 copies of "/a".
    for (int i = 0; i < wideDepth; ++i) {
        levels.append(level);
        makeFiles(level, {"b/p.jpg"});
        level += "/a";
    }
    makeFiles(level, {"p.jpg"});
    expected.append(level + "/p.jpg");
    // Subfolder a sorts before b, and a's whole tree comes first. So the bottom p.jpg leads, then
    // each level's b/p.jpg from the deepest level up to wideRoot.
    for (auto it = levels.crbegin(); it != levels.crend(); ++it)
        expected.append(*it + "/b/p.jpg");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The limit is the descriptors open now plus 64. A walk holding one descriptor per level would
    // need about 300 and fail.
    tight.rlim_cur = rlim_t(openDescriptors() + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const QStringList walked = listPictureFiles(wideRoot);
    const qint64 counted = countMatchingFiles(wideRoot);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(walked, expected);
    // 300 b/p.jpg files plus the one at the bottom.
    EXPECT_EQ(counted, wideDepth + 1);
    // Neither the walks nor DeepChain may leave a descriptor open.
    EXPECT_EQ(openDescriptors(), fdsBefore);
}

TEST(CountMatchingFiles, CountsNonEmptyFilesWithTheExtensionAnywhereInTheName)
{
    TempFolder tmp;
    const QString root = tmp.path();
    makeFiles(root,
              {"a.jpg", "PHOTO.JPG", "x.jpg.old", "sub/deep/er/c.Jpg", "dir.jpg/in.jpg", "b.gif",
               "x.jpeg", "ajpg", "jpg.txt", ".hidden.jpg", ".hid/in.jpg", "sub/.x/in.jpg"});
    // Two empty picture files, which the count must not include.
    makeFiles(root, {"empty.jpg", "sub/empty2.JPG"}, QByteArray());
    // A link to a non-empty picture counts. A link to an empty one does not, and neither does a
    // dangling one.
    makeLink(root + "/a.jpg", root + "/link.jpg");
    makeLink(root + "/empty.jpg", root + "/linkempty.jpg");
    makeLink(root + "/gone", root + "/dangling.jpg");

    struct Case
    {
        const char* extension;
        qint64 count;
    };
    // jpg: a, PHOTO, x.jpg.old, c.Jpg, dir.jpg/in, link
    const Case cases[] = {{"jpg", 6}, {"JPG", 6}, {"gif", 1}, {"jpeg", 1}, {"png", 0}};
    // The extension matches in any case, so "JPG" gives the same 6 as "jpg". "jpeg" finds only
    // x.jpeg, and "ajpg" and "jpg.txt" never match "jpg".
    for (const Case& c : cases)
        EXPECT_EQ(countMatchingFiles(root, QString::fromLatin1(c.extension)), c.count)
            << c.extension;
    // A missing folder counts as 0 rather than failing.
    EXPECT_EQ(countMatchingFiles(root + "/missing"), 0);
}

} // namespace

TEST(DirWalk, AFolderThatCannotBeReadSaysWhy)
{
    TempFolder tmp;
    const QString root = tmp.path();
    makeFiles(root, {"open/1.jpg", "locked/2.jpg"});
    // The root becomes searchable by others, while "locked" gets mode 0 so that only root can read
    // it.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    const QString locked = root + QStringLiteral("/locked");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const QByteArray rootBytes = QFile::encodeName(root);
    const QStringList told = runUnprivileged([&] {
        if (::access(rootBytes.constData(), R_OK | X_OK) != 0)
            return QStringList{QStringLiteral("unreachable")};
        QStringList out;
        for (const QString& folder : QStringList{root + QStringLiteral("/open"), locked}) {
            // Each Failure is flattened into three strings (code, subject, reason) so it can pass
            // through the pipe.
            const Failure f = folderReadFailure(folder);
            out << QString::number(int(f.code)) << f.subject << f.reason;
        }
        return out;
    });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    if (told == QStringList{QStringLiteral("unreachable")})
        GTEST_SKIP() << "the temporary folder is not reachable without root";
    // A readable folder gives None with an empty subject and reason. The locked one gives
    // FolderUnreadable with its path and the system's text for EACCES.
    EXPECT_EQ(told, (QStringList{QString::number(int(FailureCode::None)), QString(), QString(),
                                 QString::number(int(FailureCode::FolderUnreadable)), locked,
                                 qt_error_string(EACCES)}));

    // Not a folder at all: the same, whoever asks.
    const QString file = root + QStringLiteral("/open/1.jpg");
    // A regular file gives ENOTDIR whatever the privileges, so it is asked here directly.
    EXPECT_EQ(folderReadFailure(file),
              Failure::of(FailureCode::FolderUnreadable, file, qt_error_string(ENOTDIR)));
}
