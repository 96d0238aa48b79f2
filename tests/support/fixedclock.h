// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A clock that stands still at the time the test sets, and moves only when
// the test moves it.

#include "core/util/clock.h"

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime at = {}) : m_at(std::move(at)) {}

    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
    void advanceSecs(qint64 seconds) { m_at = m_at.addSecs(seconds); }

private:
    QDateTime m_at;
};
