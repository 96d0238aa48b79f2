#pragma once
// A change decodes and composes tens of megabytes on a worker thread. Once it
// has ended, the heap pages it freed are handed back to the system, so that
// the program sits between changes at about the memory it needs while idle.

// Returns the free pages of every heap arena (the worker threads' included)
// to the system. Cheap when there is little to give back.
void releaseFreeMemory();
