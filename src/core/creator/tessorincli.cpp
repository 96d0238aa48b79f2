// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/tessorincli.h"

#include "core/browser/filelist.h"
#include "core/creator/contactsheet.h"
#include "core/creator/packmaker.h"
#include "core/creator/renamer.h"

#include "core/util/clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIODevice>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <QTextStream>
#include <QUrl>

#include <optional>

#include <unistd.h>

namespace {

// These three values are the exit statuses the usage text promises at its end.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Printed on stdout for help. It is also printed on stderr after an unknown command or a wrong
// command line.
const char* const Usage =
    "Usage:\n"
    "  tessorin                 open the window\n"
    "  tessorin make FOLDER --url URL [--name NAME] [--prefix P] [--pattern GLOB]\n"
    "                         [--password-file FILE | --password-stdin] [--yes]\n"
    "      Writes the pack list of FOLDER's pictures into FOLDER, then its\n"
    "      contact sheet \"wlp_preview.jpg\".\n"
    "      --url URL          the site folder that holds your packs (\"root site url\");\n"
    "                         the pictures' address is URL + prefix + folder name + \"/\"\n"
    "      --name NAME        pack list file name (default: prefix + folder name;\n"
    "                         \".wlp\" is added when missing)\n"
    "      --prefix P         prefix of the pack's names (default \"001_\")\n"
    "      --pattern GLOB     pictures to list (default \"*.jpg\"; several separated\n"
    "                         by \";\"; letter case does not matter)\n"
    "      --password-file FILE  protect the pack with the first line of FILE\n"
    "      --password-stdin   protect the pack with the first line read from input\n"
    "      --yes              replace a pack list of that name already in FOLDER\n"
    "                         (without it such a pack list is left as it is)\n"
    "  tessorin sheet FOLDER [--pattern GLOB] [--out FILE]\n"
    "      Writes the contact sheet of FOLDER's pictures (default FOLDER/wlp_preview.jpg).\n"
    "  tessorin rename FOLDER --prefix P [--pattern GLOB] [--yes]\n"
    "      Renames the matching files to P0000…, P0001… keeping their last four\n"
    "      characters; asks first unless --yes is given.\n"
    "  tessorin -h, --help      print this help\n"
    "  tessorin -v, --version   print the version\n"
    "Exit status: 0 done, 1 the work failed or was refused, 2 wrong command line.\n";

// One subcommand's command line, parsed: "COMMAND FOLDER --opt value
// --opt=value --flag", the options being those the subcommand knows.
class Arguments
{
public:
    // When the line cannot be parsed, or does not hold exactly one FOLDER, the constructor sets
    // error() and leaves folder() empty. Callers must check error() first.
    Arguments(const QStringList& args, const QStringList& valueOptions, const QStringList& flags);

    QString folder() const { return m_folder; }
    bool has(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name, const QString& otherwise = {}) const
    {
        // The fallback is used only when the option is absent. "--prefix=" counts as given and
        // returns an empty value.
        return has(name) ? m_parser.value(name) : otherwise;
    }
    bool helpAsked() const { return m_parser.isSet(QStringLiteral("help")); }
    // Empty when the command line is right.
    QString error() const { return m_error; }

private:
    // Only called after a failed parse, while the parser still holds its unknown-option names and
    // error text.
    QString whatIsWrong(const QStringList& args, const QStringList& valueOptions) const;

