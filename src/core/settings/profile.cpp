// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/profile.h"

#include "core/util/atomicfile.h"
#include "core/util/cp1252.h"

#include <algorithm>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <sys/stat.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView v)
{
    // Only spaces and tabs count as blanks here, so other whitespace stays part of keys and
    // values.
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// The first line of a UTF-8 file may start with a byte-order mark; it is kept
// in the line but does not belong to the section name.
QByteArrayView withoutBom(QByteArrayView v)
{
    return v.startsWith("\xEF\xBB\xBF") ? v.sliced(3) : v;
}

bool opensWithBracket(QByteArrayView line)
{
    const QByteArrayView t = trimmedBlanks(line);
    return !t.isEmpty() && t[0] == '[';
}

// "[Name]" opens a section; "[Name" without the closing bracket is an
// ignored line, and what follows it stays in the section above.
bool isSectionLine(QByteArrayView line)
{
    // The ']' may be anywhere in the line, even after text that follows the name.
    return opensWithBracket(line) && line.indexOf(']') >= 0;
}

QByteArrayView sectionName(QByteArrayView line)
{
    // Example: "  [ Net ] x" gives "Net": the '[' is dropped, the name ends at the first ']', and
    // the result is trimmed.
    QByteArrayView t = trimmedBlanks(line).sliced(1);
    const qsizetype close = t.indexOf(']');
    if (close >= 0)
        t = t.first(close);
    return trimmedBlanks(t);
}

bool hasLineBreakOrNul(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

QString cutValue(QString v)
{
    // One pair of matching double or single quotes around the whole value is removed, so "'a b'"
    // gives "a b"; a lone or mismatched quote stays.
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == u'"' || q == u'\'') && v.back() == q)
            v = v.sliced(1, v.size() - 2);
    }
    // The value ends at a NUL and is then capped at MaxValueLength UTF-16 units, one fewer when
    // the cut would split a surrogate pair.
    const qsizetype nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v.truncate(nul);
    if (v.size() > ProfileFile::MaxValueLength) {
        qsizetype n = ProfileFile::MaxValueLength;
        if (v.at(n - 1).isHighSurrogate())
            --n;
        v.truncate(n);
    }
    return v;
}

// These are the identity and change marks of a file as stat reports them. A cached document is
// used only while every field matches, so a replaced file (new inode or ctime) or one changed in
// place is read again.
struct Stamp
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

enum class StatResult
{
    Missing,
    File,
    Other
};

// stat follows symbolic links. A path stat cannot reach counts as Missing, and any kind other than
// a regular file as Other; the stamp is filled only for a regular file.
StatResult statFile(const QString& path, Stamp* stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return StatResult::Missing;
    if (!S_ISREG(st.st_mode))
        return StatResult::Other;
    stamp->dev = st.st_dev;
    stamp->ino = st.st_ino;
    stamp->size = st.st_size;
    // Seconds and nanoseconds are folded into one count, so two changes within the same second
    // still give different stamps.
    stamp->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp->ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return StatResult::File;
}

// Parsed files by path, valid while the file's stamp is unchanged.
class DocumentCache
{
public:
    static DocumentCache& instance()
    {
        // There is one cache for the whole program, shared across threads behind m_mutex.
        static DocumentCache cache;
        return cache;
    }

    std::shared_ptr<const ProfileDocument> find(const QString& path, const Stamp& stamp)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.constFind(path);
        // A path whose file has changed since it was stored gives nothing, and the caller parses
        // it again.
        if (it != m_entries.constEnd() && it->stamp == stamp)
            return it->doc;
        return nullptr;
    }

    void store(const QString& path, const Stamp& stamp, std::shared_ptr<const ProfileDocument> doc)
    {
        QMutexLocker lock(&m_mutex);
        // Once 64 paths are held, the cache is emptied before a new path goes in; replacing an
        // existing path never clears it.
        if (m_entries.size() >= 64 && !m_entries.contains(path))
            m_entries.clear();
        m_entries.insert(path, {stamp, std::move(doc)});
    }

private:
    struct Entry
    {
        Stamp stamp;
        std::shared_ptr<const ProfileDocument> doc;
    };
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

