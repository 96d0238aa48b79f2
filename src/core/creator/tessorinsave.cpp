// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/tessorinsave.h"

#include "core/util/atomicfile.h"
#include "core/util/cp1252.h"

#include <QDir>
#include <QFile>

namespace {

// The file is one short line; anything far larger was not written by us.
constexpr qint64 MaxSaveBytes = 1024 * 1024;

} // namespace

std::optional<TessorinSave> readTessorinSave(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly))
            file.close();
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSaveBytes)
        return std::nullopt;
    const QString text = decodeUtf8OrCp1252(file.readAll());

    // The last line read: a final line break ends that line, it does not
    // start an empty one.
    QStringList lines = text.split(QStringLiteral("\n"));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString last = lines.isEmpty() ? QString() : lines.last();
    if (last.endsWith(u'\r'))
        last.chop(1);
    if (last.isEmpty())
        return std::nullopt;

    const QStringList pieces = last.split(QChar(0xA7));
    TessorinSave save;
    save.siteAddress = pieces.at(0);
    if (pieces.size() > 1)
        save.prefix = pieces.at(1);
    return save;
}

bool writeTessorinSave(const QString& path, const QString& siteAddress, const QString& prefix,
                       QString* error)
{
    QString line = siteAddress + QChar(0xA7) + prefix;
    // A line break typed or pasted into a box would start a second line and
    // lose the first on the next read.
    line.remove(u'\r');
    line.remove(u'\n');
    const QByteArray bytes =
        (cp1252::canEncode(line) ? cp1252::fromUnicode(line) : line.toUtf8()) + "\r\n";

    return writeFileAtomically(path, bytes, error);
}
