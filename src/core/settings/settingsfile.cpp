#include "core/settings/settingsfile.h"

#include "core/settings/cp1252.h"
#include "core/settings/myvars.h"
#include "core/settings/settingsmodel.h"
#include "core/settings/tl_ini_mgr.h"

#include <cmath>

namespace {

const QString kFolders = QStringLiteral("Folders");
const QString kAuto = QStringLiteral("Auto");
const QString kMode = QStringLiteral("Mode");
const QString kName = QStringLiteral("Name");
const QString kCalendar = QStringLiteral("Calendar");
const QString kNetArchive = QStringLiteral("NetArchive");
const QString kInternet = QStringLiteral("Internet");
const QString kLanguage = QStringLiteral("Language");

bool switchOn(const QString& v) { return !v.isEmpty() && v != u"0"; }
QString switchText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The leading number of a text ("12abc" is 12, "1.5" is 2), rounded half to
// even; 0 when the text does not begin with one. Huge values come back as a
// value outside every valid index range.
int leadingNumber(const QString& text)
{
    qsizetype i = 0;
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
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    if (!ok)
        return 0;
    if (std::fabs(v) > 1e6)
        return v < 0 ? -1000000 : 1000000;
    return int(std::nearbyint(v)); // the default rounding mode: halves to even
}

int indexIn(const QString& text, int low, int high, int fallback)
{
    if (text.isEmpty())
        return fallback;
    const int v = leadingNumber(text);
    return (v < low || v > high) ? fallback : v;
}

} // namespace

QString defaultHomeUrl() { return QStringLiteral("https://parvela.org/wallpapers/"); }

QString folderPathKey(int i)
{
    if (i <= 1000)
        return QStringLiteral("Folder%1").arg(i, 4, 10, QLatin1Char('0'));
    return QStringLiteral("FolderPath%1").arg(i);
}

QString folderUseKey(int i)
{
    if (i <= 1000)
        return QStringLiteral("Folder1%1").arg(i, 3, 10, QLatin1Char('0'));
    return QStringLiteral("FolderUse%1").arg(i);
}

void iniLEGGI(SettingsModel& model, ProfileFile& file)
{
    const auto doc = file.snapshot();
    auto read = [&](const QString& section, const QString& key) {
        return doc->value(section, key);
    };

    // Folders whose path no longer exists are dropped without a word.
    QList<FolderEntry> folders;
    const int count = profileInt(read(kFolders, QStringLiteral("Number")));
    for (int i = 1; i <= count; ++i) {
        const QString path = read(kFolders, folderPathKey(i));
        if (!pathEXISTS(path))
            continue;
        folders.append({path, switchOn(read(kFolders, folderUseKey(i))), QString()});
    }
    model.setFolders(folders);

    QString home = read(kInternet, QStringLiteral("homeURL"));
    if (home.isEmpty()) {
        home = defaultHomeUrl();
        file.write(kInternet, QStringLiteral("homeURL"), home);
    }
    model.setHomeUrl(home);

    model.setAutoEnabled(switchOn(read(kAuto, QStringLiteral("Enabled"))));
    model.setMinutesIndex(indexIn(read(kAuto, QStringLiteral("Minutes")), -1, 59,
                                  SettingsModel::DefaultMinutesIndex));
    model.setRandom(switchOn(read(kAuto, QStringLiteral("Random"))));
    const QString net = read(kAuto, QStringLiteral("FromTheNet"));
    model.setFromTheNet(!(net.isEmpty() || net == u"0" || net.startsWith(u'F')));
    model.setSaveFromTheNet(switchOn(read(kAuto, QStringLiteral("SaveFromTheNet"))));
    model.setChangeOnRun(switchOn(read(kAuto, QStringLiteral("ChangeOnRun"))));
    model.setCloseOnChange(switchOn(read(kAuto, QStringLiteral("CloseOnChange"))));
    model.setSaveName(switchOn(read(kName, QStringLiteral("SaveName"))));
    model.setCalendarInsert(switchOn(read(kCalendar, QStringLiteral("Insert"))));
    model.setMonthsIndex(indexIn(read(kCalendar, QStringLiteral("Months")), 0, 11,
                                 SettingsModel::DefaultMonthsIndex));
    model.setCaptionPosition(3);
    model.setCurrentLanguage(read(kLanguage, QStringLiteral("Current")));

    const QString mode = read(kMode, QStringLiteral("DesktopMode"));
    if (mode == u"0" || mode == u"1" || mode == u"2")
        model.setDesktopMode(mode.toInt());
    else
        model.setDesktopMode(SettingsModel::DefaultDesktopMode);
    model.setDualScreen(switchOn(read(kMode, QStringLiteral("DualScreen"))));
}

QList<ProfileEntry> iniSALVAentries(const SettingsModel& model)
{
    QList<ProfileEntry> out;
    const auto& folders = model.folders();
    out.append({kFolders, QStringLiteral("Number"), QString::number(folders.size())});
    for (int i = 1; i <= folders.size(); ++i) {
        out.append({kFolders, folderPathKey(i), folders[i - 1].path});
        out.append({kFolders, folderUseKey(i), switchText(folders[i - 1].checked)});
    }
    out.append({kAuto, QStringLiteral("Enabled"), switchText(model.autoEnabled())});
    out.append({kAuto, QStringLiteral("Minutes"), QString::number(model.minutesIndex())});
    out.append({kAuto, QStringLiteral("Random"), switchText(model.random())});
    out.append({kAuto, QStringLiteral("FromTheNet"),
                model.fromTheNet() ? QStringLiteral("True") : QStringLiteral("False")});
    out.append({kAuto, QStringLiteral("SaveFromTheNet"), switchText(model.saveFromTheNet())});
    out.append({kAuto, QStringLiteral("ChangeOnRun"), switchText(model.changeOnRun())});
    out.append({kAuto, QStringLiteral("CloseOnChange"), switchText(model.closeOnChange())});
    out.append({kMode, QStringLiteral("DesktopMode"), QString::number(model.desktopMode())});
    out.append({kMode, QStringLiteral("DualScreen"), switchText(model.dualScreen())});
    out.append({kName, QStringLiteral("SaveName"), switchText(model.saveName())});
    out.append({kCalendar, QStringLiteral("Insert"), switchText(model.calendarInsert())});
    out.append({kCalendar, QStringLiteral("Months"), QString::number(model.monthsIndex())});
    for (const NetArchiveEntry& pack : model.netArchive()) {
        out.append({kNetArchive, pack.fileName,
                    pack.checked ? u'1' + cp1252::toUnicode(pack.password) : QStringLiteral("0")});
    }
    return out;
}

bool iniSALVA(const SettingsModel& model, ProfileFile& file, QString* error)
{
    return file.writeMany(iniSALVAentries(model), error);
}
