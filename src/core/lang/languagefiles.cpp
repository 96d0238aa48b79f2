// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/lang/languagefiles.h"

#include "core/lang/failuretext.h"

#include "core/logging.h"
#include "core/settings/profile.h"
#include "core/settings/settingsmodel.h"
#include "core/util/datafolders.h"
#include "core/util/fileutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace languagekeys {

const QStringList& captions()
{
    static const QStringList keys = {
        QStringLiteral("lblTIT0"),
        QStringLiteral("lblTIT1"),
        QStringLiteral("lblTIT2"),
        QStringLiteral("lblTIT3"),
        QStringLiteral("tabGEN2"),
        QStringLiteral("tabGEN3"),
        QStringLiteral("option1"),
        QStringLiteral("option2"),
        QStringLiteral("option3"),
        QStringLiteral("option4"),
        QStringLiteral("chkNET0"),
        QStringLiteral("chkNET1"),
        QStringLiteral("chkSAVE"),
        QStringLiteral("cmdSAVEnet"),
        QStringLiteral("chkAUTO"),
        QStringLiteral("lblAUTO2"),
        QStringLiteral("chkRANDOM"),
        QStringLiteral("lblNAME"),
        QStringLiteral("chkCALE"),
        QStringLiteral("caleMESI"),
        QStringLiteral("chkSTART"),
        QStringLiteral("chkQUIT"),
        QStringLiteral("cmdCHANGE"),
        QStringLiteral("cmdSAVEset"),
        QStringLiteral("cmdNET"),
        QStringLiteral("lvwELE0"),
        QStringLiteral("lvwELE1"),
        QStringLiteral("lvwELE2"),
        QStringLiteral("lisIMG0"),
        QStringLiteral("lisIMG1"),
        QStringLiteral("lvwARC0"),
        QStringLiteral("lvwARC1"),
        QStringLiteral("lvwARC2"),
        QStringLiteral("lvwIMG0"),
        QStringLiteral("lvwIMG1"),
        // The folder list's own buttons, the dual-screen switch's words.
        QStringLiteral("cmdADDfolder"),
        QStringLiteral("cmdCUTfolder"),
        QStringLiteral("chkDUAL"),
    };
    return keys;
}

const QList<Hover>& hovers()
{
    static const QList<Hover> keys = [] {
        QList<Hover> h;
        auto add = [&h](const QString& control, const QString& stem) {
            h.append({control, stem + QStringLiteral("ms"), stem + QStringLiteral("mt")});
        };
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("Option1(%1)").arg(i), QStringLiteral("chkOPT%1").arg(i));
        for (int i = 0; i < 2; ++i)
            add(QStringLiteral("chkNET(%1)").arg(i), QStringLiteral("chkNET%1").arg(i));
        add(QStringLiteral("chkSAVE"), QStringLiteral("chkSAVE"));
        add(QStringLiteral("cmdSAVENET"), QStringLiteral("cmdSAVEnet"));
        add(QStringLiteral("chkAUTO"), QStringLiteral("chkAUTO"));
        add(QStringLiteral("chkRANDOM"), QStringLiteral("chkRANDOM"));
        add(QStringLiteral("chkCALE"), QStringLiteral("chkCALE"));
        add(QStringLiteral("chkSTART"), QStringLiteral("chkSTART"));
        add(QStringLiteral("chkQUIT"), QStringLiteral("chkQUIT"));
        add(QStringLiteral("cmdCHANGE"), QStringLiteral("cmdCHANGE"));
        add(QStringLiteral("cmdSAVE"), QStringLiteral("cmdSAVEset"));
        add(QStringLiteral("cmdNET"), QStringLiteral("cmdNET"));
        add(QStringLiteral("lvwELE"), QStringLiteral("lvwELE"));
        add(QStringLiteral("lvwIMGl"), QStringLiteral("lisIMG"));
        add(QStringLiteral("lvwARC"), QStringLiteral("lvwARC"));
        add(QStringLiteral("lvwIMG"), QStringLiteral("lvwIMG"));
        return h;
    }();
    return keys;
}

