// The JSON forms of analysis cache entries: a chord entry (schema 1) and a
// lyrics entry (schema 2, marked complete). Only what the analyses produce is
// stored; everything read back is marked automatic and unreviewed. Used by
// AnalysisCache.
#pragma once

#include "document/ChordSegment.h"
#include "document/LyricLine.h"

#include <optional>
#include <vector>

namespace cvt::tunewright::persistence
{

// A chord entry may carry the song's tempo found by the same job (0: the song
// has no steady beat); entries written before tempos were found have none.
juce::String chordEntryToJson (const juce::String& key, const std::vector<ChordSegment>& chords,
                               std::optional<double> tempoBpm = std::nullopt);
juce::String lyricsEntryToJson (const juce::String& key, const std::vector<LyricLine>& lines);

// False when the text is not an entry of the right schema for exactly this key.
bool chordEntryFromJson (const juce::String& text, const juce::String& key, std::vector<ChordSegment>& chords,
                         std::optional<double>* tempoBpm = nullptr);
bool lyricsEntryFromJson (const juce::String& text, const juce::String& key, std::vector<LyricLine>& lines);

} // namespace cvt::tunewright::persistence
