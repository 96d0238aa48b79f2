// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/packformat.h"

#include "core/util/atomicfile.h"
#include "core/util/cp1252.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

constexpr char kSection = '\xA7'; // "§" in Windows-1252
// Input is read 64 KiB at a time, so a line may run from one chunk into the next, and the
// line-ending guess is made from the first chunk only.
constexpr qsizetype kChunk = 64 * 1024;

// Splits a pack list into lines as byte strings. Files made on Windows end
// their lines in CR LF (a lone CR also ends a line, and a lone LF is part of
// it, since enciphered lines may hold one); a file whose first chunk holds no
// CR at all was written on Unix and is split at LF. Lines longer than
// MaxLineLength are reported as too long, without their bytes.
class PackLineReader
{
public:
    explicit PackLineReader(QIODevice& in) : m_in(in) {}

    // False at the end of the input.
    bool next(QByteArray* line, bool* tooLong)
    {
        // The outputs are reset on every call; any records whether this call saw a byte of a line,
        // so input that ends right after a break gives no extra empty line.
        line->clear();
        *tooLong = false;
        bool any = false;
        for (;;) {
            if (m_pos == m_buf.size()) {
                if (!fill())
                    return any;
            }
            // A CR ended the previous line, and an LF right after it belongs to that break even
            // when it opens the next chunk, so it is skipped without starting a line.
            if (m_pendingLfAfterCr) {
                m_pendingLfAfterCr = false;
                if (m_buf[m_pos] == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            any = true;
            const char* data = m_buf.constData();
            qsizetype end = m_pos;
            const qsizetype size = m_buf.size();
            // Only one terminator is searched for: in Windows mode a lone LF stays inside the
            // line, and in Unix mode a CR does until the chop below.
            if (m_unixLines) {
                while (end < size && data[end] != '\n')
                    ++end;
            } else {
                while (end < size && data[end] != '\r')
                    ++end;
            }
            // Bytes are appended chunk by chunk, so the length cap applies to the whole line and
            // not to each piece.
            append(line, tooLong, data + m_pos, end - m_pos);
            // With no terminator in this chunk the loop refills and keeps appending; at end of
            // input the partial line is returned through the fill check above.
            if (end == size) {
                m_pos = end;
                continue; // the line goes on in the next chunk
            }
            m_pos = end + 1;
            // In Unix mode a CR before the LF is dropped, so CR LF lines after a first chunk that
            // held none still come out without the CR.
            if (!m_unixLines)
                m_pendingLfAfterCr = true;
            else if (line->endsWith('\r'))
                line->chop(1);
            return true;
        }
    }

private:
    bool fill()
    {
        // An empty read ends the input. Unix mode is decided once, from the first chunk: LF
        // present and CR absent. A file holding neither stays in Windows mode, which reads it the
        // same way.
        m_buf = m_in.read(kChunk);
        m_pos = 0;
        if (m_buf.isEmpty())
            return false;
        if (m_first) {
            m_first = false;
            m_unixLines = !m_buf.contains('\r') && m_buf.contains('\n');
        }
        return true;
    }

    void append(QByteArray* line, bool* tooLong, const char* p, qsizetype n)
    {
        if (*tooLong)
            return;
        // Once a line passes MaxLineLength its bytes are dropped and later pieces are ignored, but
        // next() still reads on to the line's end, so the following line starts in the right
        // place.
        if (line->size() + n > packformat::MaxLineLength) {
            *tooLong = true;
            line->clear();
            return;
        }
        line->append(p, n);
    }

    QIODevice& m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    // m_first means the line-ending guess is still to be made; m_pendingLfAfterCr means the last
    // line ended at a CR whose LF may come next.
    bool m_first = true;
    bool m_unixLines = false;
    bool m_pendingLfAfterCr = false;
};

bool startsWithComment(const QByteArray& line)
{
    return line.startsWith("/*");
}

QString decodeField(QByteArrayView bytes)
{
    return cp1252::toUnicode(bytes);
}

bool holdsLineBreak(QByteArrayView bytes)
{
    return bytes.contains('\r') || bytes.contains('\n');
}

QByteArray baseAddressBytes(const QString& base, QString* error)
{
    // A base address is written as it stands only when every character has a Windows-1252 byte and
    // none is "§" or a control character; otherwise its URL-encoded form is used.
    bool plain = cp1252::canEncode(base) && !base.contains(QChar(0xA7));
    for (QChar c : base) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            plain = false;
    }
    QByteArray out = plain ? cp1252::fromUnicode(base) : QUrl(base, QUrl::TolerantMode).toEncoded();
    // The check runs on the result, since the URL form may still hold a byte below 0x20 or "§";
    // such a byte would split a line or the address field, so the pack is refused.
    for (char c : out) {
        if (static_cast<uchar>(c) < 0x20 || c == kSection) {
            *error =
                QStringLiteral("the address \"%1\" cannot be written into a pack list").arg(base);
            return {};
        }
    }
    if (!out.endsWith('/'))
        out += '/';
    return out;
}

} // namespace

