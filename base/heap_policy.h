// How the program's heap gives memory back.
#pragma once

#include <malloc.h>

namespace base {

// Pictures of tens of megabytes come and go on many threads. The C library
// gives each busy thread a heap of its own, and each such heap keeps up to
// twice the largest picture it saw free at its top, which no trim returns:
// hundreds of megabytes held by a program at rest after an import or a print.
// Two heaps keep that to two pictures' worth; big allocations are few, so
// the threads hardly wait for each other.
inline void shareFewHeaps() { mallopt(M_ARENA_MAX, 2); }

}  // namespace base
