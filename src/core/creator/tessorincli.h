// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Tessorin's command line, for publishers who script their packs:
//   tessorin make FOLDER --url URL [--name NAME] [--prefix P] [--pattern GLOB]
//                        [--password-file FILE | --password-stdin] [--yes]
//   tessorin sheet FOLDER [--pattern GLOB] [--out FILE]
//   tessorin rename FOLDER --prefix P [--pattern GLOB] [--yes]
//   tessorin --help | --version
// The outputs are the window's, made by the same core.

#include <QStringList>

class QIODevice;
class QTextStream;

// True when the arguments (without the program name) ask for the command
// line rather than the window: any argument at all.
bool wantsCommandLine(const QStringList& arguments);

// Exit codes: 0 done, 1 the work failed or was refused, 2 the command line
// was wrong. --version prints the application's version.
int runTessorinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                       QIODevice& in);
