// Counts heap allocations and lock calls made by the calling thread, so tests
// can show that real-time paths neither allocate nor lock. Linking this into a
// test program replaces the global operator new and wraps pthread's locks.
#pragma once

#include <cstdint>

namespace cvt::tunewright::test
{

struct ThreadActivity
{
    int64_t allocations = 0;
    int64_t lockCalls = 0;   // mutex locks and trylocks, condition and semaphore waits
};

// What the calling thread did since the last reset.
ThreadActivity threadActivity();
void resetThreadActivity();

} // namespace cvt::tunewright::test
