// The signal chord recognition looks at: the song's mono mix, low-pass
// filtered and decimated to about 11 kHz, read once from start to end in
// pages. ChromaChordRecogniser takes its 4,096-sample frames from it.
//
// Why decimate: a 4,096-point spectrum of a 44.1 kHz song has bins 10.8 Hz
// apart, wider than a semitone below about 180 Hz, so bass notes and the
// lower chord tones land in the bins of neighbouring pitch classes (a C# bass
// counts as C and D). At about 11 kHz the bins are 2.7 Hz apart and resolve
// semitones down to the 55 Hz floor of the chroma band. Songs at 16.5 kHz and
// below are analysed as they are.
#pragma once

#include "audio/AudioFileData.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace cvt::tunewright::chords
{

inline constexpr double targetAnalysisRate = 11025.0;

// Song samples per analysis sample: the whole number that brings the rate
// nearest to targetAnalysisRate, at least 1.
int decimationFactor (double sampleRate);

// Linear-phase low-pass taps (odd count, sum 1) applied before keeping every
// factor-th sample. They keep 0..2 kHz, the chroma band, and suppress what
// would fold back into it; {1} when factor is 1.
std::vector<float> buildDecimationFilter (int factor, double sampleRate);

// Analysis sample m is the filtered song around song sample m x factor; the
// song counts as silent outside its length.
class DecimatedMonoReader
{
public:
    DecimatedMonoReader (const AudioFileData& audio, int factor);

    int factor() const noexcept { return decimation; }
    int64_t length() const noexcept { return analysisLength; }  // ceil (song length / factor)

    // Points `samples` at analysis samples [start, end), 0 <= start < end <=
    // length(); starts must not decrease from call to call. False when a song
    // sample that these depend on could not be read (the values are then
    // unreliable and the caller treats the frame as silence).
    bool fetch (int64_t start, int64_t end, const float*& samples);

private:
    void readSongUpTo (int64_t songEnd);
    void computeUpTo (int64_t end);
    bool songRangeReadable (int64_t songStart, int64_t songEnd);

    const AudioFileData& audio;
    int decimation;
    std::vector<float> taps;
    int64_t halfTaps;
    int64_t analysisLength;

    std::vector<float> song;  // mono song samples [songStart, songEnd)
    int64_t songStart = 0;
    int64_t songEnd = 0;
    std::vector<float> scratch;
    std::vector<std::pair<int64_t, int64_t>> failedSongRanges;  // ascending; the passed ones are dropped

    std::vector<float> analysis;  // analysis samples [analysisStart, analysisEnd)
    int64_t analysisStart = 0;
    int64_t analysisEnd = 0;
};

} // namespace cvt::tunewright::chords