const std::shared_ptr<const ProfileDocument>& emptyDocument()
{
    // Every missing or unreadable file shares this one document.
    static const auto empty = std::make_shared<const ProfileDocument>();
    return empty;
}

enum class LoadResult
{
    Loaded,
    Missing,
    Failed
};

// Loads (or finds in the cache) the document at path. A missing file is an
// empty document; anything unreadable fails with a reason.
LoadResult loadDocument(const QString& path, std::shared_ptr<const ProfileDocument>* doc,
                        QString* error)
{
    *doc = emptyDocument();
    Stamp stamp;
    // The output already points at the empty document, so Missing and Failed still leave a usable
    // pointer; a missing file is not an error and sets no reason.
    switch (statFile(path, &stamp)) {
    case StatResult::Missing:
        return LoadResult::Missing;
    case StatResult::Other:
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return LoadResult::Failed;
    case StatResult::File:
        break;
    }
    // Files over MaxFileSize are refused from their stamp, before any byte is read.
    if (stamp.size > ProfileFile::MaxFileSize) {
        *error =
            QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(ProfileFile::MaxFileSize);
        return LoadResult::Failed;
    }
    if (auto cached = DocumentCache::instance().find(path, stamp)) {
        *doc = std::move(cached);
        return LoadResult::Loaded;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return LoadResult::Failed;
    }
    // Read in pieces up to the cap: a buffer for the largest file allowed would
    // cost that much memory at every read of a small one.
    QByteArray bytes;
    // The reserve is clamped to the cap, and it is 0 when the size is unknown.
    bytes.reserve(qsizetype(std::clamp<qint64>(f.size(), 0, ProfileFile::MaxFileSize)));
    char piece[64 * 1024];
    qint64 got = 0;
    while ((got = f.read(piece, sizeof piece)) > 0) {
        bytes.append(piece, qsizetype(got));
        // The file may have grown since stat, so the cap is checked again as bytes arrive.
        if (bytes.size() > ProfileFile::MaxFileSize) {
            *error = QStringLiteral("%1 is larger than %2 bytes")
                         .arg(path)
                         .arg(ProfileFile::MaxFileSize);
            return LoadResult::Failed;
        }
    }
    // A negative read result is an error even after some bytes came in, and the partial text is
    // not parsed.
    if (got < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return LoadResult::Failed;
    }
    auto parsed = std::make_shared<const ProfileDocument>(ProfileDocument::parse(bytes));
    // The document is cached under the stamp taken before reading; if the file changed during the
    // read, the next stamp differs and the file is read again.
    DocumentCache::instance().store(path, stamp, parsed);
    *doc = std::move(parsed);
    return LoadResult::Loaded;
}

} // namespace

// ---------------------------------------------------------------- document

ProfileDocument ProfileDocument::parse(const QByteArray& bytes)
{
    ProfileDocument doc;
    // The encoding is chosen once for the whole file: valid UTF-8 is read as UTF-8, and anything
    // else as Windows-1252.
    doc.m_encoding = isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp1252;
    doc.m_sections.emplace_back(); // lines before the first section

    const char* data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    bool first = true;
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        Line line;
        line.bytes = QByteArray(data + start, end - start);
        qsizetype next = end;
        if (end < n) {
            // CR LF is one break, and a lone CR or LF is one break each, so "\n\r" gives two. A
            // last line with no break keeps Line's default end.
            if (data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') {
                line.eol = CrLf;
                next = end + 2;
            } else {
                line.eol = data[end] == '\r' ? Cr : Lf;
                next = end + 1;
            }
        }
        // Only the first line is tested without its byte-order mark; the mark stays in the stored
        // bytes, so the file is written back unchanged.
        const QByteArrayView view = first ? withoutBom(line.bytes) : QByteArrayView(line.bytes);
        first = false;
        if (isSectionLine(view)) {
            Section s;
            s.foldedName = doc.decode(sectionName(view)).toCaseFolded();
            doc.m_sections.push_back(std::move(s));
        }
        doc.m_sections.back().lines.push_back(std::move(line));
        start = next;
    }
    // The first section of a name wins.
    for (qsizetype i = qsizetype(doc.m_sections.size()) - 1; i >= 1; --i)
        doc.m_sectionIndex.insert(doc.m_sections[i].foldedName, i);
    // Each named section gets its key index, or none when it is small, after all lines are in
    // place. Section 0 is never in m_sectionIndex, so its lines are never searched for keys.
    for (qsizetype i = 1; i < qsizetype(doc.m_sections.size()); ++i)
        doc.indexSection(doc.m_sections[i]);
    return doc;
}

