// The lyric file readers' fuzz target (see LyricFilesFuzzCheck.h); a broken
// promise aborts, so that the fuzzer keeps the input.
#include "LyricFilesFuzzCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto problem = cvt::tunewright::fuzz::checkLyricFileBytes (data, size); ! problem.empty())
    {
        std::fprintf (stderr, "lyric files: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