    QCommandLineParser m_parser;
    // The first argument as typed, used in the messages ("\"make\" needs a FOLDER").
    QString m_command;
    QString m_folder;
    QString m_error;
};

Arguments::Arguments(const QStringList& args, const QStringList& valueOptions,
                     const QStringList& flags)
    : m_command(args.value(0))
{
    // With this mode, "-url x" is read like "--url x" instead of being split into the letters u, r
    // and l.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString& name : valueOptions)
        m_parser.addOption(QCommandLineOption(name, QString(), name.toUpper()));
    for (const QString& name : flags)
        m_parser.addOption(QCommandLineOption(name));
    // Help is registered for every subcommand, so "make --help" parses without an unknown-option
    // error.
    m_parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    // The parser takes its first argument for the program's name: the
    // subcommand stands there.
    if (!m_parser.parse(args)) {
        m_error = whatIsWrong(args, valueOptions);
        return;
    }
    const QStringList positional = m_parser.positionalArguments();
    for (const QString& name : valueOptions) {
        // Repeating an option, as in "--prefix a --prefix b", is refused rather than quietly
        // keeping one of the values.
        if (m_parser.values(name).size() > 1) {
            m_error = QStringLiteral("--%1 is given twice").arg(name);
            return;
        }
    }
    // Exactly one positional argument is taken as FOLDER. A second one is named in the error, and
    // none at all is also an error.
    if (positional.size() > 1)
        m_error = QStringLiteral("unexpected argument \"%1\"").arg(positional.at(1));
    else if (positional.isEmpty())
        m_error = QStringLiteral("\"%1\" needs a FOLDER").arg(m_command);
    else
        m_folder = positional.first();
}

// The parser's own messages are its wording, not Tessorin's: say it as
// Tessorin always has.
QString Arguments::whatIsWrong(const QStringList& args, const QStringList& valueOptions) const
{
    // An option as it was typed ("-x", "--x" and "--x=1" all name x).
    struct Typed
    {
        // For "--url=x" this holds "--url", the option's spelling as typed.
        QString spelled; // without "=" and the value
        // The spelling without its leading dashes: "url".
        QString name;
        // True when the option was typed with "=", whether or not a value follows it.
        bool withValue;
    };
    auto typed = [](const QString& arg) {
        const QString spelled = arg.section(u'=', 0, 0);
        // One dash is stripped from "-x" and two from "--x", so both name x.
        const qsizetype dashes = spelled.startsWith(QLatin1String("--")) ? 2 : 1;
        return Typed{spelled, spelled.mid(dashes), arg.contains(u'=')};
    };
    QList<Typed> options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // After "--", arguments starting with "-" are positional and not checked.
        if (arg == QLatin1String("--"))
            break; // the rest is positional
        // A lone "-" and arguments without a dash are positional.
        if (!arg.startsWith(u'-') || arg.size() == 1)
            continue;
        options.append(typed(arg));
        // The next argument is skipped as this option's value, so "--name -odd" does not report
        // "-odd" as an unknown option.
        if (!options.last().withValue && valueOptions.contains(options.last().name))
            ++i; // its value, whatever it looks like
    }

    const QStringList unknown = m_parser.unknownOptionNames();
    // "--password" gets its own message pointing to the two safe sources, instead of the generic
    // unknown-option text.
    if (unknown.contains(QLatin1String("password")))
        return QStringLiteral("a password is never given on the command line, where other "
                              "users can read it: use --password-file or --password-stdin");
    // The first offender in typed order is named as the user spelled it, for example "--yes=1" for
    // a flag given a value.
    for (const Typed& option : options) {
        // Unknown, or a flag given a value.
        if (unknown.contains(option.name) ||
            (option.withValue && !valueOptions.contains(option.name)))
            return QStringLiteral("unknown option %1 for \"%2\"").arg(option.spelled, m_command);
    }
    // Only a value option last on the line can miss its value: the parser
    // takes whatever follows an option for its value.
    if (!options.isEmpty() && args.last() == options.last().spelled &&
        valueOptions.contains(options.last().name))
        return QStringLiteral("%1 needs a value").arg(options.last().spelled);
    // Any other parse failure falls back to the parser's own text.
    return m_parser.errorText();
}

// The folder as an absolute path, or an error.
std::optional<QString> existingFolder(const QString& folder, QTextStream& err)
{
    // A path that is missing and one that is a file get different messages.
    const QFileInfo info(folder);
    if (!info.exists()) {
        err << "tessorin: " << folder << ": no such folder\n";
        return std::nullopt;
    }
    if (!info.isDir()) {
        err << "tessorin: " << folder << ": not a folder\n";
        return std::nullopt;
    }
    // The path is made absolute and cleaned: "pics/./a/.." relative to the current folder becomes
    // that folder's absolute path to "pics".
    return QDir::cleanPath(info.absoluteFilePath());
}

enum class Listing
{
    // Leaves out pack lists and the contact sheet, using packPictures.
    PackPictures, // Tessorin's own outputs left out
    EveryFile
};

