// SPDX-License-Identifier: GPL-3.0-or-later

// A language file from a stranger: every text of the window, the menus and
// the hover balloons read from it, as loading a language does.

#include "core/lang/languagefiles.h"
#include "core/settings/profile.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace {

// A new name for every input: the settings reader caches parsed files by
// their stamp, and a rewrite within the clock's granularity could keep it.
QString scratchFile()
{
    static quint64 serial = 0;
    const QString dir = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    return dir + QStringLiteral("/parvela-fuzz-language-%1-%2.lang").arg(::getpid()).arg(++serial);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFile();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const LanguageTexts texts = readLanguageTexts(path);
    QFile::remove(path);
    // A value is at most ProfileFile::MaxValueLength characters; each "§"
    // becomes a two-character line break.
    auto bounded = [](const QHash<QString, QString>& table) {
        for (const QString& v : table) {
            if (v.isEmpty() || v.size() > 2 * ProfileFile::MaxValueLength)
                return false;
        }
        return true;
    };
    if (!bounded(texts.main) || !bounded(texts.menu))
        std::abort();
    const HoverTexts hovers = texts.hoverTexts();
    if (hovers.size() > texts.main.size())
        std::abort();
    return 0;
}
