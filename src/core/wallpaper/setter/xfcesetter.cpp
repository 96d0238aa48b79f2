// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/setter/xfcesetter.h"

#include "core/wallpaper/setter/commandrunner.h"

#include <QRegularExpression>

namespace {

const QString kXfconfQuery = QStringLiteral("xfconf-query");
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kImageKey = QStringLiteral("last-image");

// xfdesktop's image-style numbers.
int imageStyle(WallpaperStyle style, bool spanned)
{
    if (spanned)
        return 6; // spanning screens
    switch (style) {
    case WallpaperStyle::Centre:
        return 1;
    case WallpaperStyle::Tile:
        return 2;
    case WallpaperStyle::Stretch:
        break;
    }
    return 3;
}

} // namespace

XfceSetter::XfceSetter(WallpaperSetterOptions options, std::shared_ptr<CommandRunner> runner)
    : WallpaperSetter(std::move(options)), m_runner(std::move(runner))
{
}

XfceSetter::~XfceSetter() = default;

bool XfceSetter::setProperty(const QString& property, const QString& type, const QString& value,
                             QString* error)
{
    // "-n -t" creates the property when missing and is harmless when present.
    return runCommand(*m_runner, kXfconfQuery,
                      {QStringLiteral("-c"), kChannel, QStringLiteral("-p"), property,
                       QStringLiteral("-n"), QStringLiteral("-t"), type, QStringLiteral("-s"),
                       value},
                      error);
}

bool XfceSetter::apply(const Request& request, QString* error)
{
    // An empty channel lists nothing and ends with an error; that is not yet a
    // failure: the writes below find out whether xfconf answers at all.
    const CommandResult listing =
        m_runner->run(kXfconfQuery, {QStringLiteral("-c"), kChannel, QStringLiteral("-l")});
    static const QRegularExpression imageProperty(QStringLiteral("^/backdrop/\\S+/last-image$"));
    QStringList images;
    if (listing.ok()) {
        const QStringList lines =
            QString::fromUtf8(listing.standardOutput).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (imageProperty.match(line.trimmed()).hasMatch())
                images.append(line.trimmed());
        }
    }
    if (images.isEmpty()) {
        QStringList monitors;
        // An output name goes into a property path: nothing that could bend it.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
        for (const MonitorArea& monitor : options().monitors) {
            if (plainName.match(monitor.name).hasMatch())
                monitors.append(monitor.name);
        }
        if (monitors.isEmpty())
            monitors.append(QStringLiteral("0")); // the numbered naming of older xfdesktop
        for (const QString& monitor : monitors)
            images.append("/backdrop/screen0/monitor" + monitor + "/workspace0/" + kImageKey);
    }

    const QString style = QString::number(imageStyle(request.style, request.spanned));
    for (const QString& image : images) {
        const QString base = image.chopped(kImageKey.size());
        // Style before picture: xfdesktop redraws when the picture changes.
        if (!setProperty(base + "image-style", QStringLiteral("int"), style, error) ||
            !setProperty(image, QStringLiteral("string"), request.file, error))
            return false;
    }
    return true;
}
