// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/lang/failuretext.h"

#include "core/lang/languagefiles.h"

#include <QHash>

namespace {

// The built-in texts, for a language file that gives none.
QString builtInText(FailureCode code)
{
    static const QHash<FailureCode, QString> texts = {
        {FailureCode::PictureUnreadable, QStringLiteral("Impossibile leggere l'immagine %1: %2")},
        {FailureCode::PictureUndecodable,
         QStringLiteral("Impossibile decodificare l'immagine %1: %2")},
        {FailureCode::PictureTooLarge,
         QStringLiteral("L'immagine %1 è troppo grande da mostrare (%2 pixel).")},
        {FailureCode::NoPictureShown,
         QStringLiteral("Nessuna delle ultime %3 immagini si è potuta mostrare; l'ultima, %1: %2")},
        {FailureCode::NoFolderTicked,
         QStringLiteral("Nessuna cartella spuntata: spunta una cartella nella lista delle cartelle "
                        "per usarne le immagini.")},
        {FailureCode::NoPictures,
         QStringLiteral("Le cartelle spuntate non contengono immagini: aggiungi o spunta una "
                        "cartella con immagini JPEG.")},
        {FailureCode::DownloadFailed, QStringLiteral("Impossibile scaricare %1: %2")},
        {FailureCode::FolderGone, QStringLiteral("La cartella %1 non c'è più (rimossa o smontata): "
                                                 "le sue immagini sono state tolte dalla lista.")},
        {FailureCode::FolderUnreadable, QStringLiteral("Impossibile leggere la cartella %1: %2")},
        {FailureCode::WallpaperNotComposed,
         QStringLiteral("Impossibile comporre lo sfondo da %1: %2")},
        {FailureCode::WallpaperNotSet,
         QStringLiteral("Il desktop non ha accettato il nuovo sfondo: %2")},
        {FailureCode::NoDesktopBackend,
         QStringLiteral("Parvela non sa impostare lo sfondo su questo desktop (%1): scegli un modo "
                        "con PARVELA_WALLPAPER_BACKEND.")},
        {FailureCode::FileNotWritten, QStringLiteral("Impossibile scrivere %1: %2")},
    };
    return texts.value(code);
}

// "%1", "%2" and "%3" put in one pass: a file name that holds "%2" stays as
// it is, and a text may use its arguments in any order, or leave one out.
QString fillIn(const QString& text, const QString (&args)[3])
{
    QString out;
    out.reserve(text.size() + args[0].size() + args[1].size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'3') {
            out += args[text[i + 1].unicode() - u'1'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

namespace languagekeys {

const QStringList& failures()
{
    static const QStringList keys = [] {
        QStringList k;
        for (int c = int(FailureCode::None) + 1; c <= int(FailureCode::FileNotWritten); ++c)
            k.append(failureKey(FailureCode(c)));
        return k;
    }();
    return keys;
}

} // namespace languagekeys

QString failureKey(FailureCode code)
{
    switch (code) {
    case FailureCode::None:
        return {};
    case FailureCode::PictureUnreadable:
        return QStringLiteral("failPICTUREread");
    case FailureCode::PictureUndecodable:
        return QStringLiteral("failPICTUREdecode");
    case FailureCode::PictureTooLarge:
        return QStringLiteral("failPICTUREbig");
    case FailureCode::NoPictureShown:
        return QStringLiteral("failNOPICTUREshown");
    case FailureCode::NoFolderTicked:
        return QStringLiteral("failNOFOLDER");
    case FailureCode::NoPictures:
        return QStringLiteral("failNOPICTURES");
    case FailureCode::DownloadFailed:
        return QStringLiteral("failDOWNLOAD");
    case FailureCode::FolderGone:
        return QStringLiteral("failFOLDERgone");
    case FailureCode::FolderUnreadable:
        return QStringLiteral("failFOLDERread");
    case FailureCode::WallpaperNotComposed:
        return QStringLiteral("failCOMPOSE");
    case FailureCode::WallpaperNotSet:
        return QStringLiteral("failSETTER");
    case FailureCode::NoDesktopBackend:
        return QStringLiteral("failNOBACKEND");
    case FailureCode::FileNotWritten:
        return QStringLiteral("failWRITE");
    }
    return {};
}

QString failureText(const Failure& failure, const LanguageTexts& texts)
{
    if (!failure.failed())
        return {};
    QString text = texts.mainText(failureKey(failure.code));
    if (text.isEmpty())
        text = builtInText(failure.code);
    // The system's reason may end in a full stop of its own, or a line break.
    QString reason = failure.reason.trimmed();
    reason.replace(u'\n', u' ');
    return fillIn(text, {failure.subject, reason, QString::number(failure.count)});
}
