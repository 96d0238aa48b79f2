// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// This header now lives at core/wallpaper/calendarstyles.h; include that one.

#include "core/wallpaper/calendarstyles.h"
