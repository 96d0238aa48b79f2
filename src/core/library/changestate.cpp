// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/changestate.h"

#include "core/library/imagelistmodel.h"
#include "core/library/markedlist.h"
#include "core/util/atomicfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The first 8 bytes of every state file. A file that starts any other way reads as no state.
constexpr char Magic[8] = {'P', 'V', 'L', 'S', 'T', 'A', 'T', 'E'};
constexpr quint32 FormatVersion = 1;
constexpr int IdentitySize = 32; // SHA-256
constexpr int ChecksumSize = 32; // SHA-256 of everything before it
// A path or an address longer than this is not one the lists hold.
constexpr quint32 MaxKeyBytes = 1u << 16;
// The largest file the format allows: magic and version, two places each at their largest
// (presence byte, identity, key length, 64 KiB key, entry count, 8 MiB of marks), then the
// checksum. That is 44 + 2 × 8,454,185 = 16,908,414 bytes.
constexpr qint64 MaxFileSize =
    8 + 4 + 2 * (1 + IdentitySize + 4 + MaxKeyBytes + 4 + MaxPlaceEntries / 8) + ChecksumSize;

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putPlace(QByteArray& out, const ListPlace& place)
{
    // A place is written only when its parts agree: a 32-byte identity, a count within bounds, and
    // one bit per entry rounded up to whole bytes (10 entries take 2 bytes).
    const bool present = place.identity.size() == IdentitySize &&
                         place.entryCount <= MaxPlaceEntries &&
                         place.marks.size() == qsizetype((place.entryCount + 7) / 8);
    const QByteArray current = place.current.toUtf8();
    // An unusable place, or one whose key is over 64 KiB in UTF-8, is stored as the single byte 0,
    // which readPlace reads back as the empty place.
    if (!present || quint32(current.size()) > MaxKeyBytes) {
        out.append('\0');
        return;
    }
    // A present place is laid out as byte 1, the identity, the key length as a little-endian u32,
    // the key in UTF-8, the entry count, then the marks.
    out.append('\1');
    out.append(place.identity);
    putU32(out, quint32(current.size()));
    out.append(current);
    putU32(out, place.entryCount);
    out.append(place.marks);
}

// Reads forward through the bytes; any read past their end, or a value out
// of its bounds, leaves it failed for good.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_at == m_bytes.size(); }

    QByteArrayView take(qsizetype n)
    {
        // The test compares n with the bytes left, so a huge n cannot overflow m_at + n. Once the
        // reader has failed, every later take gives an empty view.
        if (m_failed || n < 0 || n > m_bytes.size() - m_at) {
            m_failed = true;
            return {};
        }
        const QByteArrayView v = m_bytes.sliced(m_at, n);
        m_at += n;
        return v;
    }
    quint32 u32()
    {
        const QByteArrayView v = take(4);
        // A failed read gives 0, which callers must not trust; they check failed() instead.
        return m_failed ? 0 : qFromLittleEndian<quint32>(v.data());
    }
    void fail() { m_failed = true; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_failed = false;
};

ListPlace readPlace(Reader& in)
{
    const QByteArrayView present = in.take(1);
    // failed() is tested first, so present[0] is read only when one byte was really taken.
    if (in.failed() || present[0] == '\0')
        return {};
    // A presence byte other than 0 or 1 fails the whole file, not just this place.
    if (present[0] != '\1') {
        in.fail();
        return {};
    }
    ListPlace place;
    place.identity = in.take(IdentitySize).toByteArray();
    const quint32 keyBytes = in.u32();
    // A length above what putPlace ever writes fails the file, even when that many bytes would be
    // there.
    if (keyBytes > MaxKeyBytes) {
        in.fail();
        return {};
    }
    const QByteArrayView key = in.take(keyBytes);
    place.current = QString::fromUtf8(key);
    place.entryCount = in.u32();
    if (place.entryCount > MaxPlaceEntries) {
        in.fail();
        return {};
    }
    place.marks = in.take((place.entryCount + 7) / 8).toByteArray();
    // A place cut short anywhere gives the empty place. The Reader stays failed, so
    // decodeChangeState then refuses the whole file.
    return in.failed() ? ListPlace{} : place;
}

