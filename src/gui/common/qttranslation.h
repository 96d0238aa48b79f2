// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The texts of Qt's own dialogs (file, font and colour pickers, message box
// buttons) in the language the user chose: Qt's translation "qtbase_<locale>"
// from the folder Qt was installed with them.

#include <QString>
#include <QTranslator>

#include <memory>

class QtTranslation
{
public:
    QtTranslation() = default;
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    // Makes `locale` ("de", "pt_BR") the language of Qt's dialogs, in place
    // of the one used so far. Qt's own texts are English: when Qt has no
    // translation for the locale, the previous one is taken away all the
    // same. An empty locale changes nothing. True when a translation is in
    // use afterwards.
    bool use(const QString& locale);
    // The locale of the translation in use; empty for none.
    QString locale() const { return m_locale; }

    // Where Qt's translations are looked for.
    static QString folder();

private:
    void drop();

    std::unique_ptr<QTranslator> m_translator;
    QString m_locale;
};
