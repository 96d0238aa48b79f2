// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// A temporary folder that is removed with the object; its name shows which
// tests left it behind if a test process is killed.
class TempFolder : public QTemporaryDir
{
public:
    TempFolder();
};

// Writes `bytes` to `path`, creating missing parent folders. False on any failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// Writes a picture of one colour at `path` (format from the extension, JPEG
// at quality 90), creating missing parent folders. False on any failure.
bool writeSolidPicture(const QString& path, QSize size, const QColor& colour);

// The bytes of a JPEG of one colour (quality 95): a picture to serve or to
// hand over as data without a file.
QByteArray solidJpeg(QSize size, const QColor& colour);

// The whole content of `path`; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Runs the event loop until `condition` holds or `timeoutMs` passes; returns the
// last result. For waiting on things outside the test's control (windows, child
// processes), never as a substitute for an injectable clock.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Each channel of the pixel within `tolerance` of the colour: for pictures
// that went through a lossy encoder.
bool nearColour(QRgb pixel, const QColor& colour, int tolerance);