std::optional<QList<FolderFile>> filesOf(const QString& folder, const QString& pattern,
                                         QTextStream& err, Listing listing = Listing::PackPictures)
{
    bool readable = false;
    // listFolderFiles sets readable through the pointer.
    QList<FolderFile> files = listFolderFiles(folder, pattern, &readable);
    if (listing == Listing::PackPictures)
        files = packPictures(std::move(files));
    if (!readable) {
        err << "tessorin: " << folder << ": the folder cannot be read\n";
        return std::nullopt;
    }
    if (files.isEmpty()) {
        err << "tessorin: " << folder << ": no files match \"" << pattern << "\"\n";
        return std::nullopt;
    }
    return files;
}

// The first line of a password source, its line break removed.
QString firstLine(const QByteArray& bytes)
{
    // Only the part before the first "\n" is kept, with a trailing "\r" dropped: "secret\r\nmore"
    // gives "secret". Bytes without a line break are taken whole.
    QByteArray line = bytes;
    const qsizetype nl = line.indexOf('\n');
    if (nl >= 0)
        line.truncate(nl);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Writes the sheet, telling its progress on a terminal; true when written.
bool writeSheet(const QStringList& paths, const QString& outPath, QTextStream& out,
                QTextStream& err)
{
    // Progress is drawn only when stderr is a terminal, so redirected logs get no carriage-return
    // lines.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QFutureWatcher<SheetResult> watcher;
    QEventLoop waiting;
    // finished ends the local loop below, which is what lets the function wait for the worker.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
    if (terminal) {
        const int total = int(paths.size());
        QObject::connect(
            &watcher, &QFutureWatcherBase::progressValueChanged, &waiting, [total](int done) {
                // "\r" returns to the start of the line. The trailing spaces cover what is left of
                // a longer earlier text.
                const QByteArray text =
                    '\r' + sheet::progressText(done, total, QLocale()).toLocal8Bit() + "   ";
                // Written straight to descriptor 2, bypassing err's buffer, so each step shows at
                // once.
                [[maybe_unused]] const ssize_t n =
                    ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
            });
    }
    // The sheet is built on a pool thread with default options. The watcher reports its progress
    // back into this thread.
    watcher.setFuture(QtConcurrent::run(&makeContactSheetTask, paths, outPath, SheetOptions()));
    waiting.exec(); // the watcher's signals come through this loop, the last one ending it
    // Read only after finished has ended the loop, so the result is ready.
    const SheetResult result = watcher.result();
    if (terminal) {
        err.flush();
        // "\r" plus the ANSI erase-to-end-of-line sequence wipes the progress line before any
        // further message.
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "\r\033[K", 4);
    }
    // Pictures that cannot be read do not stop the sheet; each one is only warned about.
    for (const QString& name : result.unreadable)
        err << "tessorin: warning: " << name
            << " is not a picture Tessorin can read; its box is crossed out\n";
    if (!result.written) {
        err << "tessorin: the contact sheet was not written: " << result.error << '\n';
        return false;
    }
    out << "JPG preview created: " << QDir::toNativeSeparators(outPath) << '\n';
    return true;
}

