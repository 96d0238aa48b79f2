// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/packmaker.h"

#include "core/packs/packformat.h"
#include "core/util/clock.h"
#include "core/util/fileutil.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

std::optional<PackProposal> proposePack(const QString& folderPath, const QString& siteAddress,
                                        const QString& prefix)
{
    if (folderPath.isEmpty())
        return std::nullopt;
    // section with -1 takes the text after the last "/": "/photos/Sea and sky" gives "Sea and
    // sky". A path ending in "/" gives an empty name, so the proposal is the prefix alone.
    const QString ownName = folderPath.section(u'/', -1);
    QString name = prefix + ownName;
    // Only spaces are replaced. Other characters go unchanged into both the address and the file
    // name.
    name.replace(u' ', u'_');
    // The site address is joined as it stands, so it must already end in "/". With prefix "001_",
    // the name "001_Sea_and_sky" gives the address site + "001_Sea_and_sky/" and the file
    // "001_Sea_and_sky.wlp".
    return PackProposal{siteAddress + name + u'/', name + QStringLiteral(".wlp")};
}

QString packAddressPlaceholder()
{
    return QStringLiteral("http://[YourDomainHere]/[YourFolderHere]/");
}

QString packAddressProblem(const QString& address)
{
    // The placeholders are looked for first and without regard to case. The message then names the
    // placeholder left in, rather than giving the general complaint about the address.
    for (const QLatin1String piece :
         {QLatin1String("[YourDomainHere]"), QLatin1String("[YourFolderHere]")}) {
        if (address.contains(piece, Qt::CaseInsensitive))
            return QStringLiteral("\"%1\" still holds the placeholder %2").arg(address, piece);
    }
    // Only the scheme and the host are judged: the rest is the folder's own
    // name, which the pack lists as it is.
    const QUrl url(address);
    const QString scheme = url.scheme();
    // An address with no scheme or host, such as "pics/", has an empty host and is refused.
    // Schemes other than http and https are refused even when the URL parses.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("\"%1\" is not an absolute http:// or https:// address").arg(address);
    return {};
}

QString packListPath(const QString& folder, const QString& nameText)
{
    // withSlash makes sure a separator stands between the folder and the name.
    return packOutputPath(withSlash(folder), nameText);
}

QString sheetPathFor(const QString& folder)
{
    return withSlash(folder) + QStringLiteral("wlp_preview.jpg");
}

QList<FolderFile> packPictures(QList<FolderFile> files)
{
    // Both tests ignore letter case, so "WLP_PREVIEW.JPG" and "old.WLP" are dropped too. Other
    // pictures keep their order.
    files.removeIf([](const FolderFile& f) {
        return f.name.compare(QLatin1String("wlp_preview.jpg"), Qt::CaseInsensitive) == 0 ||
               f.name.endsWith(QLatin1String(".wlp"), Qt::CaseInsensitive);
    });
    return files;
}

QStringList packFilePaths(const PackJob& job)
{
    QStringList paths;
    paths.reserve(job.files.size());
    // Each name is joined onto the folder in the job's order, which the sheet then follows.
    const QString folder = withSlash(job.folder);
    for (const FolderFile& f : job.files)
        paths.append(folder + f.name);
    return paths;
}

PackJobResult writePackList(const PackJob& job, const Clock& clock)
{
    PackJobResult result;
    // Native separators are used only in the messages; the job's own path is kept for the write.
    const QString where = QDir::toNativeSeparators(job.outputPath);
    // An empty list is refused before any file is looked at or written.
    if (job.files.isEmpty()) {
        result.error = QStringLiteral("%1: there are no pictures to list").arg(where);
        return result;
    }

    PackContent content;
    content.baseAddress = job.address;
    content.password = job.password;
    // The date comes from the clock passed in rather than the system time, so callers choose it.
    content.stamp = clock.now();
    content.locale = QLocale();
    content.images.reserve(job.files.size());
    const QString folder = withSlash(job.folder);
    for (const FolderFile& f : job.files) {
        const QFileInfo info(folder + f.name);
        // isFile is false both for a missing name and for one that is now a folder. The loop stops
        // before writePack, so nothing is written.
        if (!info.isFile()) {
            result.error = QStringLiteral("%1 was not written: %2 is no longer there")
                               .arg(where, QDir::toNativeSeparators(info.filePath()));
            return result;
        }
        // The size is read now, not taken from the listing, so a picture changed since it was
        // listed is recorded as it is.
        content.images.append({f.name, info.size()});
    }

    QString reason;
    if (!writePack(job.outputPath, content, &reason)) {
        // writePack names the file when the disk refuses; its other reasons
        // do not, so the file goes in front.
        result.error = reason.contains(where) ? reason : where + QStringLiteral(": ") + reason;
        return result;
    }
    // ok is set only after writePack succeeds. Every early return leaves it false and carries an
    // error.
    result.ok = true;
    return result;
}
