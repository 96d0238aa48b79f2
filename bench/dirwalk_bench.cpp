// SPDX-License-Identifier: GPL-3.0-or-later

// Folder walk figures on a generated tree of 100,000 files in 1,000 folders:
// listPictureFiles and countMatchingFiles side by side with the shell pipeline
// `find DIR \( -iname '*.jpg' -o -iname '*.bmp' -o -iname '*.gif' \) | sort`,
// medians of several repetitions on a warm cache, and the memory one returned
// path costs while the list is held; and what working out the walked list's
// identity and order for the state file (ListOrder) costs beside the walk.
//
// Usage: dirwalk_bench [--repetitions=N] [Google Benchmark flags]

#include "core/library/changestate.h"
#include "core/library/picturefiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kDefaultRepetitions = 15;

// Ten kinds of name, one per last digit of the file's number: seven pictures
// in assorted letter cases, one ".jpeg" (not a picture here) and two others.
const char* const kExtensions[10] = {".jpg", ".jpg", ".JPG",  ".Jpg", ".gif",
                                     ".GIF", ".bmp", ".jpeg", ".txt", ".png"};
const char* const kStems[4] = {"IMG_", "photo ", "Vacanza_", "dsc"};

struct Tree
{
    std::string root;
    long pictures = 0;  // what listPictureFiles and find should list
    long jpegNamed = 0; // what countMatchingFiles("jpg") should count
};

bool writeOneByte(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "x", 1) == 1;
    return ::close(fd) == 0 && ok;
}

bool makeTree(Tree& tree)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/parvela-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    tree.root = pattern;
    long serial = 0;
    for (int t = 0; t < kTopFolders; ++t) {
        char top[64];
        std::snprintf(top, sizeof top, "%s/%s%02d", tree.root.c_str(), t % 2 ? "Album" : "album",
                      t);
        if (::mkdir(top, 0755) != 0)
            return false;
        for (int s = 0; s < kSubFolders; ++s) {
            char sub[128];
            std::snprintf(sub, sizeof sub, "%s/%s %03d", top, s % 3 ? "Trip" : "trip", s);
            if (::mkdir(sub, 0755) != 0)
                return false;
            const int dirFd = ::open(sub, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dirFd < 0)
                return false;
            for (int f = 0; f < kFilesPerFolder; ++f, ++serial) {
                const char* ext = kExtensions[serial % 10];
                char name[64];
                // Numbers run backwards to the creation order, so nothing
                // arrives already sorted.
                std::snprintf(name, sizeof name, "%s%05ld%s", kStems[(serial / 10) % 4],
                              99999 - serial, ext);
                if (!writeOneByte(dirFd, name)) {
                    ::close(dirFd);
                    return false;
                }
                const int kind = int(serial % 10);
                tree.pictures += kind <= 6 ? 1 : 0;
                tree.jpegNamed += kind <= 3 ? 1 : 0;
            }
            ::close(dirFd);
        }
    }
    return true;
}

std::string findSortCommand(const std::string& root)
{
    return "find '" + root + "' \\( -iname '*.jpg' -o -iname '*.bmp' -o -iname '*.gif' \\) | sort";
}

// Runs the pipeline through /bin/sh and reads its whole output, as a program
// using it would; returns the number of lines, or -1.
long runFindSort(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    if (::pclose(pipe) != 0)
        return -1;
    return long(std::count(output.begin(), output.end(), '\n'));
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct MemoryFigures
{
    long entries = 0;
    double heapPerEntry = 0;
    double rssPerEntry = 0;
    double textPerEntry = 0; // the UTF-16 characters alone
};

// Measured first, on a fresh heap, so freed blocks of earlier runs do not hide
// what the list takes.
MemoryFigures measureMemory(const QString& root)
{
    MemoryFigures m;
    const std::size_t heapBefore = heapInUse();
    const long rssBefore = residentBytes();
    const QStringList list = listPictureFiles(root);
    const long rssAfter = residentBytes();
    const std::size_t heapAfter = heapInUse();
    m.entries = long(list.size());
    if (m.entries == 0)
        return m;
    double chars = 0;
    for (const QString& s : list)
        chars += double(s.size());
    m.heapPerEntry = double(heapAfter - heapBefore) / double(m.entries);
    m.rssPerEntry = double(rssAfter - rssBefore) / double(m.entries);
    m.textPerEntry = 2.0 * chars / double(m.entries);
    return m;
}

// Prints the usual table and keeps each benchmark's median for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "stddev")
                spreads[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> medians; // milliseconds
    std::map<std::string, double> spreads;
};

} // namespace

