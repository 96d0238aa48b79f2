// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/library/imagelistmodel.h"

#include <QChar>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>

namespace {

const QString& noPath()
{
    static const QString empty;
    return empty;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Each UTF-16 unit folded to the letter it is compared as: case folded and
// accents dropped, so that "Èlba" sorts with "elba" rather than after "z".
// Built once; a table keeps the comparison cheap enough for a million names.
const std::array<char16_t, 0x10000>& foldTable()
{
    static const std::unique_ptr<std::array<char16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c) {
            QChar ch{char16_t(c)};
            if (ch.isSurrogate()) {
                (*t)[c] = char16_t(c);
                continue;
            }
            ch = ch.toCaseFolded();
            if (ch.decompositionTag() == QChar::Canonical) {
                const QString parts = ch.decomposition();
                // Nothing may become an ASCII digit: digits compare by value.
                if (!parts.isEmpty() && !parts.at(0).isSurrogate() &&
                    !isAsciiDigit(parts.at(0).unicode()))
                    ch = parts.at(0).toCaseFolded();
            }
            (*t)[c] = ch.unicode();
        }
        return t;
    }();
    return *table;
}

// One unit of a sort key in UTF-8, whose byte order is the order of the
// values: keys then compare with plain byte comparisons.
inline char* putUnit(char* out, char32_t v)
{
    if (v < 0x80) {
        *out++ = char(v);
    } else if (v < 0x800) {
        *out++ = char(0xC0 | (v >> 6));
        *out++ = char(0x80 | (v & 0x3F));
    } else {
        *out++ = char(0xE0 | (v >> 12));
        *out++ = char(0x80 | ((v >> 6) & 0x3F));
        *out++ = char(0x80 | (v & 0x3F));
    }
    return out;
}

// Writes the sort key of a name, at most three bytes per character: each
// character folded (case and accents), and each run of digits as "0", the
// count of its digits without leading zeros (plus one) and those digits, so
// that the longer number is the larger one. A number thus sorts where its
// first digit would. No key holds a zero byte.
char* putKey(char* out, QStringView name, const std::array<char16_t, 0x10000>& fold)
{
    const qsizetype n = name.size();
    const QChar* s = name.data();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i].unicode();
        if (!isAsciiDigit(c)) {
            const char16_t f = fold[c];
            if (f >= 0x01 && f < 0x80)
                *out++ = char(f); // most names: one byte, no call
            else
                out = putUnit(out, f ? f : 1);
            ++i;
            continue;
        }
        while (i < n && s[i] == u'0')
            ++i;
        qsizetype end = i;
        while (end < n && isAsciiDigit(s[end].unicode()))
            ++end;
        *out++ = '0';
        out = putUnit(out, char32_t(std::min<qsizetype>(end - i + 1, 0xFFFF)));
        for (; i < end; ++i)
            *out++ = char(s[i].unicode());
    }
    return out;
}

// What follows the last "/": a plain loop, as file names are short.
QStringView lastComponent(const QString& path)
{
    const QChar* begin = path.constData();
    const QChar* p = begin + path.size();
    while (p != begin && p[-1] != u'/')
        --p;
    return QStringView(p, begin + path.size() - p);
}

struct SortItem
{
    quint64 chunk; // eight bytes of the key, the first one highest
    int row;
};

