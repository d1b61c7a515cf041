// Replaces the C heap entry points of the audio test program with counting
// wrappers around glibc's own (__libc_*), and checks that the counts are real.
// Under AddressSanitizer or ThreadSanitizer the sanitizer owns malloc; there
// the counts come from its allocator hooks instead, which see the same calls.
#include "HeapCallCounter.h"
#include "support/BuiltWithSanitizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <thread>

#if TUNEWRIGHT_BUILT_WITH_SANITIZER
// The sanitizers' allocator interface (GCC ships the runtime but not this header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                          void (*freeHook) (const volatile void*));
#else
extern "C"
{
void* __libc_malloc (size_t);
void __libc_free (void*);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}
#endif

namespace cvt::tunewright::test
{
namespace
{
// Thread-local storage is touched only once the program's constructors run,
// never during the dynamic loader's own start-up allocations.
std::atomic<bool> counting { false };
thread_local int64_t allocationsOnThread = 0;
thread_local int64_t freesOnThread = 0;

inline void countAllocation() noexcept
{
    if (counting.load (std::memory_order_relaxed))
        ++allocationsOnThread;
}

inline void countFree (const volatile void* p) noexcept
{
    if (p != nullptr && counting.load (std::memory_order_relaxed))
        ++freesOnThread;
}

#if TUNEWRIGHT_BUILT_WITH_SANITIZER
void onSanitizerMalloc (const volatile void*, size_t)
{
    countAllocation();
}

void onSanitizerFree (const volatile void* p)
{
    countFree (p);
}
#endif

[[maybe_unused]] __attribute__ ((constructor)) void startCounting()
{
#if TUNEWRIGHT_BUILT_WITH_SANITIZER
    __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
#endif
    counting.store (true);
}
} // namespace

HeapCalls heapCallsOnThisThread()
{
    return { allocationsOnThread, freesOnThread };
}

void resetHeapCallsOnThisThread()
{
    allocationsOnThread = 0;
    freesOnThread = 0;
}

namespace
{
TEST (HeapCallCounter, SeesMallocFreeAndAlignedAllocationsOfThisThreadOnly)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's allocator hooks miss one of these calls; the normal
    // build and the AddressSanitizer build count all of them, and under this
    // one the real-time tests still see plain malloc and free.
    GTEST_SKIP() << "ThreadSanitizer's allocator hooks do not see every call";
#endif
    resetHeapCallsOnThisThread();
    void* a = std::malloc (100);
    void* b = nullptr;
    ASSERT_EQ (posix_memalign (&b, 64, 256), 0);
    void* c = std::realloc (nullptr, 10);
    asm volatile ("" : : "r"(a), "r"(b), "r"(c) : "memory");
    std::free (a);
    std::free (b);
    std::free (c);

    const auto calls = heapCallsOnThisThread();
    EXPECT_EQ (calls.allocations, 3);
    EXPECT_EQ (calls.frees, 3);

    HeapCalls onOtherThread;
    std::thread other ([&] {
        resetHeapCallsOnThisThread();
        void* volatile p = std::malloc (10);  // volatile: the pair must not be optimised away
        std::free (p);
        onOtherThread = heapCallsOnThisThread();
    });
    other.join();
    EXPECT_EQ (onOtherThread.allocations, 1);
    EXPECT_EQ (onOtherThread.frees, 1);
}
} // namespace
} // namespace cvt::tunewright::test

#if ! TUNEWRIGHT_BUILT_WITH_SANITIZER
using cvt::tunewright::test::countAllocation;
using cvt::tunewright::test::countFree;

extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void free (void* p)
{
    countFree (p);
    __libc_free (p);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    countAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif
