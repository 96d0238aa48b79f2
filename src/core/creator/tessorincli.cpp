#include "core/creator/tessorincli.h"

#include "core/creator/contactsheet.h"
#include "core/browser/filelist.h"
#include "core/creator/packmaker.h"
#include "core/creator/renamer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QTextStream>
#include <QUrl>

#include <optional>

#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char* const Usage =
    "Usage:\n"
    "  tessorin                 open the window\n"
    "  tessorin make FOLDER --url URL [--name NAME] [--prefix P] [--pattern GLOB]\n"
    "                         [--password-file FILE | --password-stdin]\n"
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
    "  tessorin sheet FOLDER [--pattern GLOB] [--out FILE]\n"
    "      Writes the contact sheet of FOLDER's pictures (default FOLDER/wlp_preview.jpg).\n"
    "  tessorin rename FOLDER --prefix P [--pattern GLOB] [--yes]\n"
    "      Renames the matching files to P0000…, P0001… keeping their last four\n"
    "      characters; asks first unless --yes is given.\n"
    "Exit status: 0 done, 1 the work failed, 2 wrong command line.\n";

struct Arguments
{
    QString command;
    QString folder;
    QHash<QString, QString> values; // options with a value
    QSet<QString> flags;            // options without one
    QString error;
};

// Parses "COMMAND FOLDER --opt value --flag" against the options a command
// knows; "--opt=value" is accepted too.
Arguments parse(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions)
{
    Arguments a;
    a.command = args.value(0);
    for (int i = 1; i < args.size(); ++i) {
        QString arg = args.at(i);
        if (arg.startsWith(QLatin1String("--"))) {
            QString value;
            bool inlineValue = false;
            const int eq = arg.indexOf(u'=');
            if (eq > 0) {
                value = arg.mid(eq + 1);
                arg = arg.left(eq);
                inlineValue = true;
            }
            const QString name = arg.mid(2);
            if (valueOptions.contains(name)) {
                if (!inlineValue) {
                    if (i + 1 >= args.size()) {
                        a.error = QStringLiteral("%1 needs a value").arg(arg);
                        return a;
                    }
                    value = args.at(++i);
                }
                if (a.values.contains(name)) {
                    a.error = QStringLiteral("%1 is given twice").arg(arg);
                    return a;
                }
                a.values.insert(name, value);
            } else if (flagOptions.contains(name) && !inlineValue) {
                a.flags.insert(name);
            } else if (name == QLatin1String("password")) {
                a.error = QStringLiteral("a password is never given on the command line, where other "
                                         "users can read it: use --password-file or --password-stdin");
                return a;
            } else {
                a.error = QStringLiteral("unknown option %1 for \"%2\"").arg(arg, a.command);
                return a;
            }
        } else if (a.folder.isEmpty()) {
            a.folder = arg;
        } else {
            a.error = QStringLiteral("unexpected argument \"%1\"").arg(arg);
            return a;
        }
    }
    if (a.error.isEmpty() && a.folder.isEmpty())
        a.error = QStringLiteral("\"%1\" needs a FOLDER").arg(a.command);
    return a;
}

