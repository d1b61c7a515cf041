// The 32 output symbols of the character CTC acoustic model (the published
// wav2vec2-base-960h character vocabulary) and the mapping from lyric
// characters to them. The tokeniser, the aligner and the emitter agree on it.
#pragma once

#include <cstdint>

namespace cvt::tunewright::align
{

// Number of symbols every emissions frame carries.
inline constexpr int32_t kVocabSize = 32;
// The CTC blank.
inline constexpr int kBlankId = 0;
// The word delimiter "|".
inline constexpr int kDelimId = 4;

// Id of an A-Z letter (either case) or the apostrophe; -1 for anything else.
int tokenIdFor (char c) noexcept;

} // namespace cvt::tunewright::align
