// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/browser/filelist.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

QList<QRegularExpression> patternExpressions(const QString& pattern)
{
    QList<QRegularExpression> out;
    for (const QString& part : pattern.split(u';', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.isEmpty() || p == QLatin1String("*.*") || p == QLatin1String("*"))
            return {}; // everything
        out.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                          p, QRegularExpression::UnanchoredWildcardConversion),
                                      QRegularExpression::CaseInsensitiveOption));
        out.last().setPattern(QStringLiteral("\\A(?:") + out.last().pattern() +
                              QStringLiteral(")\\z"));
    }
    return out;
}

} // namespace

bool fileNameLess(const QString& a, const QString& b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return a < b;
}

QList<FolderFile> listFolderFiles(const QString& folder, const QString& pattern, bool* ok)
{
    QList<FolderFile> files;
    const QDir dir(folder);
    const bool readable = !folder.isEmpty() && dir.exists() && dir.isReadable();
    if (ok)
        *ok = readable;
    if (!readable)
        return files;

    const QList<QRegularExpression> matchers = patternExpressions(pattern);
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (name.startsWith(u'.'))
            continue;
        if (!matchers.isEmpty() &&
            std::none_of(matchers.cbegin(), matchers.cend(),
                         [&](const QRegularExpression& re) { return re.match(name).hasMatch(); }))
            continue;
        files.append({name, info.size()});
    }
    std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) {
        return fileNameLess(a.name, b.name);
    });
    return files;
}

qint64 totalSize(const QList<FolderFile>& files)
{
    qint64 sum = 0;
    for (const FolderFile& f : files)
        sum += f.size;
    return sum;
}
