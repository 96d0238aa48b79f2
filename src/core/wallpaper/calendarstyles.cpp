// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/calendarstyles.h"

#include "core/settings/profilenumbers.h"

namespace {

// Every key lives in this one section, and the shadow key is the only key that no part's infix
// builds.
const QString Section = QStringLiteral("Calendar");
const QString ShadowKey = QStringLiteral("fntSHADOW");

// Pairs a calendar part with the infix that all six of its keys share. keyOf puts "fnt" before the
// infix and one of Words after it.
struct StyleKeys
{
    CalendarPart part;
    const char* infix;
};

// In the order of the file.
constexpr StyleKeys Styles[] = {
    {CalendarPart::Title, "ANNO"},
    {CalendarPart::Weekday, "SETT"},
    {CalendarPart::Day, "MESE"},
    {CalendarPart::Today, "MESEHI"},
};

// The order of Word must match the order of Words. It also fixes the order of each part's six keys
// in calendarStyleKeys and calendarStyleEntries.
enum Word
{
    Face,
    Size,
    Italic,
    Bold,
    Underline,
    Colour,
    WordCount
};
constexpr const char* Words[WordCount] = {"nome",      "dimensioni",   "corsivo",
                                          "grassetto", "sottolineato", "colore"};

QString keyOf(const StyleKeys& s, Word w)
{
    // For example, Title and Bold give "fntANNOgrassetto", and Today and Colour give
    // "fntMESEHIcolore".
    return QStringLiteral("fnt") + QLatin1String(s.infix) + QLatin1String(Words[w]);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QStringList calendarStyleKeys()
{
    QStringList keys;
    for (const StyleKeys& s : Styles) {
        for (int w = 0; w < WordCount; ++w)
            keys << keyOf(s, Word(w));
    }
    // The shadow key goes last, after four parts of six keys each, which makes 25 keys.
    keys << ShadowKey;
    return keys;
}

CalendarStyles readCalendarStyles(const ProfileFile& file, const QLocale& numbers)
{
    const auto doc = file.snapshot();
    // A default-constructed CalendarStyles supplies the fallback face, colours and shadow. Size
    // and the three flags fall back to the fixed texts "8" and "False" instead.
    const CalendarStyles defaults;
    // An empty value is treated the same as a missing one: both take the fallback text, which is
    // then parsed like a stored value.
    auto read = [&](const QString& key, const QString& def) {
        const QString v = doc->value(Section, key);
        return v.isEmpty() ? def : v;
    };

    CalendarStyles styles;
    for (const StyleKeys& s : Styles) {
        CalendarStyle& style = styles.of(s.part);
        const CalendarStyle& def = defaults.of(s.part);
        style.face = read(keyOf(s, Face), def.face);
        // The fallback "8" is parsed with the same locale-aware routine as a stored size.
        style.size = profileFloat(read(keyOf(s, Size), QStringLiteral("8")), numbers);
        style.italic = profileBool(read(keyOf(s, Italic), flagText(false)));
        style.bold = profileBool(read(keyOf(s, Bold), flagText(false)));
        style.underline = profileBool(read(keyOf(s, Underline), flagText(false)));
        // The default colour is printed as a number and parsed back, so stored and missing colours
        // go through the same conversion.
        style.colour = profileInt32(read(keyOf(s, Colour), QString::number(def.colour)));
    }
    styles.shadow = profileInt32(read(ShadowKey, QString::number(defaults.shadow)));
    return styles;
}

QString calendarSizeText(float size, const QLocale& numbers)
{
    // Seven significant digits, as many as a single-precision size holds:
    // 7.8 stays "7.8" rather than the double nearest the float.
    QString text = QString::number(double(size), 'g', 7);
    // The 'g' form always writes '.', so it is swapped for the locale's separator. For example,
    // 8.25 with a comma locale gives "8,25".
    text.replace(u'.', numbers.decimalPoint());
    return text;
}

QList<ProfileEntry> calendarStyleEntries(const CalendarStyles& styles, const QLocale& numbers)
{
    QList<ProfileEntry> out;
    // 25 is four parts times six keys, plus the shadow key.
    out.reserve(25);
    for (const StyleKeys& s : Styles) {
        const CalendarStyle& style = styles.of(s.part);
        out.append({Section, keyOf(s, Face), style.face});
        out.append({Section, keyOf(s, Size), calendarSizeText(style.size, numbers)});
        out.append({Section, keyOf(s, Italic), flagText(style.italic)});
        out.append({Section, keyOf(s, Bold), flagText(style.bold)});
        out.append({Section, keyOf(s, Underline), flagText(style.underline)});
        out.append({Section, keyOf(s, Colour), QString::number(style.colour)});
    }
    out.append({Section, ShadowKey, QString::number(styles.shadow)});
    return out;
}

bool saveCalendarStyles(const CalendarStyles& styles, ProfileFile& file, QString* error)
{
    // The entries are built with the default system locale, so sizes are written with the system's
    // decimal separator.
    return file.writeMany(calendarStyleEntries(styles), error);
}
