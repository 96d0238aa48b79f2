// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Pack lists ("*.wlp"): the writer and the three reader passes. A pack list is
// Windows-1252 bytes in CR LF lines; image lines are "address§size", and in a
// protected pack every image line is enciphered with the pack password.

#include "core/packs/packcipher.h"
#include "core/packs/packconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

class QIODevice;

namespace packformat {

inline constexpr std::string_view FixedKey = PARVELA_PACK_FIXED_KEY;
inline constexpr std::string_view HeaderWord = PARVELA_PACK_HEADER_WORD;
static_assert(FixedKey.size() == 18, "PARVELA_PACK_FIXED_KEY must have 18 characters");
static_assert(HeaderWord.size() == 8, "PARVELA_PACK_HEADER_WORD must have 8 characters");

constexpr bool isPrintableAscii(std::string_view s)
{
    for (char c : s) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}
static_assert(isPrintableAscii(FixedKey) && isPrintableAscii(HeaderWord),
              "the pack's fixed values must be printable ASCII");

// The encipherment of HeaderWord under FixedKey: the first eight bytes of
// every protection header, whatever the password.
inline constexpr std::array<char, 8> HeaderMarkerBytes =
    packcipher::encryptFixed<8>(HeaderWord, FixedKey);

// Limits for pack lists from strangers: longer lines are ignored by every
// pass, and image lines past the cap are neither counted nor listed.
inline constexpr qsizetype MaxLineLength = 8 * 1024;
inline constexpr int MaxImages = 100'000;

} // namespace packformat

// The fixed values as byte strings.
QByteArray packFixedKey();
QByteArray packHeaderWord();
QByteArray packHeaderMarker();

// ---------------------------------------------------------------- writer

struct PackImage
{
    QString fileName; // as stored on disk
    qint64 size = 0;  // bytes
};

struct PackContent
{
    QString baseAddress;             // "/" is added when missing
    QList<PackImage> images;         // in list order
    std::optional<QString> password; // set: a protected pack
    QDateTime stamp;                 // the dated comment line
    QLocale locale;                  // group separator of the size texts
};

// folder + name, with ".wlp" appended unless the name ends in it (any case).
QString packOutputPath(const QString& folder, const QString& nameText);

// "#,##0" with the locale's group separator and ASCII digits.
QString packSizeText(qint64 bytes, const QLocale& locale);

// The address of one image: the base address followed by the file name. A
// name the code page cannot hold, or one holding "§" or a line break, goes in
// percent-encoded as UTF-8 so the address still reaches the file.
QByteArray packImageAddress(const QByteArray& baseAddress, const QString& fileName);

// The file's bytes; empty with a reason when there is nothing to write or a
// line would not survive reading (an enciphered line holding CR or LF).
QByteArray packBytes(const PackContent& content, QString* error);

// Writes the pack list atomically at path. Nothing is written when there are
// no images or when packBytes refuses.
bool writePack(const QString& path, const PackContent& content, QString* error);

// ---------------------------------------------------------------- readers

struct PackCatalogue
{
    int imageCount = 0;
    QByteArray password; // empty for a plain pack
};

struct PackListEntry
{
    QString address;
    QString sizeText; // "???" when the line has no "§"
};

// Catalogue pass: counts the image lines and finds the pack password.
PackCatalogue readPackCatalogue(QIODevice& in);
PackCatalogue readPackCatalogue(const QString& path);

// Listing pass: the image lines, deciphered with the password when it is set.
QList<PackListEntry> readPackListing(QIODevice& in, const QByteArray& password);
QList<PackListEntry> readPackListing(const QString& path, const QByteArray& password);

// Base-address pass: the folder address of the first "http:/" line, or else
// of the last line; lines of a protected pack are deciphered first when the
// password is given. Empty when the file is missing or the line is empty.
QString readPackBaseAddress(QIODevice& in, const QByteArray& password);
QString findPackAddress(const QString& appFolder, const QString& packFileName,
                        const QByteArray& password = {});