// A 128-bit hash of a key, two 64-bit lanes, the same in every run and every
// build: it orders the keys, so it must not follow Qt's per-process seed.
struct KeyHash
{
    quint64 high, low;
    friend auto operator<=>(const KeyHash&, const KeyHash&) = default;
};

inline quint64 mix(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

KeyHash keyHash(QStringView key)
{
    // Reads the UTF-16 units four at a time as one 64-bit word. Two lanes mix each word
    // differently, and the key's length is folded into both seeds.
    const char16_t* p = key.utf16();
    const qsizetype n = key.size();
    quint64 a = 0x9e3779b97f4a7c15ull ^ quint64(n);
    quint64 b = 0x2545f4914f6cdd1dull + quint64(n);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        a = mix(a ^ w) + 0x9e3779b97f4a7c15ull;
        b = mix(b + w) ^ 0x2545f4914f6cdd1dull;
    }
    quint64 w = 0;
    // The 0 to 3 units left over are copied into a zeroed word, so a two-unit key hashes as one
    // word holding those units and four zero bytes. An empty key hashes its seeds alone.
    std::memcpy(&w, p + i, size_t(n - i) * 2);
    return {mix(a ^ w), mix(b + w + 1)};
}

} // namespace

QByteArray encodeChangeState(const ChangeState& state)
{
    QByteArray out;
    // This is only a size estimate: the header, the two presence bytes, the marks, and room for
    // identities, keys and the checksum.
    out.reserve(8 + 4 + 2 + state.local.marks.size() + state.net.marks.size() + 256);
    out.append(Magic, sizeof Magic);
    putU32(out, FormatVersion);
    putPlace(out, state.local);
    putPlace(out, state.net);
    // The checksum covers the magic, the version and both places. decodeChangeState checks it
    // before parsing anything.
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha256));
    return out;
}

ChangeState decodeChangeState(const QByteArray& bytes)
{
    // 44 bytes is the magic, the version and the checksum alone. A shorter file, or one above
    // MaxFileSize, is refused without hashing.
    if (bytes.size() < qsizetype(sizeof Magic) + 4 + ChecksumSize || bytes.size() > MaxFileSize)
        return {};
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - ChecksumSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) !=
        QByteArrayView(bytes).last(ChecksumSize))
        return {};
    Reader in(body);
    // The Reader runs on the body only, with the checksum already cut off.
    if (in.take(sizeof Magic) != QByteArrayView(Magic, sizeof Magic) || in.u32() != FormatVersion)
        return {};
    ChangeState state;
    state.local = readPlace(in);
    state.net = readPlace(in);
    // Bytes left over after the net place mean another format or a damaged file, so the whole
    // state is refused.
    if (in.failed() || !in.atEnd())
        return {};
    return state;
}

ChangeState readChangeState(const QString& path, QString* problem)
{
    QFile file(path);
    // A missing file gives the empty state and leaves problem untouched.
    if (!file.exists())
        return {};
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return ChangeState{};
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > MaxFileSize)
        return fail(QStringLiteral("too large to be Parvela's state"));
    // Reads one byte more than allowed, so a file that grew after the size check comes out too
    // large and decodeChangeState refuses it.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    const ChangeState state = decodeChangeState(bytes);
    if (state == ChangeState{})
        return fail(QStringLiteral("not a state file Parvela can read"));
    return state;
}

bool writeChangeState(const QString& path, const ChangeState& state, QString* error)
{
    return writeFileAtomically(path, encodeChangeState(state), error);
}

