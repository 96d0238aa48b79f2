// SPDX-License-Identifier: GPL-3.0-or-later

// Parvela's command line: what each form asks for, and which are refused.

#include "core/shell/commandline.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Kind = ParvelaCommandLine::Kind;
using control::Command;

// One parsed form: the arguments to parse and what the parser should make of them. Fields left at
// their defaults are expected as defaults, so a refused line such as "--session --status" still
// expects session to be false.
struct LineCase
{
    // The test prepends the program name itself, so each case lists only what a user would type
    // after it.
    QStringList arguments; // after the program's name
    Kind kind;
    // Compared only when kind is Control, so the other forms can leave it at its default.
    Command command = Command::Status;
    bool session = false;
    bool autostartOn = false;
};

// gtest finds this overload by argument-dependent lookup. It names each generated case by its
// arguments joined with spaces, so a failure shows the typed line.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << '"' << c.arguments.join(u' ').toStdString() << '"';
}

class CommandLine : public ::testing::TestWithParam<LineCase>
{
};

} // namespace

TEST_P(CommandLine, Parses)
{
    const LineCase& c = GetParam();
    // The parser expects the whole argument list with the program name first, like argv.
    const ParvelaCommandLine line =
        parseParvelaCommandLine(QStringList{QStringLiteral("parvela")} + c.arguments);
    // The parser's own error text is streamed with the failure, so a wrong kind shows why the line
    // was refused.
    EXPECT_EQ(line.kind, c.kind) << line.error.toStdString();
    if (c.kind == Kind::Control) {
        EXPECT_EQ(line.command, c.command);
    }
    EXPECT_EQ(line.session, c.session);
    if (c.kind == Kind::Autostart) {
        EXPECT_EQ(line.autostartOn, c.autostartOn);
    }
    // An error message is present exactly when the line is refused. Every refused form must say
    // something, and no accepted form may.
    EXPECT_EQ(line.error.isEmpty(), c.kind != Kind::Error);
}

// In the brace lists, the `{}` in third place keeps the default command, so session and
// autostartOn can be set by position.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLine,
    ::testing::Values(LineCase{{}, Kind::Run}, LineCase{{"--session"}, Kind::Run, {}, true},
                      LineCase{{"--change"}, Kind::Control, Command::Change},
                      LineCase{{"--favourite"}, Kind::Control, Command::Favourite},
                      LineCase{{"--show"}, Kind::Control, Command::Show},
                      LineCase{{"--toggle-auto"}, Kind::Control, Command::ToggleAuto},
                      LineCase{{"--quit"}, Kind::Control, Command::Quit},
                      LineCase{{"--status"}, Kind::Control, Command::Status},
                      LineCase{{"--autostart", "on"}, Kind::Autostart, {}, false, true},
                      LineCase{{"--autostart=off"}, Kind::Autostart, {}, false, false},
                      LineCase{{"--help"}, Kind::Help}, LineCase{{"-h"}, Kind::Help},
                      LineCase{{"--version"}, Kind::Version}, LineCase{{"-v"}, Kind::Version},
                      // --help wins over whatever else is there.
                      LineCase{{"--change", "--help"}, Kind::Help},
                      // Refused: unknown options, stray words, two things at once,
                      // an option twice, a bad or missing autostart value.
                      LineCase{{"--bogus"}, Kind::Error}, LineCase{{"change"}, Kind::Error},
                      LineCase{{"--change", "--quit"}, Kind::Error},
                      LineCase{{"--session", "--status"}, Kind::Error},
                      LineCase{{"--status", "--status"}, Kind::Error},
                      LineCase{{"--autostart", "yes"}, Kind::Error},
                      LineCase{{"--autostart"}, Kind::Error}));

// Each option is searched for as a substring of the usage text. The autostart entry is checked
// with its values, so the usage must spell it as "--autostart on|off".
TEST(CommandLineUsage, NamesEveryCommand)
{
    const QString usage = parvelaUsage();
    for (const char* option : {"--session", "--change", "--favourite", "--show", "--toggle-auto",
                               "--quit", "--status", "--autostart on|off", "--help", "--version"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
}
