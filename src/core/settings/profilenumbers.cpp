// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/profilenumbers.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

double roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff < 0.5)
        return f;
    if (diff > 0.5)
        return f + 1;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Out-of-range values read as 0 and are not clamped: for qint16, "40000" and "-40000" both give 0,
// while "2.5" gives 2.
template <typename Int> Int toInteger(QStringView text)
{
    const auto n = profileNumber(text);
    if (!n)
        return 0;
    const double r = roundHalfEven(*n);
    if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max()))
        return 0;
    return static_cast<Int>(r);
}

} // namespace

std::optional<double> profileNumber(QStringView text)
{
    return profileNumber(text, QLocale::system());
}

// Copies the accepted characters into an ASCII buffer with "." as its only separator and parses
// that with the C locale, so only the decimal point is taken from `numbers`.
std::optional<double> profileNumber(QStringView text, const QLocale& numbers)
{
    text = text.trimmed();
    const QString systemPoint = numbers.decimalPoint();
    QByteArray plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    auto digits = [&] {
        qsizetype count = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            plain += char(text[i].unicode());
            ++i, ++count;
        }
        return count;
    };
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        plain += char(text[i++].unicode());
    qsizetype count = digits();
    if (i < text.size()) {
        const QStringView rest = text.sliced(i);
        qsizetype pointLength = 0;
        // "." is tried first, so it passes under every locale; with a "," locale, "1,5" becomes
        // "1.5". Group separators are not accepted: "1,000" under a "." locale leaves ",000"
        // unread and fails below.
        if (rest.startsWith(u'.'))
            pointLength = 1;
        else if (!systemPoint.isEmpty() && rest.startsWith(systemPoint))
            pointLength = systemPoint.size();
        if (pointLength) {
            i += pointLength;
            plain += '.';
            count += digits();
        }
    }
    // The count covers digits on both sides of the point: ".5" and "5." pass, while "." or "-"
    // alone do not.
    if (count == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            plain += char(text[i++].unicode());
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(QLatin1StringView(plain), &ok);
    // An exponent that overflows, as in "1e400", gives no value rather than infinity.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

qint16 profileInt(QStringView text)
{
    return toInteger<qint16>(text);
}
qint32 profileInt32(QStringView text)
{
    return toInteger<qint32>(text);
}

float profileFloat(QStringView text)
{
    return profileFloat(text, QLocale::system());
}

float profileFloat(QStringView text, const QLocale& numbers)
{
    const auto n = profileNumber(text, numbers);
    // Values beyond float's range read as 0 rather than becoming infinite.
    if (!n || std::fabs(*n) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(*n);
}

bool profileBool(QStringView text)
{
    // Only the first character counts: "false" and "F" are false, while empty text, "0" and "no"
    // are true.
    return !(text.startsWith(u'F') || text.startsWith(u'f'));
}
