// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/testfiles.h"

#include <cstdlib>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

// Helpers for tests that handle files and pictures: a named temporary folder, whole-file writes
// and reads, solid-colour pictures saved as files or returned as JPEG bytes, a wait that keeps the
// event loop running while it polls, and a per-channel colour comparison.
TempFolder::TempFolder() : QTemporaryDir(QDir::tempPath() + "/parvela-test-XXXXXX") {}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The parent folder is created first, so a path several levels deep works in a fresh folder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // A short write counts as a failure, not just a failed open.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray solidJpeg(QSize size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The condition is checked once more after the deadline, so something that became true
        // during the last pause still counts.
        if (deadline.hasExpired())
            return condition();
        // Each pause runs a new loop for 10 ms, so queued events and process signals are delivered
        // between checks.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool nearColour(QRgb pixel, const QColor& colour, int tolerance)
{
    // Alpha is ignored. For example, with tolerance 8, pixel (205,96,50) is near colour
    // (200,100,50).
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

bool writeSolidPicture(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // With a null format, QImage picks the format from the file's suffix.
    return QDir().mkpath(QFileInfo(path).path()) && image.save(path, nullptr, 90);
}
