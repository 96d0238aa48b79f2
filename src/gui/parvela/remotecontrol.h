// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The running Parvela's answers to commands from other processes: each one
// does what the tray menu's entry of the same name does, but for --quit,
// which does not stop to ask about unsaved settings.

#include "core/shell/control.h"

class ParvelaApp;

control::Answer answerControlCommand(ParvelaApp& app, control::Command command);
