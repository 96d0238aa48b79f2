// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/creatorfont.h"

#include "core/wallpaper/fonts.h"

// Each call builds the same face and size through designedFont.
QFont creatorFont()
{
    return designedFont(TrebuchetFace, 7.8);
}
