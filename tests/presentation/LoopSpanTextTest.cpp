#include "presentation/LoopSpanText.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{

TEST (LoopSpanText, ReadsMinutesSecondsAndTenthsRoundedDown)
{
    struct Case
    {
        int64_t sample;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        { 0, 44100.0, "0:00.0" },
        { 542430, 44100.0, "0:12.3" }, // exactly 12.3 s
        { 542429, 44100.0, "0:12.2" }, // a sample before it
        { 2646000, 44100.0, "1:00.0" },
        { 3599 * 48000 + 47999, 48000.0, "59:59.9" },
        { 7200 * 48000, 48000.0, "120:00.0" },
        { -100, 44100.0, "0:00.0" },
        { 44100, 0.0, "0:00.0" }, // no song rate yet
    };
    for (const auto& c : cases)
        EXPECT_EQ (loopTimeText (c.sample, c.rate), juce::String (c.text)) << c.sample << " @ " << c.rate;

    EXPECT_EQ (loopSpanText (542430, 1102500, 44100.0), juce::String (juce::CharPointer_UTF8 ("0:12.3 \xe2\x80\x93 0:25.0")));
}

} // namespace
} // namespace cvt::tunewright
