// The transpose read-out: semitones and cents as a musician says them, empty
// when nothing is transposed, and the heard (gliding) value rounded to the
// nearest semitone with the cents left over.
#include "presentation/TransposeReadout.h"

#include <gtest/gtest.h>

#include <limits>

namespace cvt::tunewright
{
namespace
{
TEST (TransposeReadout, SaysSemitonesAndCents)
{
    const struct
    {
        int semitones;
        double cents;
        const char* text;
    } cases[] = {
        { 0, 0.0, "" },
        { 0, 0.4, "" },
        { 3, 0.0, "Transpose +3 semitones" },
        { -1, 0.0, "Transpose -1 semitone" },
        { 0, -25.0, "Transpose -25 cents" },
        { -12, 50.0, "Transpose -12 st +50 ct" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (transposeReadout (c.semitones, c.cents), c.text) << c.semitones << " " << c.cents;
}

TEST (TransposeReadout, TheHeardValueRoundsToTheNearestSemitone)
{
    EXPECT_EQ (transposeReadout (3.0), "Transpose +3 semitones");
    EXPECT_EQ (transposeReadout (3.25), "Transpose +3 st +25 ct");
    EXPECT_EQ (transposeReadout (-2.75), "Transpose -3 st +25 ct");
    EXPECT_EQ (transposeReadout (2.999), "Transpose +3 semitones") << "a glide that has all but arrived";
    EXPECT_EQ (transposeReadout (0.001), "");
    EXPECT_EQ (transposeReadout (std::numeric_limits<double>::quiet_NaN()), "");
}

} // namespace
} // namespace cvt::tunewright