int runMake(const Arguments& a, QTextStream& out, QTextStream& err, QIODevice& in)
{
    QString site = a.value("url");
    // A placeholder, a relative address or a scheme other than http or https is a command-line
    // error (status 2), checked before any file is read.
    if (const QString problem = packAddressProblem(site); !problem.isEmpty()) {
        err << "tessorin: --url " << problem << ": give the address of your site folder\n";
        return ExitUsage;
    }
    // Strict mode also refuses characters that tolerant parsing would quietly repair, so such an
    // address never reaches a pack.
    if (!QUrl(site, QUrl::StrictMode).isValid()) {
        err << "tessorin: --url needs the http:// or https:// address of your site folder\n";
        return ExitUsage;
    }
    // The slash is added so that proposePack's plain joining forms "URL/PREFIXNAME/".
    if (!site.endsWith(u'/'))
        site += u'/';
    // Both password sources together are refused rather than one being chosen silently.
    if (a.has("password-file") && a.has("password-stdin")) {
        err << "tessorin: give the password either from a file or from input, not both\n";
        return ExitUsage;
    }
    const QString name = a.value("name");
    // "--name=" and a name with "/" are refused, because the list is always written into FOLDER.
    if (a.has("name") && (name.isEmpty() || name.contains(u'/'))) {
        err << "tessorin: --name takes a file name (the pack list is written into FOLDER)\n";
        return ExitUsage;
    }
    // These defaults are the ones the usage text names.
    const QString prefix = a.value("prefix", QStringLiteral("001_"));
    const QString pattern = a.value("pattern", QStringLiteral("*.jpg"));

    std::optional<QString> password;
    if (a.has("password-file")) {
        QFile file(a.value("password-file"));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "tessorin: cannot read the password file " << file.fileName() << ": "
                << file.errorString() << '\n';
            return ExitUsage;
        }
        // At most 64 KiB is read, and only its first line is used.
        password = firstLine(file.read(64 * 1024));
    } else if (a.has("password-stdin")) {
        // Reads at most one line of input. When nothing is waiting, the result is empty and is
        // refused below.
        password = firstLine(in.readLine(64 * 1024));
    }
    // An empty key leaves the lines plain: the pack would only look protected.
    if (password && password->isEmpty()) {
        err << "tessorin: the pack list was not written: the password is empty; a protected "
               "pack needs one\n";
        return ExitFailed;
    }

    // The password is read before the folder is checked, so a bad FOLDER still consumes the input
    // line.
    const std::optional<QString> folder = existingFolder(a.folder(), err);
    if (!folder)
        return ExitFailed;
    const std::optional<QList<FolderFile>> files = filesOf(*folder, pattern, err);
    if (!files)
        return ExitFailed;

    // proposePack declines only an empty path, and existingFolder returns a non-empty absolute
    // one, so the value is always there.
    const PackProposal proposal = *proposePack(*folder, site, prefix);
    PackJob job;
    job.folder = *folder;
    job.files = *files;
    job.address = proposal.address;
    // A given --name replaces the proposed file name; ".wlp" is added inside packListPath when it
    // is missing.
    job.outputPath = packListPath(*folder, name.isEmpty() ? proposal.fileName : name);
    job.password = password;
    // The full address is checked again after the prefix and folder name are joined onto the site,
    // since only the joined result goes into the list.
    if (const QString problem = packAddressProblem(job.address); !problem.isEmpty()) {
        err << "tessorin: the pack list was not written: the pictures' address " << problem << '\n';
        return ExitFailed;
    }
    // A script that means to replace a published pack says so.
    if (QFileInfo::exists(job.outputPath) && !a.has("yes")) {
        err << "tessorin: the pack list was not written: "
            << QDir::toNativeSeparators(job.outputPath)
            << " already exists; give --yes to replace it\n";
        return ExitFailed;
    }
    // The pack is dated by the system clock.
    const PackJobResult pack = writePackList(job, SystemClock::instance());
    if (!pack.ok) {
        err << "tessorin: the pack list was not written: " << pack.error << '\n';
        return ExitFailed;
    }
    out << "WLP file created: " << QDir::toNativeSeparators(job.outputPath) << " (" << files->size()
        << (files->size() == 1 ? " picture" : " pictures") << (password ? ", protected" : "")
        << ")\n";
    out << "Pictures address: " << job.address << '\n';
    // Flushed so these lines appear before the sheet's progress on stderr.
    out.flush();
    // The sheet comes after the list. If the sheet fails, the status is 1 even though the pack
    // list has already been written.
    return writeSheet(packFilePaths(job), sheetPathFor(*folder), out, err) ? ExitOk : ExitFailed;
}

int runSheet(const Arguments& a, QTextStream& out, QTextStream& err, QIODevice&)
{
    const std::optional<QString> folder = existingFolder(a.folder(), err);
    if (!folder)
        return ExitFailed;
    const std::optional<QList<FolderFile>> files =
        filesOf(*folder, a.value("pattern", QStringLiteral("*.jpg")), err);
    if (!files)
        return ExitFailed;
    // The job is used only to build the file paths; its address and output path stay empty.
    PackJob job;
    job.folder = *folder;
    job.files = *files;
    // A relative --out is resolved against the current folder, not against FOLDER.
    const QString outPath =
        a.has("out") ? QFileInfo(a.value("out")).absoluteFilePath() : sheetPathFor(*folder);
    return writeSheet(packFilePaths(job), outPath, out, err) ? ExitOk : ExitFailed;
}

