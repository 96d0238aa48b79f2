// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The environment of every program a test starts. It is built from nothing,
// not trimmed from the test process's own: whatever the desktop of the person
// running the tests put there (its name, session bus, Wayland socket, Qt
// settings, locale, home) cannot reach a program under test, so the program
// can never set that desktop's wallpaper or read its settings.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

// PATH (the test process's), sanitizer options of the run, a home and the XDG
// base folders of their own under `root` (made here when missing; the runtime
// folder with mode 0700), LANG=C.UTF-8, TZ=UTC and no wallpaper backend
// (PARVELA_WALLPAPER_BACKEND=none). Nothing else: no display either, which a
// test adds by starting from XvfbSession::environment() instead.
QProcessEnvironment childEnvironment(const QString& root);

// Sets one variable of the test process for the life of the object and puts
// back what was there before (or nothing). A null value unsets it.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_wasSet;
};