// The folder as an absolute path, or an error.
std::optional<QString> existingFolder(const QString& folder, QTextStream& err)
{
    const QFileInfo info(folder);
    if (!info.exists()) {
        err << "tessorin: " << folder << ": no such folder\n";
        return std::nullopt;
    }
    if (!info.isDir()) {
        err << "tessorin: " << folder << ": not a folder\n";
        return std::nullopt;
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

enum class Listing
{
    PackPictures, // Tessorin's own outputs left out
    EveryFile
};

std::optional<QList<FolderFile>> filesOf(const QString& folder, const QString& pattern, QTextStream& err,
                                         Listing listing = Listing::PackPictures)
{
    bool readable = false;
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
    QByteArray line = bytes;
    const qsizetype nl = line.indexOf('\n');
    if (nl >= 0)
        line.truncate(nl);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Writes the sheet, telling its progress on a terminal; true when written.
bool writeSheet(const QStringList& paths, const QString& outPath, QTextStream& out, QTextStream& err)
{
    SheetOptions options;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::atomic<int> lastShown{0};
    const QLocale locale;
    if (terminal) {
        // Called from the decoding threads: write straight to the terminal.
        options.progress = [&](int done, int total) {
            int shown = lastShown.load();
            if (done <= shown || !lastShown.compare_exchange_strong(shown, done))
                return;
            const QByteArray text = '\r' + sheet::progressText(done, total, locale).toLocal8Bit() + "   ";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
        };
    }
    const SheetResult result = makeContactSheet(paths, outPath, options);
    if (terminal) {
        err.flush();
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "\r\033[K", 4);
    }
    for (const QString& name : result.unreadable)
        err << "tessorin: warning: " << name << " is not a picture Tessorin can read; its box stays grey\n";
    if (!result.written) {
        err << "tessorin: the contact sheet was not written: " << result.error << '\n';
        return false;
    }
    out << "JPG preview created: " << QDir::toNativeSeparators(outPath) << '\n';
    return true;
}

int runMake(const QStringList& args, QTextStream& out, QTextStream& err, QIODevice& in)
{
    const Arguments a = parse(args, {"url", "name", "prefix", "pattern", "password-file"}, {"password-stdin"});
    if (!a.error.isEmpty()) {
        err << "tessorin: " << a.error << "\n\n" << Usage;
        return ExitUsage;
    }
    QString site = a.values.value("url");
    const QUrl url(site, QUrl::StrictMode);
    if (site.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        err << "tessorin: --url needs the http:// or https:// address of your site folder\n";
        return ExitUsage;
    }
    if (!site.endsWith(u'/'))
        site += u'/';
    if (a.values.contains("password-file") && a.flags.contains("password-stdin")) {
        err << "tessorin: give the password either from a file or from input, not both\n";
        return ExitUsage;
    }
    const QString name = a.values.value("name");
    if (a.values.contains("name") && (name.isEmpty() || name.contains(u'/'))) {
        err << "tessorin: --name takes a file name (the pack list is written into FOLDER)\n";
        return ExitUsage;
    }
    const QString prefix = a.values.value("prefix", QStringLiteral("001_"));
    const QString pattern = a.values.value("pattern", QStringLiteral("*.jpg"));

    std::optional<QString> password;
    if (a.values.contains("password-file")) {
        QFile file(a.values.value("password-file"));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "tessorin: cannot read the password file " << file.fileName() << ": " << file.errorString()
                << '\n';
            return ExitUsage;
        }
        password = firstLine(file.read(64 * 1024));
    } else if (a.flags.contains("password-stdin")) {
        password = firstLine(in.readLine(64 * 1024));
    }

    const std::optional<QString> folder = existingFolder(a.folder, err);
    if (!folder)
        return ExitFailed;
    const std::optional<QList<FolderFile>> files = filesOf(*folder, pattern, err);
    if (!files)
        return ExitFailed;

    const PackProposal proposal = *proposePack(*folder, site, prefix);
    PackJob job;
    job.folder = *folder;
    job.files = *files;
    job.address = proposal.address;
    job.outputPath = packListPath(*folder, name.isEmpty() ? proposal.fileName : name);
    job.password = password;
    const PackJobResult pack = writePackList(job);
    if (!pack.ok) {
        err << "tessorin: the pack list was not written: " << pack.error << '\n';
        return ExitFailed;
    }
    out << "WLP file created: " << QDir::toNativeSeparators(job.outputPath) << " (" << files->size()
        << (files->size() == 1 ? " picture" : " pictures") << (password ? ", protected" : "") << ")\n";
    out << "Pictures address: " << job.address << '\n';
    out.flush();
    return writeSheet(packFilePaths(job), sheetPathFor(*folder), out, err) ? ExitOk : ExitFailed;
}

int runSheet(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const Arguments a = parse(args, {"pattern", "out"}, {});
    if (!a.error.isEmpty()) {
        err << "tessorin: " << a.error << "\n\n" << Usage;
        return ExitUsage;
    }
    const std::optional<QString> folder = existingFolder(a.folder, err);
    if (!folder)
        return ExitFailed;
    const std::optional<QList<FolderFile>> files =
        filesOf(*folder, a.values.value("pattern", QStringLiteral("*.jpg")), err);
    if (!files)
        return ExitFailed;
    PackJob job;
    job.folder = *folder;
    job.files = *files;
    const QString outPath = a.values.contains("out") ? QFileInfo(a.values.value("out")).absoluteFilePath()
                                                      : sheetPathFor(*folder);
    return writeSheet(packFilePaths(job), outPath, out, err) ? ExitOk : ExitFailed;
}

int runRename(const QStringList& args, QTextStream& out, QTextStream& err, QIODevice& in)
{
    const Arguments a = parse(args, {"prefix", "pattern"}, {"yes"});
    if (!a.error.isEmpty()) {
        err << "tessorin: " << a.error << "\n\n" << Usage;
        return ExitUsage;
    }
    if (!a.values.contains("prefix")) {
        err << "tessorin: rename needs --prefix\n";
        return ExitUsage;
    }
    const std::optional<QString> folder = existingFolder(a.folder, err);
    if (!folder)
        return ExitFailed;
    const std::optional<QList<FolderFile>> files =
        filesOf(*folder, a.values.value("pattern", QStringLiteral("*.jpg")), err, Listing::EveryFile);
    if (!files)
        return ExitFailed;

    QStringList names;
    for (const FolderFile& f : *files)
        names.append(f.name);
    const RenamePlan plan = planRename(*folder, names, a.values.value("prefix"));
    if (!plan.error.isEmpty()) {
        err << "tessorin: nothing was renamed: " << plan.error << '\n';
        return ExitFailed;
    }
    if (!a.flags.contains("yes")) {
        out << "Rename " << names.size() << (names.size() == 1 ? " file" : " files") << " in "
            << QDir::toNativeSeparators(*folder) << " (" << plan.steps.first().from << " -> "
            << plan.steps.first().to << " …)? [y/N] ";
        out.flush();
        const QByteArray answer = in.readLine(256).trimmed().toLower();
        if (answer != "y" && answer != "yes") {
            out << "Nothing renamed.\n";
            return ExitFailed;
        }
    }
    const RenameResult result = applyRename(plan);
    if (!result.ok) {
        err << "tessorin: " << result.error << '\n';
        return ExitFailed;
    }
    out << "Done! " << result.renamed << (result.renamed == 1 ? " file" : " files") << " renamed.\n";
    return ExitOk;
}

} // namespace

bool wantsCommandLine(const QStringList& arguments)
{
    return !arguments.isEmpty();
}

int runTessorinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err, QIODevice& in)
{
    const QString command = arguments.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help") ||
        arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << Usage;
        return ExitOk;
    }
    if (command == QLatin1String("make"))
        return runMake(arguments, out, err, in);
    if (command == QLatin1String("sheet"))
        return runSheet(arguments, out, err);
    if (command == QLatin1String("rename"))
        return runRename(arguments, out, err, in);
    err << "tessorin: unknown command \"" << command << "\"\n\n" << Usage;
    return ExitUsage;
}
