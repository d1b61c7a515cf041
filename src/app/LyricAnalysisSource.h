// Which audio feeds lyric analysis (a chosen stem, the stem that looks like the
// lead vocal, or the song), and moving results from that audio's time axis to
// the song's. Free functions; the processor calls them when stems, the song or
// the user's choice of source change, and when lyric results come back.
#pragma once

#include "audio/StemSet.h"
#include "document/LyricLine.h"

#include <optional>
#include <vector>

namespace cvt::tunewright
{

struct ResolvedLyricAnalysisSource
{
    AudioFileDataPtr audio;
    std::optional<int32_t> stemSlot;
    juce::String label;
    double timelineScale = 1.0;         // song rate / source rate
    int64_t timelineOffsetSamples = 0;  // the stem's offset in song samples
    juce::String contentHash;
    juce::String error;

    bool isUsable() const noexcept { return audio != nullptr && audio->numSamples > 0 && error.isEmpty(); }
};

// Name tests on the name lowered byte by byte, as substrings.
bool nameSuggestsVocal (const juce::String& name);
bool nameSuggestsNonVocal (const juce::String& name);
bool nameSuggestsBackingVocal (const juce::String& name);

ResolvedLyricAnalysisSource resolveLyricAnalysisSource (std::optional<int32_t> requestedSlot, const StemSet& stems,
                                                        const AudioFileDataPtr& song, double songRate);

// "VOCALS (stem)" or "Original Mix (full mix, not an isolated vocal)", for the alignment log.
juce::String describeLyricAnalysisSource (const ResolvedLyricAnalysisSource& source);

// In place: positions on the source's axis to the song's (scale, then offset).
void rescaleLyricsToTimelineSpace (std::vector<LyricLine>& lines, double scale, int64_t offset);

} // namespace cvt::tunewright