// The order of the paths by the text of a column, as positions into paths.
// Sorted a piece of key at a time: every entry's first eight key bytes sit
// next to its position, so most comparisons are one integer comparison, and
// only entries that tie are looked at further. This keeps a million names
// well under a second.
std::vector<int> sortedOrder(const QStringList& paths, int column, Qt::SortOrder order)
{
    const size_t n = size_t(paths.size());
    std::vector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    if (column != ImageListModel::NameColumn && column != ImageListModel::PathColumn)
        return rows; // every text of the column is empty: nothing moves

    auto text = [&](int row) {
        const QString& p = paths.at(row);
        return column == ImageListModel::NameColumn ? lastComponent(p) : QStringView(p);
    };
    const auto& fold = foldTable();
    // Sized from the paths' lengths, which need no look at their characters,
    // and left uninitialised: what the keys do not use costs nothing.
    size_t room = 0;
    for (const QString& p : paths)
        room += size_t(p.size()) * 3;
    const std::unique_ptr<char[]> keys(new char[std::max<size_t>(room, 1)]);
    std::vector<size_t> starts(n + 1);
    char* out = keys.get();
    for (size_t r = 0; r < n; ++r) {
        starts[r] = size_t(out - keys.get());
        out = putKey(out, text(int(r)), fold);
    }
    starts[n] = size_t(out - keys.get());

    auto chunkAt = [&](int row, size_t depth) {
        const size_t begin = starts[size_t(row)] + depth * 8, end = starts[size_t(row) + 1];
        if (begin + 8 <= end)
            return qFromBigEndian<quint64>(keys.get() + begin);
        quint64 k = 0;
        for (size_t i = 0; i < 8; ++i)
            k = (k << 8) | (begin + i < end ? uchar(keys[begin + i]) : 0u);
        return k;
    };
    const bool descending = order == Qt::DescendingOrder;
    // Ties in every key byte: names that differ only in case, accents or
    // leading zeros get a fixed order by their exact text; identical names
    // keep their previous order (their rows ascending) either way.
    auto byText = [&](const SortItem& a, const SortItem& b) {
        const int c = text(a.row).compare(text(b.row));
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row;
    };

    std::vector<SortItem> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {0, int(i)};
    struct Range
    {
        size_t begin, end, depth;
    };
    std::vector<Range> todo{{0, n, 0}};
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        for (size_t i = r.begin; i < r.end; ++i)
            items[i].chunk = chunkAt(items[i].row, r.depth);
        std::sort(items.begin() + r.begin, items.begin() + r.end,
                  [&](const SortItem& a, const SortItem& b) {
                      if (a.chunk != b.chunk)
                          return descending ? a.chunk > b.chunk : a.chunk < b.chunk;
                      return a.row < b.row;
                  });
        for (size_t i = r.begin; i < r.end;) {
            size_t j = i + 1;
            while (j < r.end && items[j].chunk == items[i].chunk)
                ++j;
            if (j - i > 1) {
                // A zero byte is padding: the keys ended in this chunk, equal.
                if ((items[i].chunk & 0xFF) != 0)
                    todo.push_back({i, j, r.depth + 1});
                else
                    std::sort(items.begin() + i, items.begin() + j, byText);
            }
            i = j;
        }
    }
    for (size_t i = 0; i < n; ++i)
        rows[i] = items[i].row;
    return rows;
}

} // namespace

ImageListModel::ImageListModel(QObject* parent)
    : ShownMarkListModel({QString(), QStringLiteral("immagine"), QString()}, parent)
{
}

void ImageListModel::setPaths(QStringList paths)
{
    beginResetModel();
    if (m_sorted && paths.size() > 1) {
        const std::vector<int> rows = sortedOrder(paths, m_sortColumn, m_sortOrder);
        QStringList ordered;
        ordered.reserve(paths.size());
        for (int r : rows)
            ordered.append(std::move(paths[r]));
        paths = std::move(ordered);
    }
    m_paths = std::move(paths);
    clearMarks(size_t(m_paths.size()));
    m_current = -1;
    endResetModel();
}

void ImageListModel::clear()
{
    setPaths({});
}

const QString& ImageListModel::path(int row) const
{
    return row >= 0 && row < m_paths.size() ? m_paths.at(row) : noPath();
}

QString ImageListModel::fileName(int row) const
{
    // Computed on demand: a second string per entry would double the cost of
    // a large list for a column only the visible rows ever ask for.
    const QString& full = path(row);
    return full.mid(full.lastIndexOf(u'/') + 1);
}

void ImageListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sorted = true;
    m_sortColumn = column;
    m_sortOrder = order;
    const int n = entryCount();
    if (n < 2)
        return;

    const std::vector<int> rows = sortedOrder(m_paths, column, order);
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QStringList paths;
    paths.reserve(n);
    std::vector<int> newRow(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int from = rows[size_t(i)];
        paths.append(std::move(m_paths[from]));
        newRow[size_t(from)] = i;
    }
    m_paths = std::move(paths);
    reorderMarks(rows);

    // Selections and the view's current entry follow their entries.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newRow[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ImageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return fileName(row);
        case PathColumn:
            return path(row);
        default:
            return QString();
        }
    case PathRole:
        return path(row);
    case MarkRole:
        return isMarked(row);
    default:
        return {};
    }
}
