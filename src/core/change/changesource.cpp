// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/change/changesource.h"

ChangeSource::~ChangeSource() = default;
