// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/wallpaper/memoryrelease.h"

#include <malloc.h>

void mapLargeBlocksApart()
{
    // glibc's own starting value, now fixed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void releaseFreeMemory()
{
    malloc_trim(0);
}
