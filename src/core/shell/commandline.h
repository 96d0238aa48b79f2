// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Parvela's command line: start the program (with the session or by hand),
// send a command to the Parvela already running, or turn autostart on or off.

#include "core/shell/control.h"

#include <QString>
#include <QStringList>

struct ParvelaCommandLine
{
    enum class Kind
    {
        Run,       // start Parvela
        Help,      // --help
        Version,   // --version
        Control,   // one of the commands a running Parvela answers
        Autostart, // --autostart on|off
        Error      // a wrong command line: the usage goes to stderr, exit 2
    };

    Kind kind = Kind::Run;
    bool session = false; // --session: started with the desktop session
    control::Command command = control::Command::Status;
    bool autostartOn = false;
    QString error;
};

// `arguments` as the process got them, the program's name first.
ParvelaCommandLine parseParvelaCommandLine(const QStringList& arguments);

// The text --help prints.
QString parvelaUsage();

// Exit status of a wrong command line.
inline constexpr int UsageExitCode = 2;
