// Counts the C heap calls (malloc, calloc, realloc, the aligned allocators and
// free) of the calling thread. AllocationCounter sees only operator new;
// libraries such as Rubber Band allocate with malloc and posix_memalign, and
// freeing a record would call free, so real-time tests check both.
// The counting functions live in HeapCallCounterTest.cpp.
#pragma once

#include <cstdint>

namespace cvt::tunewright::test
{

struct HeapCalls
{
    int64_t allocations = 0;
    int64_t frees = 0;
};

HeapCalls heapCallsOnThisThread();
void resetHeapCallsOnThisThread();

} // namespace cvt::tunewright::test
