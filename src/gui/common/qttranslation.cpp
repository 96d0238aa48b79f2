// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/common/qttranslation.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

// Takes the translator out of the application before the unique_ptr frees it, so Qt is never left
// holding a deleted translator.
QtTranslation::~QtTranslation()
{
    drop();
}

QString QtTranslation::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslation::drop()
{
    // Without an application object there is nothing to remove it from, so only the pointer is
    // freed.
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    // Keeps locale() empty whenever no translator is installed.
    m_locale.clear();
}

bool QtTranslation::use(const QString& locale)
{
    // Changes nothing and only reports whether a translation is already in use.
    if (locale.isEmpty())
        return bool(m_translator);
    if (locale == m_locale)
        return true;
    // The old translator goes before the load is tried, so a failed load leaves no translation at
    // all.
    drop();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + locale, folder())) {
        // Without the translations package the dialogs stay in English.
        qCInfo(lcShell).noquote() << "no translation of Qt's dialogs for" << locale << "in"
                                  << folder();
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    // Set last, so a later call with the same locale returns true without reloading.
    m_locale = locale;
    return true;
}
