// SPDX-License-Identifier: GPL-3.0-or-later

// Tessorin's command line as scripts meet it: a real process with no display,
// its exit codes and its outputs.

#include "core/packs/packformat.h"
#include "support/childenvironment.h"
#include "support/processresult.h"
#include "support/testfiles.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

ProcessResult tessorin(const QStringList& args, const QByteArray& input = {})
{
    // No display at all, as in a script run over ssh or from cron.
    TempFolder root;
    return runProcess(TESSORIN_EXE, args, childEnvironment(root.path()), 60000, input);
}

} // namespace

TEST(TessorinProcess, MakesAProtectedPackWithoutADisplay)
{
    TempFolder dir;
    const QString folder = dir.filePath("Night");
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(writeSolidPicture(QStringLiteral("%1/%2.jpg").arg(folder).arg(i), {64, 48},
                                      QColor::fromHsv(i * 40, 200, 200)));
    }

    const ProcessResult made = tessorin(
        {"make", folder, "--url", "https://example.org/packs/", "--password-stdin"}, "pass word\n");
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("WLP file created")) << made.out.toStdString();
    const PackCatalogue catalogue = readPackCatalogue(folder + "/001_Night.wlp");
    EXPECT_EQ(catalogue.imageCount, 7);
    EXPECT_EQ(catalogue.password, "pass word");
    EXPECT_EQ(QImageReader(folder + "/wlp_preview.jpg").size(), QSize(560, 180));

    // Answered as parvela answers them: on the output stream, status 0.
    for (const char* option : {"--version", "-v"}) {
        const ProcessResult version = tessorin({option});
        EXPECT_EQ(version.code, 0) << option << version.err.toStdString();
        EXPECT_TRUE(
            QRegularExpression("^tessorin \\d+\\.\\d+(\\.\\d+)*\n$").match(version.out).hasMatch())
            << option << ": " << version.out.toStdString();
        EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
    }
    const ProcessResult help = tessorin({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("Usage:"));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const ProcessResult wrong = tessorin({"make", folder});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains("--url"));

    const ProcessResult failed = tessorin({"sheet", dir.filePath("nowhere")});
    EXPECT_EQ(failed.code, 1);
}

// A wrong command line ends with status 2 before anything is read or written,
// says why on the error stream and leaves the output stream to the results.
TEST(TessorinProcess, WrongCommandLinesEndWithStatusTwo)
{
    TempFolder dir;
    const QString folder = dir.filePath("pics");
    ASSERT_TRUE(writeSolidPicture(folder + "/a.jpg", {40, 30}, Qt::red));
    ASSERT_TRUE(writeFile(dir.filePath("secret"), "pass\n"));

    const struct
    {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"publish", folder}, "unknown command \"publish\""},
        {{"sheet"}, "\"sheet\" needs a FOLDER"},
        {{"make", folder, "--name", "x"}, "--url"},
        {{"make", folder, "--url", "http://e.org/", "--password-file", dir.filePath("secret"),
          "--password-stdin"},
         "not both"},
        {{"rename", folder, "--prefix", "p", "--force"}, "unknown option --force for \"rename\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessResult r = tessorin(c.args, "pass\n");
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith("tessorin: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"a.jpg"});
}
