// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the real-desktop tests check, shared by their files: the settings
// Parvela starts with, how much of the screen changed, and the tray icon as
// the session's StatusNotifierWatcher lists it and a panel clicks it.

#include "support/processresult.h"

#include <QByteArray>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Settings that name one ticked folder; "stretch" fills every screen whole.
QByteArray settingsFor(const QString& folder, bool acrossScreens = false);

// The share of pixels in which two pictures of one size differ.
double changedShare(const QImage& a, const QImage& b);

// `gdbus call --session` with `arguments` on the session of `environment`.
ProcessResult sessionCall(const QProcessEnvironment& environment, const QStringList& arguments,
                          int timeoutSeconds = 5);

// A property of the session's org.kde.StatusNotifierWatcher, as gdbus prints it.
QString watcherProperty(const QProcessEnvironment& environment, const QString& property);

// The items the watcher lists, each as "service/path".
QStringList watcherItems(const QProcessEnvironment& environment);

// What a panel sends when the icon of `item` ("service/path") is clicked.
ProcessResult activateItem(const QProcessEnvironment& environment, const QString& item);