const QStringList& messages()
{
    static const QStringList keys = {
        QStringLiteral("pswdREQms"),
        QStringLiteral("pswdREQmt"),
        QStringLiteral("addFOLDERrequest"),
        QStringLiteral("addFOLDERms"),
        QStringLiteral("addFOLDERmt"),
        QStringLiteral("msgNEXTUPDATEms"),
        QStringLiteral("exitUNSAVEDmt"),
        QStringLiteral("exitUNSAVEDms"),
        QStringLiteral("exitSAVE"),
        QStringLiteral("exitDISCARD"),
        QStringLiteral("exitCANCEL"),
        // Start-up refusals, said before any window exists.
        QStringLiteral("msgRUNNING"),
        QStringLiteral("msgFOLDERUNUSABLE"),
        // The line beside the folder buttons.
        QStringLiteral("msgADDFOLDERhint"),
        // The folder removal question, the failed saves, the loader's title.
        QStringLiteral("delFOLDERmt"),
        QStringLiteral("delFOLDERms"),
        QStringLiteral("msgNOTSAVEDset"),
        QStringLiteral("msgNOTSAVEDimg"),
        QStringLiteral("prvTITLE"),
        QStringLiteral("msgTICKFOLDERhint"),
    };
    // The reasons a download, a preview or the viewer failed.
    static const QStringList failureKeys = {
        QStringLiteral("netFAILrefused"),  QStringLiteral("netFAILhost"),
        QStringLiteral("netFAILclosed"),   QStringLiteral("netFAILnodata"),
        QStringLiteral("netFAILslow"),     QStringLiteral("netFAILlarge"),
        QStringLiteral("netFAILhttp"),     QStringLiteral("netFAILtls"),
        QStringLiteral("netFAILredirect"), QStringLiteral("netFAILaddress"),
        QStringLiteral("netFAILnetwork"),  QStringLiteral("netFAILcancel"),
        QStringLiteral("prvFAILEDms"),     QStringLiteral("pswdWRONGmt"),
        QStringLiteral("pswdWRONGms"),     QStringLiteral("viewFAILEDms"),
        QStringLiteral("viewUNREADABLE"),  QStringLiteral("viewUNDECODABLE"),
    };
    static const QStringList all = keys + failureKeys;
    return all;
}

const QStringList& menu()
{
    static const QStringList keys = {
        QStringLiteral("Main1"),
        QStringLiteral("Main2"),
        QStringLiteral("Main3"),
        QStringLiteral("Main4"),
        QStringLiteral("Main5"),
        QStringLiteral("Main6"),
        QStringLiteral("Folder1"),
        QStringLiteral("Folder2"),
        QStringLiteral("Preview1"),
        QStringLiteral("Prefer1"),
        QStringLiteral("Prefer2"),
        // The screen saver item, and the words of the icon's tip.
        QStringLiteral("Main7"),
        QStringLiteral("Tray1"),
        QStringLiteral("Tray2"),
        QStringLiteral("Tray3"),
    };
    return keys;
}

const QStringList& calendar()
{
    static const QStringList keys = {QStringLiteral("cmdOK"), QStringLiteral("cmdCANCEL"),
                                     QStringLiteral("cmdRESET"), QStringLiteral("lblSHADOW"),
                                     QStringLiteral("caleTITLE")};
    return keys;
}

const QStringList& about()
{
    static const QStringList keys = {
        QStringLiteral("picNET0"),   QStringLiteral("picNET1"),   QStringLiteral("picNET2"),
        QStringLiteral("picNET0ms"), QStringLiteral("picNET1ms"), QStringLiteral("picNET2ms"),
        QStringLiteral("cmdOK"),
    };
    return keys;
}

} // namespace languagekeys

namespace {

const QString MainSection = QStringLiteral("Main");
const QString MenuSection = QStringLiteral("Menu");
const QString AboutSection = QStringLiteral("About");

// readLanguageValue gives "§" as CR LF; Qt's widgets break lines at "\n" alone.
QString readText(const QString& section, const QString& key, const QString& path)
{
    QString v = readLanguageValue(section, key, path);
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return v;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u'.' && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

// Shipped language files by the language code of a locale.
const QHash<QString, QString>& shippedFiles()
{
    static const QHash<QString, QString> files = {
        {QStringLiteral("it"), QStringLiteral("italiano.lang")},
        {QStringLiteral("en"), QStringLiteral("english.lang")},
        {QStringLiteral("de"), QStringLiteral("deutsch.lang")},
        {QStringLiteral("fr"), QStringLiteral("francais.lang")},
        {QStringLiteral("es"), QStringLiteral("espanol.lang")},
    };
    return files;
}

} // namespace

void LanguageTexts::takeOver(const LanguageTexts& later)
{
    for (auto [into, from] : {std::pair{&main, &later.main}, std::pair{&menu, &later.menu},
                              std::pair{&about, &later.about}}) {
        for (auto it = from->begin(); it != from->end(); ++it)
            into->insert(it.key(), it.value());
    }
    if (!later.locale.isEmpty())
        locale = later.locale;
}

QString readLanguageLocale(const QString& path)
{
    // A locale name is letters, digits and "_": anything else would make
    // the translation's file name point elsewhere.
    const QString locale = readLanguageValue(u"Language", u"Locale", path).trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z]{2,3}(_[A-Za-z0-9]{2,4})?$"));
    return plain.match(locale).hasMatch() ? locale : QString();
}

HoverTexts LanguageTexts::hoverTexts() const
{
    HoverTexts pairs;
    for (const languagekeys::Hover& h : languagekeys::hovers()) {
        const QString text = mainText(h.textKey);
        const QString title = mainText(h.titleKey);
        if (!text.isEmpty() || !title.isEmpty())
            pairs.insert(h.control, {text, title});
    }
    return pairs;
}

