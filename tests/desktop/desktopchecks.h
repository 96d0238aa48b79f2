// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the real-desktop tests check, shared by their files: the settings
// Parvela starts with, how much of the screen changed, and the tray icon as
// the session's StatusNotifierWatcher lists it and a panel clicks it.

#include "support/processresult.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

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

// Whether the screenshots `shot` takes come to show `colour` at every point
// of `probes` within 20 s (desktops load a picture on their own time); what
// the last one showed when not.
::testing::AssertionResult comesToShow(const std::function<QImage()>& shot, QSize size,
                                       const QList<QPoint>& probes, const QColor& colour);

// Waits until the session's watcher lists an icon, clicks it as a panel
// would, and whether the screen then changes by a window's worth.
::testing::AssertionResult clickingTheIconOpensAWindow(const QProcessEnvironment& environment,
                                                       const std::function<QImage()>& shot);
