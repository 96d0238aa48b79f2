// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/myvars.h"

#include "core/settings/atomicfile.h"
#include "core/settings/profile.h"

#include <QFileInfo>

QString langREADstr(QStringView section, QStringView key, const QString& path)
{
    QString v = ProfileFile(path).read(section, key);
    // Every "§" is replaced, not just the first: "One§Two" reads as "One\r\nTwo".
    v.replace(QChar(0x00A7), QStringLiteral("\r\n"));
    return v;
}

bool fileEXISTS(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool pathEXISTS(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

std::optional<QString> bracketNAME(const QString& text)
{
    QChar sep;
    // A backslash anywhere decides the separator, so "a/b\c.jpg" is split at "\" and gives "[c]".
    if (text.contains(u'\\'))
        sep = u'\\';
    else if (text.contains(u'/'))
        sep = u'/';
    else
        return QStringLiteral("[]");
    const QString last = text.section(sep, -1);
    // Example: "/pics/sun.jpg" gives "[sun]", while "/pics/a.b", with only three characters after
    // the last "/", gives no value.
    if (last.size() < 4)
        return std::nullopt;
    return u'[' + last.chopped(4) + u']';
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile out(path);
    // Success needs all three steps in order, and a short write counts as a failure; the reason
    // then comes from the atomic file.
    if (out.begin() && out.write(bytes) == bytes.size() && out.finish())
        return true;
    if (error)
        *error = out.failure();
    return false;
}