LanguageTexts readLanguageTexts(const QString& path)
{
    LanguageTexts texts;
    auto readInto = [&path](QHash<QString, QString>& into, const QString& section,
                            const QString& key) {
        const QString v = readText(section, key, path);
        if (!v.isEmpty())
            into.insert(key, v);
    };
    for (const QString& key : languagekeys::captions())
        readInto(texts.main, MainSection, key);
    for (const languagekeys::Hover& h : languagekeys::hovers()) {
        readInto(texts.main, MainSection, h.textKey);
        readInto(texts.main, MainSection, h.titleKey);
    }
    for (const QString& key : languagekeys::messages())
        readInto(texts.main, MainSection, key);
    for (const QString& key : languagekeys::failures())
        readInto(texts.main, MainSection, key);
    for (const QString& key : languagekeys::menu())
        readInto(texts.menu, MenuSection, key);
    for (const QString& key : languagekeys::about())
        readInto(texts.about, AboutSection, key);
    texts.locale = readLanguageLocale(path);
    return texts;
}

LanguageFiles::LanguageFiles(QStringList folders) : m_folders(std::move(folders)) {}

QList<LanguageFile> LanguageFiles::list() const
{
    QList<LanguageFile> files;
    QSet<QString> seen;
    for (const QString& folder : m_folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        // Hidden and system files are not listed; QDir matches the pattern
        // without regard to case, as the menu always did.
        const QFileInfoList found =
            dir.entryInfoList({QStringLiteral("*.lang")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& info : found) {
            if (seen.contains(info.fileName()))
                continue;
            seen.insert(info.fileName());
            files.append({info.fileName(), info.absoluteFilePath(), QString()});
        }
    }
    std::stable_sort(files.begin(), files.end(), [](const LanguageFile& a, const LanguageFile& b) {
        const int c = a.fileName.compare(b.fileName, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.fileName < b.fileName;
    });
    for (LanguageFile& f : files)
        f.caption = readText(QStringLiteral("Language"), QStringLiteral("Lang"), f.path);
    return files;
}

QString readLanguageValue(QStringView section, QStringView key, const QString& path)
{
    QString v = ProfileFile(path).read(section, key);
    v.replace(QChar(0x00A7), QStringLiteral("\r\n"));
    return v;
}

QString LanguageFiles::pathOf(const QString& fileName) const
{
    if (!isPlainFileName(fileName))
        return {};
    for (const QString& folder : m_folders) {
        if (folder.isEmpty())
            continue;
        const QString path = withSlash(folder) + fileName;
        if (fileExists(path))
            return path;
    }
    return {};
}

QStringList installedDataFolders(const QString& exeDir, const QString& buildDir,
                                 const QString& sourceDataDir)
{
    QStringList folders;
    if (exeDir.isEmpty())
        return folders;
    const QString exe = QDir(exeDir).absolutePath();
    folders.append(withSlash(prefixShareFolder(exe) + QStringLiteral("/parvela")));
    if (!buildDir.isEmpty() && !sourceDataDir.isEmpty()) {
        const QString build = withSlash(QDir(buildDir).absolutePath());
        if (withSlash(exe).startsWith(build))
            folders.append(withSlash(QDir(sourceDataDir).absolutePath()));
    }
    return folders;
}

QString localeLanguageCode(const QProcessEnvironment& env)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = env.value(QString::fromLatin1(name));
        if (!locale.isEmpty())
            break;
    }
    // language[_territory][.codeset][@modifier]
    const qsizetype end = locale.indexOf(QRegularExpression(QStringLiteral("[_.@]")));
    const QString code = (end >= 0 ? locale.left(end) : locale).toLower();
    if (code == u'c' || code == QStringLiteral("posix"))
        return {};
    return code;
}

QString firstStartLanguage(const QProcessEnvironment& env, const QList<LanguageFile>& files)
{
    auto listed = [&files](const QString& name) {
        return std::any_of(files.begin(), files.end(),
                           [&name](const LanguageFile& f) { return f.fileName == name; });
    };
    const QString shipped = shippedFiles().value(localeLanguageCode(env));
    if (!shipped.isEmpty() && listed(shipped))
        return shipped;
    // A language of no file of ours, or the bare C locale: English is the one
    // most such users read. Italian only stands in when English is missing.
    for (const char* code : {"en", "it"}) {
        const QString fallback = shippedFiles().value(QString::fromLatin1(code));
        if (listed(fallback))
            return fallback;
    }
    return {};
}

std::optional<LanguageTexts> loadLanguage(const QString& fileName, const LanguageFiles& files,
                                          SettingsModel& settings, ProfileFile& settingsFile)
{
    const QString path = files.pathOf(fileName);
    if (path.isEmpty())
        return std::nullopt;
    LanguageTexts texts = readLanguageTexts(path);
    settings.setCurrentLanguage(fileName);
    QString error;
    if (!settingsFile.write(QStringLiteral("Language"), QStringLiteral("Current"), fileName,
                            &error))
        qCWarning(lcSettings).noquote() << "language choice not written:" << error;
    return texts;
}
