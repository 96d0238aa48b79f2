// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/settings/settingskeys.h"

#include <cmath>

namespace {

using F = SettingsModel::Field;
using S = SettingStore;

// Switch keys: range 0 to 1, default 0, loaded and saved.
constexpr SettingKey onOff(QStringView section, QStringView name, F field)
{
    return {section, name, SettingKind::Switch, field, 0, 1, 0, {}, S::LoadAndSave};
}

constexpr SettingKey trueFalse(QStringView section, QStringView name, F field)
{
    return {section, name, SettingKind::TrueFalse, field, 0, 1, 0, {}, S::LoadAndSave};
}

constexpr SettingKey index(QStringView section, QStringView name, int low, int high, int def,
                           F field, S store = S::LoadAndSave)
{
    return {section, name, SettingKind::Index, field, low, high, def, {}, store};
}

constexpr SettingKey choice(QStringView section, QStringView name, int low, int high, int def,
                            F field)
{
    return {section, name, SettingKind::Choice, field, low, high, def, {}, S::LoadAndSave};
}

constexpr SettingKey text(QStringView section, QStringView name, QStringView def, F field,
                          S store = S::LoadAndSave)
{
    // Text and list keys carry the range 0 to -1, which no integer lies in, and no numeric
    // default.
    return {section, name, SettingKind::Text, field, 0, -1, 0, def, store};
}

constexpr SettingKey list(QStringView section, QStringView name, SettingKind kind, F field,
                          S store = S::LoadAndSave)
{
    return {section, name, kind, field, 0, -1, 0, {}, store};
}

// A save adds the keys a file lacks in this order, so the order is part of
// the file's layout. Keys a save skips sit where the load has always read them.
constexpr SettingKey kKeys[] = {
    list(u"Folders", u"Number", SettingKind::FolderList, F::Folders),
    text(u"Internet", u"homeURL", u"https://parvela.org/wallpapers/", F::HomeUrl, S::SeedOnLoad),
    onOff(u"Auto", u"Enabled", F::AutoEnabled),
    // -1: no interval chosen (the model then runs on TypedMinutesFallback).
    index(u"Auto", u"Minutes", -1, 59, SettingsModel::DefaultMinutesIndex, F::Minutes),
    onOff(u"Auto", u"Random", F::Random),
    trueFalse(u"Auto", u"FromTheNet", F::FromTheNet),
    onOff(u"Auto", u"SaveFromTheNet", F::SaveFromTheNet),
    onOff(u"Auto", u"ChangeOnRun", F::ChangeOnRun),
    onOff(u"Auto", u"CloseOnChange", F::CloseOnChange),
    choice(u"Mode", u"DesktopMode", 0, 3, SettingsModel::DefaultDesktopMode, F::DesktopMode),
    onOff(u"Mode", u"DualScreen", F::DualScreen),
    onOff(u"Name", u"SaveName", F::SaveName),
    onOff(u"Calendar", u"Insert", F::CalendarInsert),
    index(u"Calendar", u"Months", 0, 11, SettingsModel::DefaultMonthsIndex, F::Months),
    // The caption's corner is chosen per session and never stored.
    index({}, {}, 0, 3, 3, F::CaptionPosition, S::NotInFile),
    list(u"NetArchive", {}, SettingKind::PackList, F::NetArchive, S::SaveOnly),
    text(u"Language", u"Current", {}, F::CurrentLanguage, S::LoadOnly),
};

// Evaluated at compile time by the static_assert below: each key that holds a number must accept
// its own default, so a default edited out of range stops the build.
constexpr bool defaultsAreAccepted()
{
    for (const SettingKey& key : kKeys) {
        if (key.holdsNumber() && !key.accepts(key.defaultNumber))
            return false;
    }
    return true;
}
static_assert(defaultsAreAccepted(), "a key's default lies outside its own range");

// The leading number of a text ("12abc" is 12, "1.5" is 2), rounded half to
// even; 0 when the text does not begin with one. Huge values come back as a
// value outside every valid index range.
int leadingNumber(QStringView text)
{
    qsizetype i = 0;
    // Only spaces and tabs are skipped; any other leading non-digit ends the scan with an empty
    // slice, which reads as 0.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
    }
    // Traced: "12abc" slices "12" for 12; "1.5" and "2.5" both give 2 by rounding; "-" alone fails
    // to parse and gives 0.
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    if (!ok)
        return 0;
    // Clamping before the int conversion keeps that conversion defined; plus or minus 1000000 lies
    // outside every index range in kKeys, so the caller falls back to the default.
    if (std::fabs(v) > 1e6)
        return v < 0 ? -1000000 : 1000000;
    return int(std::nearbyint(v)); // the default rounding mode: halves to even
}

} // namespace

