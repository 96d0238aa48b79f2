// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the Qt event loop as a normal quit does,
// so that the program shuts down through its usual path (destructors, saved
// settings) instead of dying mid-write. Call once, after the application object
// exists.
void quitOnTerminationSignals();
