// SPDX-License-Identifier: GPL-3.0-or-later

// Settings and language files from a stranger or a hand edit: parse, read
// every key, write one entry, parse the result again. The written entry must
// read back as a read gives it, and every other entry must read as before.

#include "core/settings/profile.h"
#include "core/util/cp1252.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDebug>
#include <QList>
#include <QPair>

#include <cstdlib>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// What a read gives for a value written as it stands: blanks trimmed, one
// pair of outer quotes removed, at most MaxValueLength characters.
QString expectedRead(QString v)
{
    while (!v.isEmpty() && isBlank(v.front()))
        v.remove(0, 1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == u'"' || q == u'\'') && v.back() == q)
            v = v.sliced(1, v.size() - 2);
    }
    if (v.size() > ProfileFile::MaxValueLength) {
        qsizetype n = ProfileFile::MaxValueLength;
        if (v.at(n - 1).isHighSurrogate())
            --n;
        v.truncate(n);
    }
    return v;
}

// The names the file appears to hold, found line by line much as a person
// reading it would: "[name" up to "]" for sections, text before "=" for keys.
QList<QPair<QString, QString>> namesIn(const QString& text)
{
    QList<QPair<QString, QString>> names;
    QString section;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).toString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            names.append({section, line.first(eq).toString()});
        if (names.size() > 2000)
            break;
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = QString::fromStdString(in.ConsumeRandomLengthString(40));
    const QString key = QString::fromStdString(in.ConsumeRandomLengthString(40));
    const QString value = QString::fromStdString(in.ConsumeRandomLengthString(400));
    const QByteArray bytes = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());

    const ProfileDocument before = ProfileDocument::parse(bytes);
    const QString text = before.encoding() == ProfileDocument::Encoding::Utf8
                             ? QString::fromUtf8(bytes)
                             : cp1252::toUnicode(bytes);
    QString r = text;
    r.replace(u'\r', u'\n');
    const auto names = namesIn(r);
    QList<QString> oldValues;
    for (const auto& [s, k] : names)
        oldValues.append(before.value(s, k));

    // Unchanged, the document is written back byte for byte.
    if (before.serialize() != bytes) {
        qWarning() << "not written back as read:" << bytes;
        std::abort();
    }

    ProfileDocument edited = before;
    QString error;
    if (!edited.set(section, key, value, &error))
        return 0;
    const ProfileDocument after = ProfileDocument::parse(edited.serialize());

    if (after.value(section, key) != expectedRead(value)) {
        qWarning() << "written entry reads back changed:" << section << key << value
                   << after.value(section, key) << edited.serialize();
        std::abort();
    }
    const QString foldedSection = section.trimmed().toCaseFolded();
    const QString foldedKey = key.trimmed().toCaseFolded();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (s.trimmed().toCaseFolded() == foldedSection && k.trimmed().toCaseFolded() == foldedKey)
            continue;
        if (after.value(s, k) != oldValues[i]) {
            qWarning() << "another entry changed:" << s << k << oldValues[i] << after.value(s, k);
            std::abort();
        }
    }
    return 0;
}
