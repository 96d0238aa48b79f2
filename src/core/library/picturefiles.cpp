// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/picturefiles.h"

#include <QByteArray>
#include <QFile>
#include <QLatin1StringView>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folder descriptors held open along the current branch. A branch deeper than
// this gives up its shallowest descriptors and reopens them from their parent
// when it climbs back, so a tree of any depth and width stays within a small,
// fixed share of the process's descriptors.
constexpr std::size_t kMaxOpenFolders = 48;

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool isPictureBytes(std::string_view name)
{
    const std::size_t n = name.size();
    if (n < 4 || name[n - 4] != '.')
        return false;
    const char a = asciiLower(name[n - 3]), b = asciiLower(name[n - 2]),
               c = asciiLower(name[n - 1]);
    return (a == 'j' && b == 'p' && c == 'g') || (a == 'b' && b == 'm' && c == 'p') ||
           (a == 'g' && b == 'i' && c == 'f');
}

// `needle` is already lower case; only ASCII letters are folded, which is all
// an extension such as ".jpg" needs.
bool containsNoCase(std::string_view name, std::string_view needle)
{
    if (needle.empty())
        return true;
    if (name.size() < needle.size())
        return false;
    const std::size_t last = name.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (asciiLower(name[i]) != needle[0])
            continue;
        std::size_t k = 1;
        while (k < needle.size() && asciiLower(name[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

int compareBytes(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    const int c = std::memcmp(a, b, std::min(na, nb));
    if (c != 0)
        return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

struct FolderId
{
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash
{
    std::size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<std::uint64_t>()(std::uint64_t(id.ino) * 0x9E3779B97F4A7C15ull ^
                                          std::uint64_t(id.dev));
    }
};

// One tree walk. Names of every folder on the current branch live in one
// shared arena and one entry vector, both used as stacks: a folder's names
// are appended when it is read and dropped when it is left, so the walk
// allocates per folder, not per file.
class Walker
{
public:
    enum class Mode
    {
        Collect,
        Count
    };

    // work: null for a walk that cannot be cancelled; entered: null when no
    // one is told of the folders.
    Walker(Mode mode, const QFuture<void>* work, const FolderEntered* entered = nullptr)
        : m_mode(mode), m_work(work), m_entered(entered)
    {
    }
    ~Walker()
    {
        for (Frame& f : m_frames)
            closeFrame(f);
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    void setCountNeedle(std::string needle) { m_needle = std::move(needle); }
    void run(const QByteArray& folder);

    QStringList takePaths() { return std::move(m_paths); }
    qint64 count() const { return m_count; }

private:
    struct Entry
    {
        std::size_t nameOff;
        std::size_t keyOff;
        std::uint32_t nameLen;
        std::uint32_t keyLen;
        bool ascii;
        bool folder;
    };

    struct Frame
    {
        DIR* dir = nullptr; // owns fd when set
        int fd = -1;        // -1 while closed to stay within kMaxOpenFolders
        FolderId id{};
        std::size_t pathLen = 0;   // this folder's path in m_path, without a final "/"
        std::size_t arenaMark = 0; // m_arena size before this folder's names
        std::size_t entryMark = 0; // m_entries size before this folder's entries
        std::size_t nextFolder = 0;
        std::size_t foldersEnd = 0;
        std::size_t filesEnd = 0;
    };

    bool cancelled() const { return m_work && m_work->isCanceled(); }
    bool nameMatches(std::string_view name) const
    {
        return m_mode == Mode::Collect ? isPictureBytes(name) : containsNoCase(name, m_needle);
    }
    std::string_view name(const Entry& e) const { return {m_arena.data() + e.nameOff, e.nameLen}; }

    bool enter(int fd, std::size_t pathLen);
    void readEntries(DIR* dir, int fd);
    void addEntry(std::string_view name, bool folder);
    void sortEntries(std::size_t begin, std::size_t end);
    void emitFiles(const Frame& f);
    int ensureOpen(std::size_t index);
    int reopen(std::size_t index);
    void noteOpened(std::size_t index);
    void closeFrame(Frame& f);
    void leaveTop();

    const Mode m_mode;
    const QFuture<void>* const m_work;
    const FolderEntered* const m_entered;
    std::string m_needle;

    std::string m_rootOpenPath;
    std::string m_path;
    std::string m_arena;
    std::vector<Entry> m_entries;
    std::vector<Frame> m_frames;
    std::unordered_set<FolderId, FolderIdHash> m_enteredIds;
    std::size_t m_openCount = 0;
    std::size_t m_lowestMaybeOpen = 0; // every frame below it is closed

    QStringList m_paths;
    qint64 m_count = 0;
};

void Walker::run(const QByteArray& folder)
{
    if (folder.isEmpty() || cancelled())
        return;
    // Exactly one "/" between a folder and a name: the folder is kept without
    // its trailing slashes ("/" itself becomes empty, and its children "/x").
    m_path.assign(folder.constData(), std::size_t(folder.size()));
    while (!m_path.empty() && m_path.back() == '/')
        m_path.pop_back();
    m_rootOpenPath = m_path.empty() ? std::string("/") : m_path;

    const int rootFd = ::open(m_rootOpenPath.c_str(), kOpenFolderFlags);
    if (rootFd < 0 || !enter(rootFd, m_path.size()))
        return;

    while (!m_frames.empty()) {
        const std::size_t top = m_frames.size() - 1;
        if (m_frames[top].nextFolder == m_frames[top].foldersEnd) {
            leaveTop();
            continue;
        }
        if (cancelled())
            return;
        const Entry e = m_entries[m_frames[top].nextFolder++];
        const int parentFd = ensureOpen(top);
        if (parentFd < 0) {
            // The folder vanished or changed under us: its remaining branches end.
            m_frames[top].nextFolder = m_frames[top].foldersEnd;
            continue;
        }
        const int fd = ::openat(parentFd, m_arena.data() + e.nameOff, kOpenFolderFlags);
        // The parent's descriptor is needed only to open its subfolders.
        if (m_frames[top].nextFolder == m_frames[top].foldersEnd)
            closeFrame(m_frames[top]);
        if (fd < 0)
            continue; // unreadable: only this branch ends
        m_path.resize(m_frames[top].pathLen);
        m_path += '/';
        m_path += name(e);
        enter(fd, m_path.size());
    }
}

// Takes ownership of fd. False when the folder was entered before in this walk
// (a link loop, or a second link to it) or cannot be read.
bool Walker::enter(int fd, std::size_t pathLen)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !m_enteredIds.insert(FolderId{st.st_dev, st.st_ino}).second) {
        ::close(fd);
        return false;
    }
    if (m_entered && *m_entered)
        (*m_entered)(pathLen == 0 ? QStringLiteral("/")
                                  : QFile::decodeName(QByteArray::fromRawData(m_path.data(),
                                                                              qsizetype(pathLen))));
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    Frame f;
    f.dir = dir;
    f.fd = fd;
    f.id = FolderId{st.st_dev, st.st_ino};
    f.pathLen = pathLen;
    f.arenaMark = m_arena.size();
    f.entryMark = m_entries.size();
    readEntries(dir, fd);

    // Subfolders first, then files, each group in name order.
    auto begin = m_entries.begin() + std::ptrdiff_t(f.entryMark);
    auto mid = std::partition(begin, m_entries.end(), [](const Entry& e) { return e.folder; });
    f.nextFolder = f.entryMark;
    f.foldersEnd = std::size_t(mid - m_entries.begin());
    f.filesEnd = m_entries.size();
    if (m_mode == Mode::Collect) {
        sortEntries(f.nextFolder, f.foldersEnd);
        sortEntries(f.foldersEnd, f.filesEnd);
    }

    m_frames.push_back(f);
    ++m_openCount;
    if (f.nextFolder == f.foldersEnd)
        closeFrame(m_frames.back());
    else
        noteOpened(m_frames.size() - 1);
    return true;
}

void Walker::readEntries(DIR* dir, int fd)
{
    // A read error part-way keeps what was read: the branch simply ends there.
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view entryName(d->d_name);
        if (entryName.front() == '.') // hidden, and "." and ".."
            continue;
        bool folder = false;
        bool file = false;
        switch (d->d_type) {
        case DT_DIR:
            folder = true;
            break;
        case DT_REG:
            if (nameMatches(entryName)) {
                if (m_mode == Mode::Collect) {
                    file = true;
                } else {
                    // A file whose size cannot be read still counts.
                    struct stat st;
                    file =
                        ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_size > 0;
                }
            }
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Follows links: a link counts as what it points to; a dangling
            // one is nothing.
            struct stat st;
            if (::fstatat(fd, d->d_name, &st, 0) != 0)
                break;
            if (S_ISDIR(st.st_mode))
                folder = true;
            else if (S_ISREG(st.st_mode) && nameMatches(entryName))
                file = m_mode == Mode::Collect || st.st_size > 0;
            break;
        }
        default: // fifos, sockets, devices
            break;
        }
        if (folder)
            addEntry(entryName, true);
        else if (file && m_mode == Mode::Count)
            ++m_count;
        else if (file)
            addEntry(entryName, false);
    }
}

void Walker::addEntry(std::string_view entryName, bool folder)
{
    Entry e;
    e.nameOff = m_arena.size();
    e.nameLen = std::uint32_t(entryName.size());
    e.folder = folder;
    e.ascii = true;
    m_arena.append(entryName);
    m_arena.push_back('\0'); // for openat()

    e.keyOff = e.nameOff;
    e.keyLen = e.nameLen;
    if (m_mode == Mode::Count) { // never sorted
        m_entries.push_back(e);
        return;
    }

    bool upper = false;
    for (char c : entryName) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            e.ascii = false;
            break;
        }
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    // The order key is the case-folded name as UTF-8; for the usual ASCII
    // names that is the lower-case name itself, or the name when it has no
    // capitals, so no decoding is done for them.
    if (!e.ascii) {
        const QByteArray folded =
            QFile::decodeName(
                QByteArray::fromRawData(entryName.data(), qsizetype(entryName.size())))
                .toCaseFolded()
                .toUtf8();
        e.keyOff = m_arena.size();
        e.keyLen = std::uint32_t(folded.size());
        m_arena.append(folded.constData(), std::size_t(folded.size()));
    } else if (upper) {
        e.keyOff = m_arena.size();
        for (char c : entryName)
            m_arena.push_back(asciiLower(c));
    }
    m_entries.push_back(e);
}

// Case-folded order, ties broken on the exact bytes, so the order is total and
// the same on every run ("A.jpg" before "a.jpg").
void Walker::sortEntries(std::size_t begin, std::size_t end)
{
    const char* base = m_arena.data();
    std::sort(m_entries.begin() + std::ptrdiff_t(begin), m_entries.begin() + std::ptrdiff_t(end),
              [base](const Entry& a, const Entry& b) {
                  const int c = compareBytes(base + a.keyOff, a.keyLen, base + b.keyOff, b.keyLen);
                  if (c != 0)
                      return c < 0;
                  return compareBytes(base + a.nameOff, a.nameLen, base + b.nameOff, b.nameLen) < 0;
              });
}

void Walker::emitFiles(const Frame& f)
{
    if (f.foldersEnd == f.filesEnd)
        return;
    const QString prefix =
        QFile::decodeName(QByteArray::fromRawData(m_path.data(), qsizetype(f.pathLen)));
    for (std::size_t i = f.foldersEnd; i < f.filesEnd; ++i) {
        const Entry& e = m_entries[i];
        const char* n = m_arena.data() + e.nameOff;
        QString path;
        // UTF-8 never has fewer bytes than UTF-16 units, so one allocation.
        path.reserve(prefix.size() + 1 + qsizetype(e.nameLen));
        path.append(prefix);
        path.append(QLatin1Char('/'));
        if (e.ascii)
            path.append(QLatin1StringView(n, qsizetype(e.nameLen)));
        else
            path.append(QFile::decodeName(QByteArray::fromRawData(n, qsizetype(e.nameLen))));
        m_paths.append(std::move(path));
    }
}

void Walker::leaveTop()
{
    Frame& f = m_frames.back();
    if (m_mode == Mode::Collect)
        emitFiles(f);
    closeFrame(f);
    m_arena.resize(f.arenaMark);
    m_entries.resize(f.entryMark);
    m_frames.pop_back();
    m_lowestMaybeOpen = std::min(m_lowestMaybeOpen, m_frames.size());
}

int Walker::ensureOpen(std::size_t index)
{
    if (m_frames[index].fd >= 0)
        return m_frames[index].fd;
    std::size_t first = index;
    while (first > 0 && m_frames[first - 1].fd < 0)
        --first;
    for (std::size_t i = first; i <= index; ++i) {
        if (reopen(i) < 0)
            return -1;
    }
    return m_frames[index].fd;
}

// Opens a closed frame again from its parent (open, or the root path) and
// makes sure it is still the same folder.
int Walker::reopen(std::size_t index)
{
    Frame& f = m_frames[index];
    int fd;
    if (index == 0) {
        fd = ::open(m_rootOpenPath.c_str(), kOpenFolderFlags);
    } else {
        const std::size_t from = m_frames[index - 1].pathLen + 1;
        const std::string folderName = m_path.substr(from, f.pathLen - from);
        fd = ::openat(m_frames[index - 1].fd, folderName.c_str(), kOpenFolderFlags);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(FolderId{st.st_dev, st.st_ino} == f.id)) {
        ::close(fd);
        return -1;
    }
    f.fd = fd;
    ++m_openCount;
    m_lowestMaybeOpen = std::min(m_lowestMaybeOpen, index);
    noteOpened(index);
    return fd;
}

// Keeps the number of open folders within kMaxOpenFolders by closing the
// shallowest one, which is the one needed again last.
void Walker::noteOpened(std::size_t index)
{
    if (m_openCount <= kMaxOpenFolders)
        return;
    for (std::size_t i = m_lowestMaybeOpen; i < index; ++i) {
        if (m_frames[i].fd >= 0) {
            closeFrame(m_frames[i]);
            m_lowestMaybeOpen = i + 1;
            return;
        }
    }
}

void Walker::closeFrame(Frame& f)
{
    if (f.dir)
        ::closedir(f.dir);
    else if (f.fd >= 0)
        ::close(f.fd);
    if (f.fd >= 0)
        --m_openCount;
    f.dir = nullptr;
    f.fd = -1;
}

} // namespace

