// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Language files ("*.lang"): which ones exist (the user's in appFolder and
// those installed with the program), where a named one is, the texts it gives
// the settings window, its menus and messages, and the choice of a file for
// a first start. The windows apply the texts; nothing here knows a widget.

#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class ProfileFile;
class SettingsModel;

// A value of the profile file at path (no default: empty when missing), with
// every "§" turned into CR LF: language files carry line breaks that way.
QString readLanguageValue(QStringView section, QStringView key, const QString& path);

// The keys a language file is read for, section by section. applyLanguageFile reads
// "Main" and "Menu"; the calendar dialog reads "Calendario" itself.
namespace languagekeys {

// "Main": captions of the window's controls and the lists' column headers.
const QStringList& captions();
// "Main": the hover help of one control: its text key ("...ms") and title
// key ("...mt"). `control` is the control's object name.
struct Hover
{
    QString control;
    QString textKey;
    QString titleKey;
};
const QList<Hover>& hovers();
// "Main": the message texts (password request, folder picker, status text,
// the reasons a download, a preview or the viewer failed).
const QStringList& messages();
// "Menu": captions of the tray menu and of the two list popup menus.
const QStringList& menu();
// "Calendario": the calendar dialog's captions and title.
const QStringList& calendar();
// "About": the about box's link buttons, their tips, and its OK button.
const QStringList& about();

} // namespace languagekeys

// A hover balloon's pair of texts; both empty until a language file gives them.
struct HoverPair
{
    QString text;
    QString title;
};
// HoverTexts: one pair per control, by the control's object name.
using HoverTexts = QHash<QString, HoverPair>;

// What one language file says: every key of languagekeys' "Main" and "Menu"
// tables that has a value. "§" line breaks arrive as "\n".
struct LanguageTexts
{
    QHash<QString, QString> main;  // section "Main", by key
    QHash<QString, QString> menu;  // section "Menu", by key
    QHash<QString, QString> about; // section "About", by key
    // "Language"/"Locale": the language of Qt's own dialogs ("de", "pt_BR");
    // empty when the file names none.
    QString locale;

    // The value, or empty when the file had none.
    QString mainText(const QString& key) const { return main.value(key); }
    QString menuText(const QString& key) const { return menu.value(key); }
    QString aboutText(const QString& key) const { return about.value(key); }
    // Puts the file's value for `key` into `into`; a key the file lacks leaves
    // `into` as it was (the built-in text, or an earlier file's).
    void takeMain(QString& into, const char* key) const { takeFrom(main, into, key); }
    void takeMenu(QString& into, const char* key) const { takeFrom(menu, into, key); }
    // A file loaded after this one: its values replace these, the keys it
    // lacks keep theirs (as the controls do).
    void takeOver(const LanguageTexts& later);
    // The pairs of the controls the file gives a text or a title for.
    HoverTexts hoverTexts() const;

private:
    static void takeFrom(const QHash<QString, QString>& section, QString& into, const char* key)
    {
        const QString text = section.value(QString::fromLatin1(key));
        if (!text.isEmpty())
            into = text;
    }
};

// "Language"/"Locale" of the file at `path` when it is a plain locale name
// ("de", "pt_BR"); else empty.
QString readLanguageLocale(const QString& path);

// Reads every key of the tables from the file at `path`, one at a time
// (readLanguageValue); a missing or empty value is left out.
LanguageTexts readLanguageTexts(const QString& path);

// One entry of the language menu.
struct LanguageFile
{
    QString fileName; // with extension, without folder: what CurrentLanguage holds
    QString path;
    QString caption; // "Language"/"Lang"; may be empty
};

class LanguageFiles
{
public:
    // `folders` in the order they are searched: appFolder first, then the
    // folders of the installed files. A name in an earlier folder hides the
    // same name in a later one.
    explicit LanguageFiles(QStringList folders = {});

    const QStringList& folders() const { return m_folders; }

    // buildLanguageMenu's list: every "*.lang" file of the folders (hidden ones left
    // out), once per name, in name order without regard to case.
    QList<LanguageFile> list() const;

    // Where the file of that name is now: the first folder that has it.
    // Empty when none has it, and for anything but a plain file name.
    QString pathOf(const QString& fileName) const;

private:
    QStringList m_folders;
};

// The folders that hold the language files installed with a program whose
// executable is in `exeDir`: "<exeDir>/../share/parvela/", and, for an
// executable inside the build tree `buildDir`, the sources' data folder.
QStringList installedDataFolders(const QString& exeDir, const QString& buildDir = {},
                                 const QString& sourceDataDir = {});

// The language code of the user's messages locale: the first of LC_ALL,
// LC_MESSAGES and LANG that is set, e.g. "de" for "de_AT.UTF-8"; empty for
// the "C" and "POSIX" locales.
QString localeLanguageCode(const QProcessEnvironment& env);

// The file a first start loads: the shipped file of the locale's language
// when it is among `files`, else "english.lang", else "italiano.lang" when
// one of them is; else empty (the built-in texts stay).
QString firstStartLanguage(const QProcessEnvironment& env, const QList<LanguageFile>& files);

// applyLanguageFile's work on the files: when the named file is found, its texts,
// and the choice remembered at once in the model and in "Language"/"Current"
// of `settingsFile`. Nothing happens, and nothing is written, when it is not.
std::optional<LanguageTexts> loadLanguage(const QString& fileName, const LanguageFiles& files,
                                          SettingsModel& settings, ProfileFile& settingsFile);