int main(int argc, char** argv)
{
    int repetitions = kDefaultRepetitions;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--repetitions=", 14) == 0)
            repetitions = std::max(1, std::atoi(argv[i] + 14));
        else
            args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());

    Tree tree;
    std::printf("Generating %d files in %d folders...\n",
                kTopFolders * kSubFolders * kFilesPerFolder, kTopFolders * kSubFolders);
    if (!makeTree(tree)) {
        std::fprintf(stderr, "dirwalk_bench: cannot generate the tree under %s: %s\n",
                     tree.root.empty() ? "TMPDIR" : tree.root.c_str(), std::strerror(errno));
        if (!tree.root.empty())
            std::filesystem::remove_all(tree.root);
        return 1;
    }
    const QString root = QFile::decodeName(QByteArray::fromStdString(tree.root));
    const std::string command = findSortCommand(tree.root);

    const MemoryFigures memory = measureMemory(root);

    // Warm the cache and check that the three agree with the tree.
    std::string output;
    const long findLines = runFindSort(command, output);
    const long walked = long(listPictureFiles(root).size());
    const long counted = long(countMatchingFiles(root));
    std::printf("Tree %s: %ld pictures (find|sort %ld, dirWALK %ld), %ld \".jpg\" names "
                "(get_FILESnum %ld)\n\n",
                tree.root.c_str(), tree.pictures, findLines, walked, tree.jpegNamed, counted);
    const bool agree =
        findLines == tree.pictures && walked == tree.pictures && counted == tree.jpegNamed;

    auto configure = [repetitions](benchmark::internal::Benchmark* b) {
        b->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    configure(benchmark::RegisterBenchmark("dirWALK", [&](benchmark::State& state) {
        for (auto _ : state) {
            QStringList list = listPictureFiles(root);
            benchmark::DoNotOptimize(list.data());
            // Freeing the list belongs to its owner, not to the walk.
            state.PauseTiming();
            list = QStringList();
            state.ResumeTiming();
        }
    }));
    configure(benchmark::RegisterBenchmark("find|sort", [&](benchmark::State& state) {
        std::string out;
        for (auto _ : state) {
            if (runFindSort(command, out) < 0)
                state.SkipWithError("the find | sort pipeline failed");
            benchmark::DoNotOptimize(out.data());
        }
    }));
    configure(benchmark::RegisterBenchmark("get_FILESnum", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(countMatchingFiles(root));
    }));

    const QStringList walkedList = listPictureFiles(root);
    configure(benchmark::RegisterBenchmark("ListOrder", [&](benchmark::State& state) {
        for (auto _ : state) {
            const ListOrder order(int(walkedList.size()),
                                  [&](int row) { return walkedList.at(row); });
            benchmark::DoNotOptimize(order.identity().data());
        }
    }));

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(tree.root);

    const double walk = reporter.medians["dirWALK"];
    const double pipeline = reporter.medians["find|sort"];
    std::printf("\nSummary (medians of %d runs, warm cache, %ld pictures in %d folders)\n",
                repetitions, tree.pictures, kTopFolders * kSubFolders + kTopFolders + 1);
    std::printf("  %-14s %10s %10s %12s\n", "", "median ms", "stddev ms", "vs find|sort");
    for (const char* name : {"dirWALK", "find|sort", "get_FILESnum", "ListOrder"}) {
        const double t = reporter.medians[name];
        std::printf("  %-14s %10.1f %10.1f %11.2fx\n", name, t, reporter.spreads[name],
                    pipeline > 0 ? t / pipeline : 0.0);
    }
    std::printf("\nMemory of the returned list (%ld entries, held)\n", memory.entries);
    std::printf("  heap in use   %7.1f bytes/entry\n", memory.heapPerEntry);
    std::printf("  resident set  %7.1f bytes/entry\n", memory.rssPerEntry);
    std::printf("  path text     %7.1f bytes/entry (UTF-16 characters alone)\n",
                memory.textPerEntry);

    std::printf("\nListOrder (the list's identity for the state file): %.1f%% of dirWALK\n",
                walk > 0 ? 100.0 * reporter.medians["ListOrder"] / walk : 0.0);

    const bool fast = walk > 0 && pipeline > 0 && walk <= 1.2 * pipeline;
    std::printf("\ndirWALK within 1.2x of find|sort: %s (%.2fx)\n", fast ? "yes" : "NO",
                pipeline > 0 ? walk / pipeline : 0.0);
    if (!agree) {
        std::printf("The walk, the count and find disagree with the generated tree.\n");
        return 1;
    }
    return 0;
}