// A hash costs a kilobyte or more even for one key, so a file of many small
// sections would take a hundred times its size: a section of a few lines is
// searched line by line instead.
constexpr qsizetype kIndexedLines = 32;

void ProfileDocument::indexSection(Section& s) const
{
    s.keys.clear();
    // Only sections with more than kIndexedLines lines, header included, get a hash; entryLine
    // scans the others.
    s.indexed = qsizetype(s.lines.size()) > kIndexedLines;
    if (!s.indexed)
        return;
    for (qsizetype i = qsizetype(s.lines.size()) - 1; i >= 1; --i) {
        const QByteArray& b = s.lines[i].bytes;
        const qsizetype eq = b.indexOf('=');
        // Lines without '=' and lines opening with '[' (such as "[Name" with no ']') hold no key,
        // and an empty key is skipped too.
        if (eq < 0 || opensWithBracket(b))
            continue;
        // The key is the text before the first '=', trimmed and case-folded, so "Size = 4" and
        // "size=4" both give "size".
        const QByteArrayView key = trimmedBlanks(QByteArrayView(b).first(eq));
        if (!key.isEmpty())
            s.keys.insert(decode(key).toCaseFolded(), i); // lower lines first: the first wins
    }
}

qsizetype ProfileDocument::entryLine(const Section& s, const QString& foldedKey) const
{
    if (s.indexed) {
        const auto it = s.keys.constFind(foldedKey);
        return it == s.keys.constEnd() ? -1 : *it;
    }
    // The scan goes in line order and applies the same rules as indexSection, so both paths find
    // the first matching line.
    for (qsizetype i = 1; i < qsizetype(s.lines.size()); ++i) {
        const QByteArray& b = s.lines[i].bytes;
        const qsizetype eq = b.indexOf('=');
        if (eq < 0 || opensWithBracket(b))
            continue;
        const QByteArrayView key = trimmedBlanks(QByteArrayView(b).first(eq));
        if (!key.isEmpty() && decode(key).toCaseFolded() == foldedKey)
            return i;
    }
    return -1;
}

QString ProfileDocument::decode(QByteArrayView bytes) const
{
    if (m_encoding == Encoding::Cp1252)
        return cp1252::toUnicode(bytes);
    // QString::fromUtf8 would drop a U+FEFF that starts a name or value; only
    // the file's own byte-order mark is not text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return utf8.decode(bytes);
}

QByteArray ProfileDocument::encode(const QString& text) const
{
    // Text goes back in the file's current encoding; set converts the file first when Windows-1252
    // cannot hold the text.
    return m_encoding == Encoding::Utf8 ? text.toUtf8() : cp1252::fromUnicode(text);
}

