// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the lists' mouse filters look at.

#include <QEvent>

// Presses, double-clicks and the pointer's moves. A filter passes every other
// event on without a look at its list: some come while the list is being
// destroyed, when it may no longer be touched.
inline bool isListMouseEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Enter:
        return true;
    default:
        return false;
    }
}
