// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where "now" comes from. Everything that reads the time takes a Clock, so
// tests fix the time instead of waiting for it.

#include <QDateTime>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The machine's local time.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    // One for whoever has no clock of its own to be given.
    static const SystemClock& instance()
    {
        static const SystemClock clock;
        return clock;
    }
};
