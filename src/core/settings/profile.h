// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Profile files (settings and language files): "[section]" lines and
// "key=value" entries, names matched without regard to case, missing reads as
// empty. Writes create or replace one entry and keep every other line byte for
// byte; every write replaces the file atomically.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

struct ProfileEntry
{
    QString section;
    QString key;
    QString value;
};

class ProfileDocument;

// One profile file on disk. Cheap to construct; parsed contents are shared
// through a process-wide cache that is checked against the file's identity,
// size and modification time, so repeated reads of an unchanged file do not
// parse it again.
class ProfileFile
{
public:
    // Values are returned with at most this many characters.
    static constexpr int MaxValueLength = 255;
    // Larger files read as empty and are never rewritten.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    explicit ProfileFile(QString path);

    const QString& path() const { return m_path; }

    // The value of the first matching key in the first matching section:
    // blanks trimmed, one pair of outer quotes removed, cut at a NUL and at
    // MaxValueLength characters. Empty when anything is missing or unreadable.
    QString read(QStringView section, QStringView key) const;

    // Creates or replaces one entry. False (and the file untouched) when the
    // file cannot be read or written, or when a name or value would break the
    // line structure (line breaks, NUL, "=" in a key, "]" in a section).
    bool write(const QString& section, const QString& key, const QString& value,
               QString* error = nullptr);

    // The same file as one write() per entry in this order, written once.
    // Entries that write() would refuse are skipped and make the result false.
    bool writeMany(const QList<ProfileEntry>& entries, QString* error = nullptr);

    // The parsed contents for many reads at once (never null).
    std::shared_ptr<const ProfileDocument> snapshot() const;

private:
    QString m_path;
};

// Parsed contents of one profile file. Immutable once shared; set() is used on
// private copies by the writer.
class ProfileDocument
{
public:
    enum class Encoding
    {
        Utf8,
        Cp1252
    };

    ProfileDocument() = default;
    static ProfileDocument parse(const QByteArray& bytes);

    QString value(QStringView section, QStringView key) const;
    // Whether a "[section]" line is there, entries or none.
    bool hasSection(QStringView section) const;
    Encoding encoding() const { return m_encoding; }

    // Applies one entry; false with a reason when the entry is refused.
    bool set(const QString& section, const QString& key, const QString& value, QString* error);
    QByteArray serialize() const;

private:
    enum Eol : quint8
    {
        NoEol,
        CrLf,
        Lf,
        Cr
    };
    struct Line
    {
        QByteArray bytes; // without the line end
        Eol eol = NoEol;
    };
    struct Section
    {
        QString foldedName;             // empty for the lines before the first section
        std::vector<Line> lines;        // header line first, when there is one
        QHash<QString, qsizetype> keys; // folded key -> index of its first entry
        bool indexed = false;           // keys is filled; else the lines are searched
    };

    QString decode(QByteArrayView bytes) const;
    QByteArray encode(const QString& text) const;
    void indexSection(Section& s) const;
    // The line of the first entry of the key in the section; -1 when none.
    qsizetype entryLine(const Section& s, const QString& foldedKey) const;
    void convertToUtf8();
    Section* findSection(QStringView folded);
    const Section* findSection(QStringView folded) const;

    Encoding m_encoding = Encoding::Utf8;
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> first section
};
