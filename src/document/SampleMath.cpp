// Saturating sample arithmetic; see SampleMath.h.
#include "document/SampleMath.h"

#include <cmath>
#include <limits>

namespace cvt::tunewright
{

int64_t roundToSampleIndex (double value) noexcept
{
    if (std::isnan (value))
        return 0;
    const double rounded = std::round (value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit)
        return std::numeric_limits<int64_t>::max();
    if (rounded <= -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t> (rounded);
}

int64_t secondsToSamples (double seconds, double sampleRate) noexcept
{
    return roundToSampleIndex (seconds * sampleRate);
}

int64_t saturatingAdd (int64_t a, int64_t b) noexcept
{
    int64_t sum = 0;
    if (! __builtin_add_overflow (a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturatingSubtract (int64_t a, int64_t b) noexcept
{
    int64_t difference = 0;
    if (! __builtin_sub_overflow (a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

double usableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
}

} // namespace cvt::tunewright
