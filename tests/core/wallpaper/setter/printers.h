// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Readable failure messages for the Qt types the setter tests compare.

#include "core/wallpaper/setter/commandrunner.h"

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *out << (i ? ", " : "");
        PrintTo(list[i], out);
    }
    *out << '}';
}

inline void PrintTo(const RecordingCommandRunner::Call& call, std::ostream* out)
{
    PrintTo(call.program, out);
    *out << ' ';
    PrintTo(call.arguments, out);
}
