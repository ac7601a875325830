// mallocthresholds.h - keeps the C library's allocator from holding on to
// freed frame-sized memory in a long-running program.
#pragma once

namespace vexo {

// Pins glibc's mmap threshold and trim threshold at their start values
// (128 KiB each), which turns their automatic raising off.
//
// Why: glibc raises the mmap threshold to the size of every mapped block
// that is freed (up to 32 MiB) and the trim threshold to twice that. After
// the first few-megabyte picture is freed, later pictures and scenes are
// carved out of the heaps, and every thread that allocates gets a heap of
// its own; each such heap then keeps up to twice the largest freed block
// untrimmed. Threads come and go (the capture thread with every Start, the
// camera's watchers and the library's threads with every camera opened,
// idle pool threads), so the heaps and what they keep add up: some 30 MB
// in a minute of a 20 MP run with unplugging and Change Camera. Pinned, blocks
// of 128 KiB and more are mapped on their own and go back to the system
// when freed, and a heap's free top beyond 128 KiB is given back.
//
// Any thread may call it, any number of times; it acts once per process.
// It does nothing where the allocator is not glibc's (a sanitizer's own
// allocator, another C library).
void pinMallocThresholds();

}  // namespace vexo
