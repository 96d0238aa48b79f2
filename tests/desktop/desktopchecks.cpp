// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktopchecks.h"

#include "support/testfiles.h"

#include <QColor>
#include <QRegularExpression>

#include <algorithm>

QByteArray settingsFor(const QString& folder, bool acrossScreens)
{
    return "[Folders]\r\nNumber=1\r\nFolder0001=" + folder.toUtf8() +
           "\r\nFolder1001=1\r\n[Mode]\r\nDesktopMode=2\r\nDualScreen=" +
           (acrossScreens ? "1" : "0") + "\r\n";
}

double changedShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 changed = 0;
    for (int y = 0; y < a.height(); y += 4) {
        for (int x = 0; x < a.width(); x += 4) {
            if (!nearColour(a.pixel(x, y), QColor(b.pixel(x, y)), 16))
                ++changed;
        }
    }
    return double(changed) / ((a.height() / 4.0) * (a.width() / 4.0));
}

ProcessResult sessionCall(const QProcessEnvironment& environment, const QStringList& arguments,
                          int timeoutSeconds)
{
    return runProcess(QStringLiteral("gdbus"),
                      QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                  QStringLiteral("--timeout"), QString::number(timeoutSeconds)} +
                          arguments,
                      environment, timeoutSeconds * 1000 + 5000);
}

QString watcherProperty(const QProcessEnvironment& environment, const QString& property)
{
    return sessionCall(environment,
                       {QStringLiteral("-d"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                        QStringLiteral("-o"), QStringLiteral("/StatusNotifierWatcher"),
                        QStringLiteral("-m"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        QStringLiteral("org.kde.StatusNotifierWatcher"), property})
        .out;
}

QStringList watcherItems(const QProcessEnvironment& environment)
{
    const QString listed =
        watcherProperty(environment, QStringLiteral("RegisteredStatusNotifierItems"));
    QStringList items;
    static const QRegularExpression quoted(QStringLiteral("'([^'/]+/[^']*)'"));
    auto it = quoted.globalMatch(listed);
    while (it.hasNext())
        items.append(it.next().captured(1));
    return items;
}

ProcessResult activateItem(const QProcessEnvironment& environment, const QString& item)
{
    const qsizetype slash = item.indexOf(u'/');
    return sessionCall(environment, {QStringLiteral("-d"), item.left(slash), QStringLiteral("-o"),
                                     item.mid(slash), QStringLiteral("-m"),
                                     QStringLiteral("org.kde.StatusNotifierItem.Activate"),
                                     QStringLiteral("0"), QStringLiteral("0")});
}

::testing::AssertionResult comesToShow(const std::function<QImage()>& shot, QSize size,
                                       const QList<QPoint>& probes, const QColor& colour)
{
    QImage last;
    const bool shown = waitUntil(
        [&] {
            last = shot();
            return last.size() == size &&
                   std::all_of(probes.cbegin(), probes.cend(), [&](const QPoint& at) {
                       return nearColour(last.pixel(at), colour, 24);
                   });
        },
        20000);
    if (shown)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failed = ::testing::AssertionFailure();
    if (last.isNull())
        return failed << "nothing could be seen";
    failed << "the screen shows";
    for (const QPoint& at : probes) {
        if (last.rect().contains(at))
            failed << ' ' << QColor(last.pixel(at)).name().toStdString();
    }
    return failed << " where " << colour.name().toStdString() << " was expected";
}

::testing::AssertionResult clickingTheIconOpensAWindow(const QProcessEnvironment& environment,
                                                       const std::function<QImage()>& shot)
{
    QStringList items;
    if (!waitUntil([&] { return !(items = watcherItems(environment)).isEmpty(); }, 20000))
        return ::testing::AssertionFailure() << "no StatusNotifierItem is registered";
    const QImage before = shot();
    if (before.isNull())
        return ::testing::AssertionFailure() << "no screenshot";
    const ProcessResult clicked = activateItem(environment, items.first());
    if (clicked.code != 0)
        return ::testing::AssertionFailure() << "Activate failed: " << clicked.err.toStdString();
    // The window covers a good part of the screen once it shows.
    if (!waitUntil([&] { return changedShare(shot(), before) > 0.05; }, 10000))
        return ::testing::AssertionFailure() << "the screen did not change after the click";
    return ::testing::AssertionSuccess();
}
