// The controls of the mix the user can change from the stems view (a stem's
// gain, time offset, mute and solo; the output gain), the ranges they offer and
// the record of one change, as the processor applies it and MixHistory keeps it.
#pragma once

#include <cstdint>

namespace cvt::tunewright
{

enum class MixControl : int32_t
{
    stemGain = 0,   // linear
    stemOffset = 1, // song samples
    stemMuted = 2,  // 0 or 1
    stemSolo = 3,   // 0 or 1
    outputGain = 4  // linear; the slot is ignored
};

// A stem's offset is nudged in steps within a range that covers a late count-in
// without letting a stray click throw the stem seconds away.
inline constexpr double maxStemOffsetMs = 2000.0;
inline constexpr double stemOffsetNudgeMs = 10.0;

struct MixEdit
{
    MixControl control = MixControl::stemGain;
    int slot = 0;
    double before = 0.0;
    double after = 0.0;

    bool operator== (const MixEdit&) const = default;
};

} // namespace cvt::tunewright
