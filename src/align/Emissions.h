// Per-frame symbol log-probabilities of the vocal: what the acoustic model
// hears, and what the aligner reads. Frame k covers 16 kHz samples from
// 320 k (20 ms frames).
#pragma once

#include "align/Vocabulary.h"

#include <cstdint>
#include <vector>

namespace cvt::tunewright::align
{

struct Emissions
{
    int32_t numFrames = 0;
    int32_t vocabSize = kVocabSize;
    // numFrames x vocabSize natural-log probabilities, row-major by frame.
    std::vector<float> logProbs;
};

// Seconds per emissions frame.
inline constexpr double kEmissionFrameSec = 0.02;

} // namespace cvt::tunewright::align