QByteArray packFixedKey()
{
    // The lengths match the static_asserts in the header: 18 key bytes, 8 header-word bytes and 8
    // marker bytes.
    return QByteArray(packformat::FixedKey.data(), 18);
}
QByteArray packHeaderWord()
{
    return QByteArray(packformat::HeaderWord.data(), 8);
}
QByteArray packHeaderMarker()
{
    return QByteArray(packformat::HeaderMarkerBytes.data(), 8);
}

// ---------------------------------------------------------------- writer

QString packOutputPath(const QString& folder, const QString& nameText)
{
    // Example: folder "/p" and name "sun" give "/p/sun.wlp", while the name "Sun.WLP" is kept as
    // it is.
    QString dir = folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    QString name = nameText;
    if (name.right(4).toUpper() != QLatin1String(".WLP"))
        name += QLatin1String(".wlp");
    return dir + name;
}

QString packSizeText(qint64 bytes, const QLocale& locale)
{
    // A separator that is empty or has no Windows-1252 byte becomes a space, since the size text
    // is written in that code page.
    QString sep = locale.groupSeparator();
    if (sep.isEmpty() || !cp1252::canEncode(sep))
        sep = QStringLiteral(" ");
    // The sign is written on its own, and the grouping works on the digits of the absolute value.
    const QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    QString out;
    if (bytes < 0)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before digit i when a multiple of three digits remain from i on: with
        // "," as the separator, 1234567 gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QByteArray packImageAddress(const QByteArray& baseAddress, const QString& fileName)
{
    // This is the same test as for the base address, except that DEL passes. A name that fails it
    // is percent-encoded whole, and the base bytes are added unchanged.
    bool plain = cp1252::canEncode(fileName) && !fileName.contains(QChar(0xA7));
    for (QChar c : fileName) {
        if (c.unicode() < 0x20)
            plain = false;
    }
    return baseAddress +
           (plain ? cp1252::fromUnicode(fileName) : QUrl::toPercentEncoding(fileName));
}

QByteArray packBytes(const PackContent& content, QString* error)
{
    // An empty list writes nothing; error receives the reason and must not be null here.
    if (content.images.isEmpty()) {
        *error = QStringLiteral("there are no pictures to list");
        return {};
    }
    // baseAddressBytes returns an empty result only after it has set error.
    const QByteArray base = baseAddressBytes(content.baseAddress, error);
    if (base.isEmpty())
        return {};

    QByteArray out;
    QByteArray password;
    // A protected pack opens with a header line holding the header word and the password,
    // enciphered under the fixed key. The cipher works per byte position, so the first eight bytes
    // are the marker whatever the password.
    if (content.password) {
        password = cp1252::fromUnicode(*content.password);
        const QByteArray header =
            encipherText(QByteArray(packHeaderWord() + password), packFixedKey());
        // A CR or LF in the enciphered header would end the line early when it is read back, so
        // that password is refused.
        if (holdsLineBreak(header)) {
            *error = QStringLiteral("this password cannot protect a pack list; choose another one");
            return {};
        }
        out += "/* " + header + "\r\n";
    }
    // The three comment lines and the blank line are never enciphered; readers skip them as
    // comments or empty lines.
    out += "/*\r\n";
    out += "/* Vek Tessorin " +
           content.stamp.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")).toLatin1() + "\r\n";
    out += "/*\r\n";
    out += "\r\n";
    for (const PackImage& img : content.images) {
        QByteArray line = packImageAddress(base, img.fileName) + kSection +
                          cp1252::fromUnicode(packSizeText(img.size, content.locale));
        // Image lines are enciphered with the password, which the cipher upper-cases, so passwords
        // that differ only in letter case give the same lines.
        if (content.password) {
            line = encipherText(line, password);
            // The CR/LF check is made line by line, and the error names the picture whose line
            // fails.
            if (holdsLineBreak(line)) {
                *error = QStringLiteral("with this password the line of \"%1\" would be cut in two "
                                        "when read; choose another password")
                             .arg(img.fileName);
                return {};
            }
        }
        out += line + "\r\n";
    }
    return out;
}

bool writePack(const QString& path, const PackContent& content, QString* error)
{
    QString reason;
    const QByteArray bytes = packBytes(content, &reason);
    // A successful packBytes is never empty, so an empty result means a refusal. Unlike packBytes,
    // error may be null here.
    if (bytes.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    // Only this step touches the disk, and the reason from writeFileAtomically goes straight to
    // error.
    return writeFileAtomically(path, bytes, error);
}

// ---------------------------------------------------------------- readers

PackCatalogue readPackCatalogue(QIODevice& in)
{
    PackCatalogue result;
    // A header line is recognised by the marker alone, without knowing the password.
    const QByteArray marker = packHeaderMarker();
    PackLineReader reader(in);
    QByteArray line;
    bool tooLong;
    while (reader.next(&line, &tooLong)) {
        if (tooLong || line.isEmpty())
            continue;
        if (line.size() < 3 && startsWithComment(line))
            continue;
        if (line.size() > 3 && line.startsWith("/* ")) {
            const QByteArray text = line.mid(3);
            if (text.startsWith(marker))
                result.password = decipherText(text, packFixedKey()).mid(8);
            continue;
        }
        // Each remaining non-empty line counts as an image, up to MaxImages. The read goes on to
        // the end, so a header found after the cap still counts.
        if (result.imageCount < packformat::MaxImages)
            ++result.imageCount;
    }
    return result;
}

QList<PackListEntry> readPackListing(QIODevice& in, const QByteArray& password)
{
    QList<PackListEntry> entries;
    PackLineReader reader(in);
    QByteArray line;
    bool tooLong;
    while (reader.next(&line, &tooLong)) {
        // Comment and empty lines are recognised on the raw bytes, before any deciphering.
        if (tooLong || line.isEmpty() || startsWithComment(line))
            continue;
        if (!password.isEmpty())
            line = decipherText(line, password);
        PackListEntry e;
        // The address is the text before the first "§", and the size is the text up to the next
        // "§" if there is one, so any further fields are ignored.
        const qsizetype sep = line.indexOf(kSection);
        if (sep < 0) {
            e.address = decodeField(line);
            e.sizeText = QStringLiteral("???");
        } else {
            e.address = decodeField(QByteArrayView(line).first(sep));
            const QByteArrayView rest = QByteArrayView(line).sliced(sep + 1);
            const qsizetype sep2 = rest.indexOf(kSection);
            e.sizeText = decodeField(sep2 < 0 ? rest : rest.first(sep2));
        }
        entries.append(std::move(e));
        // Reading stops at the cap, whereas the catalogue pass reads to the end.
        if (entries.size() >= packformat::MaxImages)
            break;
    }
    return entries;
}

QString readPackBaseAddress(QIODevice& in, const QByteArray& password)
{
    PackLineReader reader(in);
    QByteArray line;
    QByteArray chosen;
    bool tooLong;
    while (reader.next(&line, &tooLong)) {
        if (tooLong)
            continue;
        // As in the listing pass, only non-empty, non-comment lines are deciphered.
        if (!password.isEmpty() && !line.isEmpty() && !startsWithComment(line))
            line = decipherText(line, password);
        // Every line read, including comments and empty lines, becomes the candidate. The first
        // line starting with "http:/" in any letter case ends the search; otherwise the file's
        // last line is used.
        chosen = line;
        if (line.left(6).toUpper() == "HTTP:/")
            break;
    }
    // The candidate is empty for an empty file or when the last line is empty and no http line
    // came before it.
    if (chosen.isEmpty())
        return {};
    const qsizetype lastSlash = chosen.lastIndexOf('/');
    const QByteArray folder = lastSlash < 0 ? chosen : chosen.left(lastSlash);
    return decodeField(folder) + u'/';
}

namespace {
// Opens the file read-only and runs one pass over it; a file that cannot be opened gives a default
// Result: zero images, no entries or an empty address.
template <typename Result, typename Pass> Result readFile(const QString& path, Pass pass)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result{};
    return pass(f);
}
} // namespace

PackCatalogue readPackCatalogue(const QString& path)
{
    return readFile<PackCatalogue>(path, [](QIODevice& in) { return readPackCatalogue(in); });
}

QList<PackListEntry> readPackListing(const QString& path, const QByteArray& password)
{
    return readFile<QList<PackListEntry>>(
        path, [&](QIODevice& in) { return readPackListing(in, password); });
}

QString findPackAddress(const QString& appFolder, const QString& packFileName,
                        const QByteArray& password)
{
    // With an empty appFolder the pack file name is used as it is, relative to the working folder.
    QString dir = appFolder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return readFile<QString>(dir + packFileName,
                             [&](QIODevice& in) { return readPackBaseAddress(in, password); });
}
