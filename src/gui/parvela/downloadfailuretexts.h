// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Why a download or a preview failed, in the user's language: the status
// panel ends the transfer's "11 icError" with it, and the preview loader says
// it instead of closing on nothing.

#include "core/net/download.h"

#include <QString>

struct LanguageTexts;

struct DownloadFailureTexts
{
    // Built in until a language file gives its own; "%1" is the failure's
    // detail (a duration, a size, a status number, the network's reason).
    QString refused = QStringLiteral("connessione rifiutata");               // netFAILrefused
    QString hostNotFound = QStringLiteral("server non trovato");             // netFAILhost
    QString closed = QStringLiteral("connessione chiusa dal server");        // netFAILclosed
    QString noData = QStringLiteral("tempo scaduto (nessun dato per %1)");   // netFAILnodata
    QString notDone = QStringLiteral("tempo scaduto (non finito entro %1)"); // netFAILslow
    QString tooLarge = QStringLiteral("più grande di %1");                   // netFAILlarge
    QString httpStatus = QStringLiteral("il server ha risposto HTTP %1");    // netFAILhttp
    QString tls = QStringLiteral("connessione sicura non riuscita: %1");     // netFAILtls
    QString redirect = QStringLiteral("reindirizzamento rifiutato");         // netFAILredirect
    QString address = QStringLiteral("indirizzo non valido");                // netFAILaddress
    QString network = QStringLiteral("errore di rete: %1");                  // netFAILnetwork
    QString cancelled = QStringLiteral("annullato");                         // netFAILcancel
    // The loader's text when it has nothing to show; "%1" is the reason.
    QString noPreview = QStringLiteral("Nessuna anteprima: %1"); // prvFAILEDms

    // Takes every text the file gives; the others stay as they were.
    void take(const LanguageTexts& texts);

    // The reason alone ("connessione rifiutata"); empty for no failure.
    QString reason(const DownloadFailure& failure) const;
    // The transfer state text as the status panel ends with it:
    // "11 icError: connessione rifiutata".
    QString errorStateText(const DownloadFailure& failure) const;
};
