// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The settings window's controls, reached by their object names (the names
// the program knows them by, "(i)" added for the items of an array), as a
// user finds them on screen rather than through the window's insides.

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

// Throws when there is no such control, so that the test fails at the name
// instead of crashing on a null pointer.
template <typename T = QWidget> T* control(const QWidget* window, const QString& name)
{
    T* found = window->findChild<T*>(name);
    if (!found)
        throw std::logic_error("the window has no control " + name.toStdString() + " of that type");
    return found;
}

// An item of a control array: "Option1(2)".
template <typename T = QWidget> T* control(const QWidget* window, const QString& name, int index)
{
    return control<T>(window, QStringLiteral("%1(%2)").arg(name).arg(index));
}