ListOrder::ListOrder(int count, const std::function<QString(int)>& key)
{
    struct Item
    {
        KeyHash hash;
        int row;
    };
    // A negative count makes an empty order, whose identity is the hash of the four count bytes
    // alone.
    std::vector<Item> items(size_t(std::max(count, 0)));
    for (int row = 0; row < count; ++row)
        items[size_t(row)] = {keyHash(key(row)), row};
    // Keys that share a hash (the same path listed twice) fall back on their
    // text, and the same text on the row, which only swaps equals.
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        const int c = key(a.row).compare(key(b.row));
        return c != 0 ? c < 0 : a.row < b.row;
    });

    // The identity hashes the keys' own 128-bit hashes in that order rather
    // than their text: a tenth of the bytes, so that a list of a million
    // pictures costs little beside its walk; two lists that differ still
    // differ here but for odds of 2^-128.
    m_rows.reserve(items.size());
    // Four bytes of count, then 16 bytes per entry: 3 entries hash 52 bytes.
    QByteArray digests(qsizetype(items.size()) * 16 + 4, Qt::Uninitialized);
    char* out = digests.data();
    qToLittleEndian(quint32(count), out);
    out += 4;
    for (const Item& item : items) {
        // m_rows[rank] holds the list row of that rank; takePlace and restoreMarks go through this
        // mapping.
        m_rows.push_back(item.row);
        qToLittleEndian(item.hash.high, out);
        qToLittleEndian(item.hash.low, out + 8);
        out += 16;
    }
    m_identity = QCryptographicHash::hash(digests, QCryptographicHash::Sha256);
}

ListPlace takePlace(const MarkedListModel& list, const ListOrder& order, const QString& current)
{
    const int n = order.count();
    // If the list's size no longer matches the order, or the list is too large to keep, the result
    // is the empty place, which putPlace writes as absent.
    if (n != list.entryCount() || quint32(n) > MaxPlaceEntries)
        return {};
    ListPlace place;
    place.identity = order.identity();
    place.current = current;
    place.entryCount = quint32(n);
    place.marks = QByteArray((n + 7) / 8, '\0');
    char* bits = place.marks.data();
    // With nothing marked, the zeroed bytes already are the answer, so the walk over every entry
    // is skipped.
    if (list.markedCount() > 0) {
        for (int rank = 0; rank < n; ++rank) {
            if (list.isMarked(order.rowAt(rank)))
                bits[rank / 8] = char(uchar(bits[rank / 8]) | (1u << (rank % 8)));
        }
    }
    return place;
}

bool restoreMarks(MarkedListModel& list, const ListOrder& order, const ListPlace& place)
{
    const int n = order.count();
    // Marks are taken over only into the very list they came from: the same identity, the same
    // size, and the right number of mark bytes.
    if (place.isEmpty() || place.identity != order.identity() || n != list.entryCount() ||
        place.entryCount != quint32(n) || place.marks.size() != qsizetype((n + 7) / 8))
        return false;
    // Indexed by row rather than rank, so setMarks gets the marks in the list's own row order in
    // one call.
    std::vector<bool> marks(size_t(n), false);
    const uchar* bits = reinterpret_cast<const uchar*>(place.marks.constData());
    for (int rank = 0; rank < n; ++rank) {
        if (bits[rank / 8] & (1u << (rank % 8)))
            marks[size_t(order.rowAt(rank))] = true;
    }
    list.setMarks(marks);
    return true;
}

int findCurrentRow(int count, const std::function<QString(int)>& key, const ListPlace& place)
{
    if (place.isEmpty() || place.current.isEmpty())
        return -1;
    // A linear search by key where the first match wins. It does not use the identity, so it finds
    // the picture even in a list that has changed.
    for (int row = 0; row < count; ++row) {
        if (key(row) == place.current)
            return row;
    }
    return -1;
}

ListOrder localListOrder(const ImageListModel& list)
{
    return ListOrder(list.entryCount(), [&list](int row) { return list.path(row); });
}

ListPlace takeLocalPlace(const ImageListModel& list, const ListOrder& order)
{
    // An out-of-range current row stores an empty key, which findCurrentRow never matches.
    const int current = list.currentRow();
    return takePlace(list, order,
                     current >= 0 && current < list.entryCount() ? list.path(current) : QString());
}

void restoreLocalPlace(ImageListModel& list, const ListOrder& order, const ListPlace& place)
{
    // The result is not used: the current picture is looked for by path whether or not the marks
    // were taken over.
    restoreMarks(list, order, place);
    const int row = findCurrentRow(
        list.entryCount(), [&list](int r) { return list.path(r); }, place);
    if (row >= 0)
        list.setCurrentRow(row);
}
