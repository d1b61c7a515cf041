// The session reader's fuzz target (see SessionReaderFuzzCheck.h); a broken
// promise aborts, so that the fuzzer keeps the input.
#include "SessionReaderFuzzCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto problem = cvt::tunewright::fuzz::checkSessionBytes (data, size); ! problem.empty())
    {
        std::fprintf (stderr, "session reader: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