bool isPictureName(QStringView fileName)
{
    const qsizetype n = fileName.size();
    if (n < 4)
        return false;
    char tail[4];
    for (int i = 0; i < 4; ++i) {
        const char16_t c = fileName[n - 4 + i].unicode();
        if (c >= 0x80)
            return false;
        tail[i] = char(c);
    }
    return isPictureBytes(std::string_view(tail, 4));
}

namespace {

QStringList collectPictures(const QString& folder, const QFuture<void>* work,
                            const FolderEntered* entered = nullptr)
{
    Walker walker(Walker::Mode::Collect, work, entered);
    walker.run(QFile::encodeName(folder));
    return walker.takePaths();
}

qint64 countNames(const QString& folder, const QString& extension, const QFuture<void>* work,
                  const FolderEntered* entered = nullptr)
{
    const QByteArray ext = QFile::encodeName(extension);
    std::string needle(".");
    for (char c : ext)
        needle.push_back(asciiLower(c));
    Walker walker(Walker::Mode::Count, work, entered);
    walker.setCountNeedle(std::move(needle));
    walker.run(QFile::encodeName(folder));
    return walker.count();
}

} // namespace

QStringList listPictureFiles(const QString& folder)
{
    return collectPictures(folder, nullptr);
}

QStringList listPictureFiles(const QString& folder, const QFuture<void>& work)
{
    return collectPictures(folder, &work);
}

QStringList listPictureFiles(const QString& folder, const FolderEntered& entered)
{
    return collectPictures(folder, nullptr, &entered);
}

Failure folderReadFailure(const QString& folder)
{
    errno = 0;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int why = errno;
        return Failure::of(FailureCode::FolderUnreadable, folder, qt_error_string(why));
    }
    errno = 0;
    const bool listed = ::readdir(dir) != nullptr || errno == 0;
    const int why = errno;
    ::closedir(dir);
    if (!listed)
        return Failure::of(FailureCode::FolderUnreadable, folder, qt_error_string(why));
    return {};
}

qint64 countMatchingFiles(const QString& folder, const QString& extension)
{
    return countNames(folder, extension, nullptr);
}

qint64 countMatchingFiles(const QString& folder, const QString& extension,
                          const QFuture<void>& work)
{
    return countNames(folder, extension, &work);
}

qint64 countMatchingFiles(const QString& folder, const QString& extension,
                          const FolderEntered& entered)
{
    return countNames(folder, extension, nullptr, &entered);
}
