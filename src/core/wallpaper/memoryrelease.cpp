#include "core/wallpaper/memoryrelease.h"

#include <malloc.h>

void releaseFreeMemory()
{
    malloc_trim(0);
}
