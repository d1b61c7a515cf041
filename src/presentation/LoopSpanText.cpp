#include "presentation/LoopSpanText.h"

#include <cmath>

namespace cvt::tunewright
{

juce::String loopTimeText (int64_t sample, double sampleRate)
{
    const double seconds = sampleRate > 0.0 ? (double) sample / sampleRate : 0.0;
    // The small allowance keeps 12.3 s from reading 12.2 after the division.
    const auto tenths = seconds > 0.0 ? (int64_t) std::floor (seconds * 10.0 + 1.0e-6) : int64_t { 0 };
    return juce::String::formatted ("%lld:%02lld.%lld", (long long) (tenths / 600), (long long) (tenths / 10 % 60),
                                    (long long) (tenths % 10));
}

juce::String loopSpanText (int64_t startSample, int64_t endSample, double sampleRate)
{
    return loopTimeText (startSample, sampleRate) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 "))
           + loopTimeText (endSample, sampleRate);
}

} // namespace cvt::tunewright
