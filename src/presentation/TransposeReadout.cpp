/*
 * Formats a transpose as window text after rounding the cents to whole numbers. The result is
 * empty when both parts are zero, shows semitones alone, cents alone, or both abbreviated. The
 * total-semitones overload splits its value into the nearest semitone and the leftover cents, then
 * formats with the first.
 */
#include "presentation/TransposeReadout.h"

#include <cmath>

namespace cvt::tunewright
{

juce::String transposeReadout (int semitones, double cents)
{
    // Cents are rounded before the zero tests, so 0.4 cents counts as none. Negative numbers carry
    // their own minus sign.
    const auto wholeCents = juce::roundToInt (cents);
    auto signedNumber = [] (int n) { return (n > 0 ? "+" : "") + juce::String (n); };
    if (semitones == 0 && wholeCents == 0)
        return {};
    if (wholeCents == 0)
        return "Transpose " + signedNumber (semitones) + (std::abs (semitones) == 1 ? " semitone" : " semitones");
    if (semitones == 0)
        return "Transpose " + signedNumber (wholeCents) + " cents";
    return "Transpose " + signedNumber (semitones) + " st " + signedNumber (wholeCents) + " ct";
}

juce::String transposeReadout (double totalSemitones)
{
    if (! std::isfinite (totalSemitones))
        return {};
    // Example: 2.6 gives 260 cents, then 3 semitones and -40 cents, "Transpose +3 st -40 ct". The
    // leftover always lies within plus or minus 50.
    const auto totalCents = juce::roundToInt (totalSemitones * 100.0);
    const auto semitones = juce::roundToInt ((double) totalCents / 100.0);
    return transposeReadout (semitones, (double) (totalCents - semitones * 100));
}

} // namespace cvt::tunewright
