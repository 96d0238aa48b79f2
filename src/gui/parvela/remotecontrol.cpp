// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/remotecontrol.h"

#include "core/shell/autostart.h"
#include "gui/parvela/parvelaapp.h"
#include "gui/parvela/trayicon.h"

#include <QAction>
#include <QTimer>

namespace {

// Collects one snapshot for the Status answer from the settings, the scheduler's next change time,
// the changer's current picture, whether a change is running, the autostart entry and the failure
// message.
control::Status currentStatus(ParvelaApp& app)
{
    control::Status s;
    s.fromTheNet = app.settings().fromTheNet();
    s.autoEnabled = app.settings().autoEnabled();
    s.changeMinutes = app.settings().changeMinutes();
    s.nextChange = app.scheduler().nextChangeTime();
    s.picture = app.changer().currentPictureName();
    s.changing = app.isChanging();
    s.autostart = autostart::isEnabled(autostart::entryPath());
    s.failure = app.failureMessage();
    return s;
}

} // namespace

// Status is answered from the snapshot alone; every other command goes through the tray action of
// the same name, and is refused when there is no tray or that action is disabled.
control::Answer answerControlCommand(ParvelaApp& app, control::Command command)
{
    using control::Command;
    if (command == Command::Status)
        return {true, control::describe(currentStatus(app))};

    // The tray menu's own entries, so that both roads always do the same.
    const char* name = nullptr;
    switch (command) {
    case Command::Change:
        name = "m_upd";
        break;
    case Command::Favourite:
        name = "M_PREFER";
        break;
    case Command::Show:
        name = "m_opt";
        break;
    case Command::ToggleAuto:
        name = "M_AUTO";
        break;
    case Command::Quit:
        name = "M_END";
        break;
    case Command::Status:
        break;
    }
    // The tray can be absent, in which case action stays null and the command is refused below.
    QAction* action = app.tray() ? app.tray()->action(QString::fromLatin1(name)) : nullptr;
    if (!action || !action->isEnabled())
        return {false, QStringLiteral("Parvela cannot do that now")};

    switch (command) {
    case Command::Change:
        if (app.isChanging())
            return {false, QStringLiteral("a change is already under way")};
        // Whether the trigger began a change is read back from isChanging right after it; if not,
        // the failure message, or a fixed text when it is empty, becomes the refusal.
        action->trigger();
        if (!app.isChanging()) {
            // Nothing started: the failure says why and what to do.
            const QString why = app.failureMessage();
            return {false, why.isEmpty() ? QStringLiteral("no picture to change to") : why};
        }
        return {true, QStringLiteral("changing the wallpaper")};
    case Command::Favourite:
        // The favourite needs a wallpaper already made, known by a non-empty favourite picture
        // name.
        if (app.changer().favouritePictureName().isEmpty())
            return {false, QStringLiteral("no wallpaper made yet to keep")};
        action->trigger();
        return {true, QStringLiteral("the current wallpaper goes to the favourites")};
    case Command::Show:
        action->trigger();
        return {true, QStringLiteral("settings window shown")};
    case Command::ToggleAuto:
        action->trigger();
        // The answer reads autoEnabled after the trigger, so it reports the state the toggle left.
        return {true, app.settings().autoEnabled() ? QStringLiteral("automatic changes on")
                                                   : QStringLiteral("automatic changes off")};
    case Command::Quit:
        // After the answer has gone out. The menu's "Esci" would ask about
        // unsaved settings, with nobody at the desktop to answer: this exit
        // does not ask.
        QTimer::singleShot(0, &app, [&app] { app.exitOnCommand(); });
        return {true, QStringLiteral("Parvela is ending")};
    case Command::Status:
        break;
    }
    // Reached only by a value outside the listed commands, since Status returned at the start.
    return {false, QStringLiteral("unknown command")};
}