int runRename(const Arguments& a, QTextStream& out, QTextStream& err, QIODevice& in)
{
    // Unlike make, rename has no default prefix: without one the command line is wrong (status 2).
    if (!a.has("prefix")) {
        err << "tessorin: rename needs --prefix\n";
        return ExitUsage;
    }
    const std::optional<QString> folder = existingFolder(a.folder(), err);
    if (!folder)
        return ExitFailed;
    const std::optional<QList<FolderFile>> files =
        filesOf(*folder, a.value("pattern", QStringLiteral("*.jpg")), err, Listing::EveryFile);
    if (!files)
        return ExitFailed;

    QStringList names;
    for (const FolderFile& f : *files)
        names.append(f.name);
    // The plan is checked in full before anyone is asked, so a name clash is reported without a
    // prompt.
    const RenamePlan plan = planRename(*folder, names, a.value("prefix"));
    if (!plan.error.isEmpty()) {
        err << "tessorin: nothing was renamed: " << plan.error << '\n';
        return ExitFailed;
    }
    if (!a.has("yes")) {
        out << "Rename " << names.size() << (names.size() == 1 ? " file" : " files") << " in "
            << QDir::toNativeSeparators(*folder) << " (" << plan.steps.first().from << " -> "
            << plan.steps.first().to << " …)? [y/N] ";
        out.flush();
        // At most 256 bytes, trimmed and lowercased: "Y" and " yes " both confirm. End of input
        // gives an empty answer, which declines.
        const QByteArray answer = in.readLine(256).trimmed().toLower();
        if (answer != "y" && answer != "yes") {
            out << "Nothing renamed.\n";
            // Declining returns status 1, which the usage text counts as refused work.
            return ExitFailed;
        }
    }
    const RenameResult result = applyRename(plan);
    if (!result.ok) {
        err << "tessorin: " << result.error << '\n';
        return ExitFailed;
    }
    // Only files whose name changed are counted, so this can be fewer than the files listed.
    out << "Done! " << result.renamed << (result.renamed == 1 ? " file" : " files")
        << " renamed.\n";
    return ExitOk;
}

// Each entry names the value options and flags its command line accepts, and the function that
// runs it.
struct Subcommand
{
    const char* name;
    QStringList valueOptions;
    QStringList flags;
    int (*run)(const Arguments&, QTextStream& out, QTextStream& err, QIODevice& in);
};

const Subcommand* findSubcommand(const QString& name)
{
    // Built once, on the first call, and returned by address afterwards.
    static const Subcommand subcommands[] = {
        {"make",
         {"url", "name", "prefix", "pattern", "password-file"},
         {"password-stdin", "yes"},
         runMake},
        {"sheet", {"pattern", "out"}, {}, runSheet},
        {"rename", {"prefix", "pattern"}, {"yes"}, runRename},
    };
    for (const Subcommand& sub : subcommands) {
        // The name must match exactly, including letter case: "Make" is unknown.
        if (name == QLatin1String(sub.name))
            return &sub;
    }
    return nullptr;
}

} // namespace

bool wantsCommandLine(const QStringList& arguments)
{
    // Any argument at all, even an unknown one, selects the command line, where it gets a usage
    // error. With none, the window opens.
    return !arguments.isEmpty();
}

int runTessorinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                       QIODevice& in)
{
    // The subcommand comes first; the options after it are its own.
    const QString command = arguments.value(0);
    const Subcommand* sub = findSubcommand(command);
    // The arguments are parsed even for an unknown command, with no options known, so that a
    // "--help" after it is still seen.
    const Arguments a(arguments, sub ? sub->valueOptions : QStringList(),
                      sub ? sub->flags : QStringList());
    // Help is checked before any error, so "make --help" prints the usage even without a FOLDER.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help") || a.helpAsked()) {
        out << Usage;
        return ExitOk;
    }
    // The version is recognised only as the first argument.
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        out << "tessorin " << QCoreApplication::applicationVersion() << '\n';
        return ExitOk;
    }
    if (!sub) {
        err << "tessorin: unknown command \"" << command << "\"\n\n" << Usage;
        return ExitUsage;
    }
    // A command-line error prints the reason and then the usage, and returns status 2 before the
    // subcommand runs.
    if (!a.error().isEmpty()) {
        err << "tessorin: " << a.error() << "\n\n" << Usage;
        return ExitUsage;
    }
    return sub->run(a, out, err, in);
}
