#pragma once
// The running Parvela's answers to commands from other processes: each one
// does what the tray menu's entry of the same name does.

#include "core/shell/control.h"

class ParvelaApp;

control::Answer answerControlCommand(ParvelaApp& app, control::Command command);
