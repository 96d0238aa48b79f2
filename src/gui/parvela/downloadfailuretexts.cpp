// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/downloadfailuretexts.h"

#include "core/lang/languagefiles.h"

// One takeMain call per text, each with its own language key, in a fixed order.
void DownloadFailureTexts::take(const LanguageTexts& texts)
{
    texts.takeMain(refused, "netFAILrefused");
    texts.takeMain(hostNotFound, "netFAILhost");
    texts.takeMain(closed, "netFAILclosed");
    texts.takeMain(noData, "netFAILnodata");
    texts.takeMain(notDone, "netFAILslow");
    texts.takeMain(tooLarge, "netFAILlarge");
    texts.takeMain(httpStatus, "netFAILhttp");
    texts.takeMain(tls, "netFAILtls");
    texts.takeMain(redirect, "netFAILredirect");
    texts.takeMain(address, "netFAILaddress");
    texts.takeMain(network, "netFAILnetwork");
    texts.takeMain(cancelled, "netFAILcancel");
    texts.takeMain(noPreview, "prvFAILEDms");
}

// Kinds sharing one text are grouped: four address problems give address and three redirect
// problems give redirect. Only texts that carry a detail go through with; a kind the switch does
// not list falls back to the failure's English text.
QString DownloadFailureTexts::reason(const DownloadFailure& failure) const
{
    using Kind = DownloadFailure::Kind;
    // A text without "%1" is taken as it stands (arg would warn and append).
    const auto with = [&failure](const QString& text) {
        // A language file's text that leaves out "%1" is returned as it is, so the detail is
        // dropped rather than appended.
        return text.contains(QLatin1String("%1")) ? text.arg(failure.detail) : text;
    };
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::NoAddress:
    case Kind::MalformedAddress:
    case Kind::NotHttp:
    case Kind::UnsupportedProtocol:
        return address;
    case Kind::NoData:
        return with(noData);
    case Kind::NotDoneInTime:
        return with(notDone);
    case Kind::TooLarge:
        return with(tooLarge);
    case Kind::HttpStatus:
        return with(httpStatus);
    case Kind::Tls:
        return with(tls);
    case Kind::InsecureRedirect:
    case Kind::TooManyRedirects:
    case Kind::RedirectRefused:
        return redirect;
    case Kind::ConnectionRefused:
        return refused;
    case Kind::HostNotFound:
        return hostNotFound;
    case Kind::ConnectionClosed:
        return closed;
    case Kind::Network:
        return with(network);
    case Kind::Cancelled:
        return cancelled;
    }
    return failure.englishText();
}

// A failure of kind None has an empty reason, so the state text comes back alone, with no colon.
QString DownloadFailureTexts::errorStateText(const DownloadFailure& failure) const
{
    const QString why = reason(failure);
    const QString state = transferStateText(StateError);
    return why.isEmpty() ? state : state + QStringLiteral(": ") + why;
}
