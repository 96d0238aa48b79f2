// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A change decodes and composes tens of megabytes on worker threads. Once it
// has ended, that memory goes back to the system, so that the program sits
// between changes at about the memory it needs while idle.

// Every block of 128 KiB or more gets a mapping of its own, which goes back
// to the system when the block is freed. glibc's default instead raises that
// bound to the largest block freed so far (up to 32 MiB): from the first
// change on, pictures and file contents would be carved from the heap of the
// worker thread that made them, and a worker's heap keeps its free top,
// which malloc_trim does not return. Process-wide; safe to call again.
void mapLargeBlocksApart();

// Returns the free pages of every heap arena (the worker threads' included)
// to the system. Cheap when there is little to give back.
void releaseFreeMemory();
