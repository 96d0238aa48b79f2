// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/commandline.h"

#include <QCommandLineParser>

namespace {

// The table's order sets the order of the help lines. Its index also matches the controls list
// built in parseParvelaCommandLine, which maps a set option back to its command.
struct ControlOption
{
    control::Command command;
    const char* help;
};

const ControlOption kControlOptions[] = {
    {control::Command::Change, "Change the wallpaper now; when none runs, change it once."},
    {control::Command::Favourite, "Save the current wallpaper to the favourites."},
    {control::Command::Show, "Show the settings window."},
    {control::Command::ToggleAuto, "Switch automatic changes on or off."},
    {control::Command::Quit, "End the running Parvela."},
    {control::Command::Status, "Print the source, mode, next change, picture and autostart."},
};

} // namespace

QString parvelaUsage()
{
    QString text = QStringLiteral(
        "Usage: parvela [--session]\n"
        "       parvela --change | --favourite | --show | --toggle-auto | --quit | --status\n"
        "       parvela --autostart on|off\n"
        "\n"
        "Without options, Parvela starts into the notification area. The commands\n"
        "below talk to the Parvela that runs on the same folder.\n"
        "\n");
    const auto line = [&text](const QString& option, const QString& help) {
        // leftJustified(18) pads each option to 18 columns, the exact length of "--autostart
        // on|off". A longer option is not cut; it pushes its help text to the right.
        text += QStringLiteral("  %1  %2\n").arg(option.leftJustified(18), help);
    };
    line(QStringLiteral("--session"),
         QStringLiteral("Started with the session: stay in the notification area."));
    for (const ControlOption& o : kControlOptions)
        line(QStringLiteral("--") + control::commandWord(o.command), QString::fromUtf8(o.help));
    line(QStringLiteral("--autostart on|off"),
         QStringLiteral("Start Parvela with the desktop session, or not."));
    line(QStringLiteral("-h, --help"), QStringLiteral("Print this help."));
    line(QStringLiteral("-v, --version"), QStringLiteral("Print the version."));
    return text;
}

ParvelaCommandLine parseParvelaCommandLine(const QStringList& arguments)
{
    ParvelaCommandLine result;
    const auto fail = [&result](const QString& error) {
        // Clearing the result first drops anything set before the failure, such as a Control kind
        // from the command loop, so an Error carries only its message.
        result = {};
        result.kind = ParvelaCommandLine::Kind::Error;
        result.error = error;
        return result;
    };

    QCommandLineParser parser;
    // With this mode a single-dash word such as -change is read as the long option change, not as
    // the letters c, h, a and so on. The one-letter aliases -h and -v still match.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption session(QStringLiteral("session"));
    const QCommandLineOption autostart(QStringLiteral("autostart"), {}, QStringLiteral("on|off"));
    parser.addOptions({help, version, session, autostart});
    QList<QCommandLineOption> controls;
    for (const ControlOption& o : kControlOptions) {
        controls.append(QCommandLineOption(control::commandWord(o.command)));
        // constLast() passes the same object just appended, so controls[i] lines up with
        // kControlOptions[i].
        parser.addOption(controls.constLast());
    }

    // parse() takes the first argument as the program's name, so an empty list gets one, and no
    // real option is lost.
    if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("parvela")} : arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'")
                        .arg(parser.positionalArguments().constFirst()));

    // Exactly one thing to do; --help and --version win over the rest.
    if (parser.isSet(help)) {
        result.kind = ParvelaCommandLine::Kind::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.kind = ParvelaCommandLine::Kind::Version;
        return result;
    }
    // Each isSet() adds 0 or 1, so actions counts the distinct actions given.
    int actions = parser.isSet(session) + parser.isSet(autostart);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (parser.isSet(controls[i])) {
            ++actions;
            result.kind = ParvelaCommandLine::Kind::Control;
            result.command = kControlOptions[i].command;
        }
    }
    // optionNames() lists each name once for every time it was given. So "--change --change"
    // passes the count of one action but fails here. A repeated --help or --version never gets
    // this far.
    for (const QString& name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1)
            return fail(QStringLiteral("option '%1' given more than once").arg(name));
    }
    if (actions > 1)
        return fail(QStringLiteral("give one command at a time"));

    // The on/off value is checked only after the single-action rule. For example "--autostart
    // maybe --quit" reports one command at a time.
    if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart);
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return fail(QStringLiteral("--autostart takes 'on' or 'off', not '%1'").arg(value));
        result.kind = ParvelaCommandLine::Kind::Autostart;
        result.autostartOn = value == QLatin1String("on");
    }
    // --session on its own leaves the kind at Run, with session set.
    result.session = parser.isSet(session);
    return result;
}
