// Carries the times of transcribed words over to lyric lines the user
// supplied: a monotone alignment of the two word sequences (dynamic
// programming over a score table, with a bonus for words at the same relative
// place), then times spread over the supplied words that found no partner.
// The fallback form of alignment: WhisperCppTranscriber::alignLyrics calls it
// after transcribing with the lines as a prompt.
#pragma once

#include "document/LyricLine.h"

#include <string>
#include <vector>

namespace cvt::tunewright
{

// One supplied word the transcribed words are matched against.
struct TargetWordRef
{
    uint64_t lineIndex = 0;
    uint64_t wordIndex = 0;  // within its line
    std::string normalised;
};

// Larger tables (targets × transcribed words) are not matched at all.
inline constexpr int64_t maxWordMatchCells = 4000000;

// Only the ASCII letters and digits of the text, lower-cased.
std::string normaliseForWordMatch (const juce::String& text);

// How well two normalised words match: 100 when equal, 65 when they differ by
// an edit or so (similarity 1 − edits / longer length ≥ 0.67, both reasonably
// long and of similar length), else 0.
int tokenMatchScore (const std::string& a, const std::string& b);

// Levenshtein distance of two byte strings.
int editDistance (const std::string& a, const std::string& b);

// Copies of `lines` with words made from their texts (split at white space),
// timed from the matching transcribed words, the unmatched ones spread over
// the gaps between matches, and line times and review flags set: a line with
// a matched word and every word timed is confirmed, any other needs review;
// a line without timed words stays untimed.
std::vector<LyricLine> alignWordsToSuppliedLines (const std::vector<LyricWord>& words, const std::vector<LyricLine>& lines,
                                                  int64_t numSamples, double sampleRate);

// Times for the targets that found no partner (the matched ones are in place
// already): before the first match, between matches and after the last, at
// most 0.75 s a word, or all spread between the first and last transcribed
// word when nothing matched.
void fillUnmatchedWordTimes (std::vector<LyricLine>& lines, const std::vector<TargetWordRef>& targets,
                             const std::vector<bool>& matched, const std::vector<LyricWord>& transcribed,
                             int64_t numSamples, double sampleRate);

// The decoding prompt made of the supplied lines: their trimmed texts, empty
// ones skipped, joined by single spaces, ending before the first line that
// would take it to 219 characters.
juce::String buildAlignmentPrompt (const std::vector<LyricLine>& lines);

} // namespace cvt::tunewright