const ProfileDocument::Section* ProfileDocument::findSection(QStringView folded) const
{
    // The name must already be folded; it is copied into a QString for the lookup.
    const auto it = m_sectionIndex.constFind(folded.toString());
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

ProfileDocument::Section* ProfileDocument::findSection(QStringView folded)
{
    // The non-const form reuses the const lookup; the pointer refers into m_sections.
    return const_cast<Section*>(std::as_const(*this).findSection(folded));
}

QString ProfileDocument::value(QStringView section, QStringView key) const
{
    // Section and key are trimmed and case-folded before the lookup. A missing section or key
    // gives an empty string, just as an empty value does.
    const Section* s = findSection(section.trimmed().toString().toCaseFolded());
    if (!s)
        return {};
    const qsizetype at = entryLine(*s, key.trimmed().toString().toCaseFolded());
    if (at < 0)
        return {};
    const QByteArray& b = s->lines[at].bytes;
    // The value is everything after the first '=', blank-trimmed, then decoded and cut by
    // cutValue, so "a = 'x=y' " gives "x=y".
    const QByteArrayView raw = trimmedBlanks(QByteArrayView(b).sliced(b.indexOf('=') + 1));
    return cutValue(decode(raw));
}

bool ProfileDocument::hasSection(QStringView section) const
{
    return findSection(section.trimmed().toString().toCaseFolded()) != nullptr;
}

void ProfileDocument::convertToUtf8()
{
    bool first = true;
    for (Section& s : m_sections) {
        for (Line& l : s.lines) {
            // A leading byte-order mark is read as one whatever the encoding.
            const qsizetype bom = first && l.bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
            first = false;
            // Every byte is read as Windows-1252 and rewritten as UTF-8. Lines keep their ends and
            // positions, so the key indexes stay valid.
            l.bytes = l.bytes.first(bom) +
                      cp1252::toUnicode(QByteArrayView(l.bytes).sliced(bom)).toUtf8();
        }
    }
    m_encoding = Encoding::Utf8;
}

bool ProfileDocument::set(const QString& sectionIn, const QString& keyIn, const QString& value,
                          QString* error)
{
    const QString section = sectionIn.trimmed();
    const QString key = keyIn.trimmed();
    // A ']' in a section name would end the name early when read back, so it is refused.
    if (section.isEmpty() || hasLineBreakOrNul(section) || section.contains(u']')) {
        *error = QStringLiteral("invalid section name \"%1\"").arg(sectionIn);
        return false;
    }
    // A key holding '=' would be split at it, and one starting with '[' would be skipped like a
    // broken header, so both are refused, as are line breaks and NUL.
    if (key.isEmpty() || hasLineBreakOrNul(key) || key.contains(u'=') || key.startsWith(u'[')) {
        *error = QStringLiteral("invalid key name \"%1\"").arg(keyIn);
        return false;
    }
    if (hasLineBreakOrNul(value)) {
        *error = QStringLiteral("the value of \"%1\" holds a line break").arg(key);
        return false;
    }
    // The file switches to UTF-8 only when this entry cannot be written in Windows-1252, and the
    // conversion rewrites every line.
    if (m_encoding == Encoding::Cp1252 &&
        !(cp1252::canEncode(section) && cp1252::canEncode(key) && cp1252::canEncode(value)))
        convertToUtf8();

    const QString foldedKey = key.toCaseFolded();
    Section* s = findSection(section.toCaseFolded());
    if (s) {
        const qsizetype at = entryLine(*s, foldedKey);
        if (at >= 0) {
            // An existing entry keeps its key's spelling but is rewritten with a CR LF end: "Size
            // = 4" set to "5" becomes "Size=5".
            Line& line = s->lines[at];
            const QByteArrayView oldKey =
                trimmedBlanks(QByteArrayView(line.bytes).first(line.bytes.indexOf('=')));
            line.bytes = oldKey.toByteArray() + '=' + encode(value);
            line.eol = CrLf;
            return true;
        }
        // A new key goes after the section's last non-blank line; only blank
        // lines follow it, so no indexed entry moves.
        qsizetype pos = qsizetype(s->lines.size());
        // pos stops at 1 at the latest, so the entry never goes above the header, and trailing
        // blank lines stay below the new entry.
        while (pos > 1 && trimmedBlanks(s->lines[pos - 1].bytes).isEmpty())
            --pos;
        // A previous line with no end would run into the new one when written, so it is given CR
        // LF.
        if (s->lines[pos - 1].eol == NoEol)
            s->lines[pos - 1].eol = CrLf;
        s->lines.insert(s->lines.begin() + pos, Line{encode(key) + '=' + encode(value), CrLf});
        // In an indexed section only blank lines follow pos, so existing indexes stay right; a
        // section that has just grown past kIndexedLines is indexed now.
        if (s->indexed)
            s->keys.insert(foldedKey, pos);
        else if (qsizetype(s->lines.size()) > kIndexedLines)
            indexSection(*s);
        return true;
    }
    // A new section goes at the end of the file. The last line of the last non-empty section gets
    // an end, so the header starts on a line of its own.
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it) {
        if (!it->lines.empty()) {
            if (it->lines.back().eol == NoEol)
                it->lines.back().eol = CrLf;
            break;
        }
    }
    Section ns;
    ns.foldedName = section.toCaseFolded();
    ns.lines.push_back(Line{'[' + encode(section) + ']', CrLf});
    ns.lines.push_back(Line{encode(key) + '=' + encode(value), CrLf});
    // The new section is indexed at the position it is about to take; with two lines it has no
    // hash, so entryLine scans it.
    m_sectionIndex.insert(ns.foldedName, qsizetype(m_sections.size()));
    m_sections.push_back(std::move(ns));
    return true;
}

