// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/lang/tessorintexts.h"

#include "core/lang/languagefiles.h"

namespace tessorintexts {

namespace {

// The one table every lookup in text() reads. It is a function-local static, so it starts empty at
// first use, and every lookup gives its built-in text until use() is called.
QHash<QString, QString>& current()
{
    static QHash<QString, QString> texts;
    return texts;
}

} // namespace

// The keys read() asks the file for, in this order. A key left out of this list is never read, so
// its window always shows its built-in text.
const QStringList& keys()
{
    static const QStringList names = {
        // The creator window.
        QStringLiteral("Label7"),
        QStringLiteral("Label4"),
        QStringLiteral("Label5"),
        QStringLiteral("Label1"),
        QStringLiteral("Label6"),
        QStringLiteral("Label3"),
        QStringLiteral("Label2"),
        QStringLiteral("optPSWD"),
        QStringLiteral("lblPSWD"),
        QStringLiteral("txtPSWDms"),
        QStringLiteral("Command1"),
        QStringLiteral("Command2"),
        QStringLiteral("Command3"),
        QStringLiteral("Command4"),
        QStringLiteral("Command6"),
        // Its messages.
        QStringLiteral("msgWLPOK"),
        QStringLiteral("msgWLPERR"),
        QStringLiteral("msgJPGOK"),
        QStringLiteral("msgJPGERR"),
        QStringLiteral("msgNOTWRITTEN"),
        QStringLiteral("msgNOPASSWORD"),
        QStringLiteral("msgPLACEHOLDER"),
        QStringLiteral("msgNOTHTTP"),
        QStringLiteral("msgREPLACEms"),
        QStringLiteral("msgNOFILES"),
        QStringLiteral("msgMANYmt"),
        QStringLiteral("msgMANYms"),
        QStringLiteral("msgCANCELLED"),
        QStringLiteral("msgUNREADABLE"),
        QStringLiteral("msgMORE"),
        // The disk browser.
        QStringLiteral("brwDOCUMENTS"),
        QStringLiteral("brwSHARED"),
        QStringLiteral("brwERRORmt"),
        QStringLiteral("brwERRORms"),
        // The renamer.
        QStringLiteral("renTITLE"),
        QStringLiteral("renPREFIX"),
        QStringLiteral("renRENAME"),
        QStringLiteral("renASKmt"),
        QStringLiteral("renASKms"),
        QStringLiteral("renNOTHING"),
        QStringLiteral("renFAILED"),
        QStringLiteral("renDONE"),
    };
    return names;
}

QHash<QString, QString> read(const QString& path)
{
    QHash<QString, QString> texts;
    // No file for the locale gives an empty table, so every text stays built in.
    if (path.isEmpty())
        return texts;
    for (const QString& key : keys()) {
        QString value = readLanguageValue(u"Tessorin", key, path);
        // The file's line ends become plain "\n", so "a\r\nb" turns into "a\nb".
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // An empty value is left out of the table, so the built-in text stands for that key.
        if (!value.isEmpty())
            texts.insert(key, value);
    }
    return texts;
}

void use(const QHash<QString, QString>& texts)
{
    // Replaces the whole table at once. A key absent from the new table falls back to its built-in
    // text, even if the old table had it.
    current() = texts;
}

QString text(const char* key, const QString& builtIn)
{
    // A missing key and an empty value both give builtIn, so a file cannot set a text to nothing.
    const QString value = current().value(QString::fromLatin1(key));
    return value.isEmpty() ? builtIn : value;
}

} // namespace tessorintexts
