// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A failure in the user's words: the language file's text for its code, with
// the file, folder or address and the system's reason put in; the built-in
// Italian text where the file has none.

#include "core/util/failure.h"

#include <QStringList>

struct LanguageTexts;

namespace languagekeys {

// "Main": one text per failure code. "%1" stands for the file, folder or
// address, "%2" for the system's reason, "%3" for a number of pictures.
const QStringList& failures();

} // namespace languagekeys

// The "Main" key of a code's text; empty for FailureCode::None.
QString failureKey(FailureCode code);

// The failure as the current language says it; empty when nothing failed.
QString failureText(const Failure& failure, const LanguageTexts& texts);