QByteArray ProfileDocument::serialize() const
{
    // The reserve allows for the longest end, two bytes per line.
    qsizetype total = 0;
    for (const Section& s : m_sections) {
        for (const Line& l : s.lines)
            total += l.bytes.size() + 2;
    }
    QByteArray out;
    out.reserve(total);
    for (const Section& s : m_sections) {
        for (const Line& l : s.lines) {
            out += l.bytes;
            switch (l.eol) {
            case CrLf:
                out += "\r\n";
                break;
            case Lf:
                out += '\n';
                break;
            case Cr:
                out += '\r';
                break;
            case NoEol:
                break;
            }
        }
    }
    // A Windows-1252 file whose only bytes that were not UTF-8 have just been
    // replaced would be read back as UTF-8, and its other accented text would
    // change: it is written as UTF-8 instead.
    if (m_encoding == Encoding::Cp1252 && isValidUtf8(out)) {
        // A leading byte-order mark is kept as bytes and only the body is converted; an all-ASCII
        // body is left alone because it reads the same in both encodings.
        const qsizetype bom = out.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const QByteArrayView body = QByteArrayView(out).sliced(bom);
        if (std::any_of(body.begin(), body.end(), [](char c) { return uchar(c) >= 0x80; }))
            out = out.first(bom) + cp1252::toUnicode(body).toUtf8();
    }
    return out;
}

// ---------------------------------------------------------------- file

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

std::shared_ptr<const ProfileDocument> ProfileFile::snapshot() const
{
    std::shared_ptr<const ProfileDocument> doc;
    QString ignored;
    // An empty path, a missing file and an unreadable one all read as the empty document, and the
    // failure reason is dropped.
    if (m_path.isEmpty())
        return emptyDocument();
    if (loadDocument(m_path, &doc, &ignored) == LoadResult::Failed)
        return emptyDocument();
    return doc;
}

QString ProfileFile::read(QStringView section, QStringView key) const
{
    // Each read loads the current snapshot or finds it in the cache, so a file changed on disk is
    // seen at the next read.
    return snapshot()->value(section, key);
}

bool ProfileFile::write(const QString& section, const QString& key, const QString& value,
                        QString* error)
{
    // A single write is a batch of one entry.
    return writeMany({ProfileEntry{section, key, value}}, error);
}

bool ProfileFile::writeMany(const QList<ProfileEntry>& entries, QString* error)
{
    QString reason;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_path.isEmpty())
        return fail(QStringLiteral("no file name"));

    std::shared_ptr<const ProfileDocument> current;
    // A missing file counts as empty and is created; a file that fails to load is never replaced.
    if (loadDocument(m_path, &current, &reason) == LoadResult::Failed)
        return fail(reason); // never replace a file we could not read whole

    // Edits go to a private copy, so a snapshot other readers may hold stays as it was.
    auto doc = std::make_shared<ProfileDocument>(*current);
    bool allApplied = true;
    bool anyApplied = false;
    // Entries are applied in order, and a later entry for the same key overwrites an earlier one.
    // A refused entry does not stop the rest; reason keeps the last refusal.
    for (const ProfileEntry& e : entries) {
        QString why;
        if (doc->set(e.section, e.key, e.value, &why)) {
            anyApplied = true;
        } else {
            allApplied = false;
            reason = why;
        }
    }
    // When no entry applies, as with an empty list, nothing is written and the last reason is
    // returned; for an empty list that reason is empty.
    if (!anyApplied)
        return fail(reason);

    QString why;
    if (!writeFileAtomically(m_path, doc->serialize(), &why))
        return fail(why);

    // The new stamp is taken after writing, so the next read finds the written document in the
    // cache; when stat fails the file is simply parsed again.
    Stamp stamp;
    if (statFile(m_path, &stamp) == StatResult::File)
        DocumentCache::instance().store(m_path, stamp, std::move(doc));
    // Even though the file was written, partial success still returns false with the last refused
    // entry's reason.
    if (!allApplied)
        return fail(reason);
    return true;
}
