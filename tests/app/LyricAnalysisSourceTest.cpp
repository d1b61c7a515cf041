#include "app/LyricAnalysisSource.h"
#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
AudioFileDataPtr audio (int64_t frames, double rate = 44100.0, const juce::String& name = "a")
{
    return AudioFileLoader::createFromMemory (nullptr, nullptr, frames, rate, name);
}

StemSet stemsWith (std::initializer_list<std::pair<int, juce::String>> named, double rate = 44100.0)
{
    StemSet set;
    for (const auto& [slot, name] : named)
    {
        set.stems[(size_t) slot].name = name;
        set.stems[(size_t) slot].audio = audio (1000, rate, name);
    }
    return set;
}

TEST (LyricAnalysisSource, LeadVocalBeatsBackingVocals)
{
    const auto source = resolveLyricAnalysisSource ({}, stemsWith ({ { 3, "Lead Vox" }, { 4, "Backing Vocals" } }), audio (1000), 44100.0);
    ASSERT_TRUE (source.isUsable());
    EXPECT_EQ (source.stemSlot, 3);
    EXPECT_EQ (source.label, "Lead Vox");
    EXPECT_EQ (describeLyricAnalysisSource (source), "Lead Vox (stem)");
}

TEST (LyricAnalysisSource, NonVocalSlotZeroFallsBackToTheSongOrExplains)
{
    const auto stems = stemsWith ({ { 0, "Drums loop" } });
    const auto withSong = resolveLyricAnalysisSource ({}, stems, audio (1000), 44100.0);
    ASSERT_TRUE (withSong.isUsable());
    EXPECT_FALSE (withSong.stemSlot.has_value());
    EXPECT_EQ (withSong.label, "Original Mix");
    EXPECT_EQ (describeLyricAnalysisSource (withSong), "Original Mix (full mix, not an isolated vocal)");

    const auto withoutSong = resolveLyricAnalysisSource ({}, stems, nullptr, 0.0);
    EXPECT_FALSE (withoutSong.isUsable());
    EXPECT_EQ (withoutSong.error, "The Vocals slot holds \"Drums loop\", which does not look like a vocal. Choose the lead-vocal stem as the lyric source.");

    const auto nothing = resolveLyricAnalysisSource ({}, StemSet {}, nullptr, 0.0);
    EXPECT_EQ (nothing.error, "Load a song or vocal stem before analysing lyrics.");
}

TEST (LyricAnalysisSource, NeutralNameInSlotZeroIsUsed)
{
    const auto source = resolveLyricAnalysisSource ({}, stemsWith ({ { 0, "Mix" } }), audio (1000), 44100.0);
    EXPECT_EQ (source.stemSlot, 0);
    // An unnamed slot 0 reads as "VOCALS".
    auto unnamed = stemsWith ({ { 0, "" } });
    EXPECT_EQ (resolveLyricAnalysisSource ({}, unnamed, nullptr, 0.0).label, "VOCALS");
}

TEST (LyricAnalysisSource, RequestedSlotIsCheckedAndScaledToTheSong)
{
    auto stems = stemsWith ({ { 5, "Choir" } }, 48000.0);
    stems.stems[5].offsetSamples = 2205;
    const auto chosen = resolveLyricAnalysisSource (5, stems, audio (1000), 44100.0);
    ASSERT_TRUE (chosen.isUsable());
    EXPECT_DOUBLE_EQ (chosen.timelineScale, 44100.0 / 48000.0);
    EXPECT_EQ (chosen.timelineOffsetSamples, 2205);

    EXPECT_EQ (resolveLyricAnalysisSource (16, stems, nullptr, 0.0).error, "Selected lyric-analysis stem is invalid.");
    const auto empty = resolveLyricAnalysisSource (2, stems, nullptr, 0.0);
    EXPECT_EQ (empty.error, "Selected lyric-analysis stem is not loaded.");
    EXPECT_EQ (empty.stemSlot, 2);
    EXPECT_EQ (empty.label, "BASS");
}

TEST (LyricAnalysisSource, RescaleMovesStemTimesOntoTheSongAxis)
{
    LyricLine line;
    line.startSample = 48000;
    line.endSample = 96000;
    LyricWord word;
    word.startSample = 48000;
    word.endSample = 48000;  // a zero-length word still ends after it starts
    line.words.push_back (word);
    std::vector<LyricLine> lines { line };

    rescaleLyricsToTimelineSpace (lines, 44100.0 / 48000.0, 1000);
    EXPECT_EQ (lines[0].startSample, 45100);
    EXPECT_EQ (lines[0].endSample, 89200);
    EXPECT_EQ (lines[0].words[0].startSample, 45100);
    EXPECT_EQ (lines[0].words[0].endSample, 45101);

    std::vector<LyricLine> early { line };
    rescaleLyricsToTimelineSpace (early, 1.0, -100000);
    EXPECT_EQ (early[0].startSample, 0);
    EXPECT_EQ (early[0].endSample, 1);

    std::vector<LyricLine> same { line };
    rescaleLyricsToTimelineSpace (same, 1.0 + 1.0e-7, 0);
    EXPECT_EQ (same[0].startSample, 48000);
}
} // namespace
} // namespace cvt::tunewright
