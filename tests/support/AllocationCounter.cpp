#include "support/AllocationCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstdlib>
#include <new>

namespace cvt::tunewright::test
{
namespace
{
thread_local int64_t allocationsOnThread = 0;
thread_local int64_t lockCallsOnThread = 0;
} // namespace

ThreadActivity threadActivity()
{
    return { allocationsOnThread, lockCallsOnThread };
}

void resetThreadActivity()
{
    allocationsOnThread = 0;
    lockCallsOnThread = 0;
}

} // namespace cvt::tunewright::test

using cvt::tunewright::test::allocationsOnThread;
using cvt::tunewright::test::lockCallsOnThread;

void* operator new (std::size_t size)
{
    ++allocationsOnThread;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationsOnThread;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// Lock entry points, counted and forwarded to the C library's own. The real
// functions are looked up without a guarded static: a guard would itself lock.
namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);
using SemaphoreFunction = int (*) (sem_t*);
MutexFunction realMutexLock = nullptr;
MutexFunction realMutexTrylock = nullptr;
SemaphoreFunction realSemWait = nullptr;

template <typename Function>
Function resolve (Function& cached, const char* name)
{
    if (cached == nullptr)
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return cached;
}

[[maybe_unused]] __attribute__ ((constructor)) void resolveLockFunctions()
{
    resolve (realMutexLock, "pthread_mutex_lock");
    resolve (realMutexTrylock, "pthread_mutex_trylock");
    resolve (realSemWait, "sem_wait");
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    ++lockCallsOnThread;
    return resolve (realMutexLock, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    ++lockCallsOnThread;
    return resolve (realMutexTrylock, "pthread_mutex_trylock") (mutex);
}

int sem_wait (sem_t* semaphore)
{
    ++lockCallsOnThread;
    return resolve (realSemWait, "sem_wait") (semaphore);
}
}
