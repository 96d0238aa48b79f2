// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// This header now lives at core/util/apppaths.h; include that one.

#include "core/util/apppaths.h"
