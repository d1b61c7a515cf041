// Which 10 ms frames of the vocal carry voice, by loudness against the loud
// parts of the vocal. The vocal checks (gaps, unexplained vocal, word-end
// extension) and the run report read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvt::tunewright::align
{

// Seconds per activity frame.
inline constexpr double kActivityFrameSec = 0.01;

struct VocalActivity
{
    std::vector<float> levelsDb;   // level of each 10 ms frame
    std::vector<uint8_t> voiced;   // one per frame: 1 voice, 0 silence
    double referenceDb = 0.0;      // the level voicing was judged against

    // Levels of whole 160-sample frames of 16 kHz audio, voiced when above
    // (90th percentile level - rangeDb).
    static VocalActivity fromSamples16k (const float* samples, size_t numSamples, double rangeDb);

    // A referenceDb below -900 asks for the reference to be derived from the levels.
    static VocalActivity fromDb (std::vector<float> levelsDb, double referenceDb, double rangeDb);

    int numFrames() const noexcept { return static_cast<int> (levelsDb.size()); }
    double lengthSec() const noexcept { return static_cast<double> (levelsDb.size()) * kActivityFrameSec; }

    // Share of unvoiced frames in [startSec, endSec); 1 when the range holds no frame.
    double silentFraction (double startSec, double endSec) const;
};

} // namespace cvt::tunewright::align
