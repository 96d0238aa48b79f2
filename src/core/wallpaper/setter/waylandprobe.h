// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Asks the Wayland compositor of a session which protocols it offers. A
// compositor that names no desktop we know can still take a background
// program when it offers the layer-shell protocol; its name alone says
// nothing about that.

#include <QProcessEnvironment>

enum class LayerShellSupport
{
    Unknown, // no Wayland display, no answer in time, or built without Wayland
    Offered,
    Missing
};

// Whether the compositor named by WAYLAND_DISPLAY (and XDG_RUNTIME_DIR) in
// `environment` offers zwlr_layer_shell_v1: one registry round-trip, given up
// after `timeoutMs` so that a compositor that does not answer cannot hold up
// a change.
LayerShellSupport probeLayerShell(const QProcessEnvironment& environment, int timeoutMs = 1000);
