// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/visibletexts.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

// These helpers collect what a window shows as text and what a language file offers.
// languageFileValues reads each key's value, visibleTexts pairs each visible text with the name of
// its control, and sharedCaptions reports buttons whose captions are the same once access-key
// marks and letter case are removed. A test compares the first two results and expects the third
// to be empty.
QSet<QString> languageFileValues(const QString& path)
{
    QSet<QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Comment lines, section headers and lines without "=" are skipped. The value is
        // everything after the first "=", so "a=b=c" gives "b=c".
        if (line.startsWith(u';') || line.startsWith(u'[') || eq < 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // "§" is how the file writes a line break inside a value.
        value.replace(QChar(0x00A7), u'\n');
        values.insert(value);
    }
    return values;
}

QList<std::pair<QString, QString>> visibleTexts(QWidget* window)
{
    QList<std::pair<QString, QString>> texts;
    auto add = [&texts](const QString& name, const QString& text) {
        // Blank or whitespace-only texts are left out, and kept texts are trimmed, so they compare
        // with trimmed file values.
        if (!text.trimmed().isEmpty())
            texts.append({name, text.trimmed()});
    };
    add(QStringLiteral("title"), window->windowTitle());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo checks visibility relative to the window, so a widget under a hidden parent
        // is skipped even when the window itself is not shown.
        if (!w->isVisibleTo(window))
            continue;
        // The tip is checked for every visible widget, not only buttons, labels and frames.
        add(w->objectName() + QStringLiteral(" tip"), w->toolTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(w->objectName(), b->text());
        else if (auto* l = qobject_cast<QLabel*>(w))
            add(w->objectName(), l->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            add(w->objectName(), g->title());
    }
    return texts;
}

QStringList sharedCaptions(QWidget* window)
{
    QStringList shared;
    QHash<QString, QString> seen;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        QString caption = b->text();
        // Only an "&" not followed by another "&" is removed: "&Save" becomes "Save", and "A && B"
        // becomes "A & B".
        caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        caption = caption.trimmed().toCaseFolded();
        if (!b->isVisibleTo(window) || caption.isEmpty())
            continue;
        if (seen.contains(caption))
            shared.append(QStringLiteral("%1 and %2 both read \"%3\"")
                              .arg(b->objectName(), seen.value(caption), caption));
        // The newer button replaces the older one under the caption, so three matching buttons
        // give two lines, each naming the button before it.
        seen.insert(caption, b->objectName());
    }
    return shared;
}
