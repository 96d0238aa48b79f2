// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a window shows a user as text, for the tests that hold it against a
// language file: every caption must be one the file gives, and no two
// buttons may share one.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

// Every value the file at `path` has, in any section, "§" read as a line
// break.
QSet<QString> languageFileValues(const QString& path);

// The window's title, and its visible buttons' captions and tips, labels and
// frames' captions, each after the name of its control ("<name> tip" for a
// tip).
QList<std::pair<QString, QString>> visibleTexts(QWidget* window);

// One line for each caption that two visible buttons of the window share
// (compared without access-key marks and letter case).
QStringList sharedCaptions(QWidget* window);