int SettingKey::numberFromFile(QStringView value) const
{
    switch (kind) {
    case SettingKind::Switch:
        return switchOn(value) ? 1 : 0;
    case SettingKind::TrueFalse:
        // Empty text, "0" or a leading upper-case "F" give 0; anything else, lower-case "false"
        // included, gives 1.
        return (value.isEmpty() || value == u"0" || value.startsWith(u'F')) ? 0 : 1;
    case SettingKind::Index: {
        // Missing or empty text takes the default, while "0" is read as the number 0.
        if (value.isEmpty())
            return defaultNumber;
        const int v = leadingNumber(value);
        // A value accepts() refuses also falls back: "75" for Minutes gives DefaultMinutesIndex.
        return accepts(v) ? v : defaultNumber;
    }
    case SettingKind::Choice: {
        bool ok = false;
        const int v = value.toInt(&ok);
        // Choices must be written exactly as QString::number writes them: "02" and "+2" fall back
        // to the default even though they parse as 2.
        return ok && accepts(v) && value == QString::number(v) ? v : defaultNumber;
    }
    case SettingKind::Text:
    case SettingKind::FolderList:
    case SettingKind::PackList:
        break;
    }
    // Text and list keys have no number to read and give defaultNumber.
    return defaultNumber;
}

QString SettingKey::numberInFile(int number) const
{
    // Switch writes "1" or "0" and TrueFalse writes "True" or "False"; every other kind is written
    // as a plain decimal.
    switch (kind) {
    case SettingKind::Switch:
        return switchText(number != 0);
    case SettingKind::TrueFalse:
        return number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case SettingKind::Index:
    case SettingKind::Choice:
    case SettingKind::Text:
    case SettingKind::FolderList:
    case SettingKind::PackList:
        break;
    }
    return QString::number(number);
}

QString SettingKey::textFromFile(const QString& value) const
{
    // An empty value and a missing key read alike, both as the default text; for a key with no
    // default the result stays empty.
    return value.isEmpty() ? defaultText.toString() : value;
}

std::span<const SettingKey> settingKeys()
{
    // The span views the static array, so it stays valid for the whole run and follows kKeys'
    // order.
    return kKeys;
}

const SettingKey& settingKey(SettingsModel::Field field)
{
    for (const SettingKey& key : kKeys) {
        if (key.field == field)
            return key;
    }
    // Unreachable while every field has its line (settingskeys_test checks
    // that); in a release build, a key that holds nothing and refuses every value.
    Q_ASSERT_X(false, "settingKey", "a model field without a settings key");
    static const SettingKey none{{}, {}, SettingKind::PackList,  SettingsModel::Field{}, 0, -1,
                                 0,  {}, SettingStore::NotInFile};
    return none;
}

QString defaultHomeUrl()
{
    return settingKey(SettingsModel::Field::HomeUrl).defaultText.toString();
}

// Up to 1000 the index is padded to four digits: 7 gives "Folder0007" and 1000 gives "Folder1000";
// beyond that, 1001 gives "FolderPath1001".
QString folderPathKey(int i)
{
    if (i <= 1000)
        return QStringLiteral("Folder%1").arg(i, 4, 10, QLatin1Char('0'));
    return QStringLiteral("FolderPath%1").arg(i);
}

QString folderUseKey(int i)
{
    // The leading "1" keeps these apart from the path keys: 7 gives "Folder1007" and 999 gives
    // "Folder1999", both past the largest path key "Folder1000", and 1000 gives "Folder11000".
    if (i <= 1000)
        return QStringLiteral("Folder1%1").arg(i, 3, 10, QLatin1Char('0'));
    return QStringLiteral("FolderUse%1").arg(i);
}

bool switchOn(QStringView value)
{
    // Any non-empty text other than exactly "0" is on, so "00" and "no" both count as on.
    return !value.isEmpty() && value != u"0";
}
QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
