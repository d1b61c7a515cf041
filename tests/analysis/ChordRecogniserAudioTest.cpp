// The chord recogniser on real audio files rendered with sox and loaded the way
// the program loads songs: progressions in several keys, tempos, sample rates
// and channel counts, with and without drums, must be labelled correctly for
// at least 90 % of their duration; silence must read "N.C.".
#include "ChordRecogniserTestAudio.h"

#include "analysis/ChromaChordRecogniser.h"
#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>

#include <iostream>

namespace cvt::tunewright
{
namespace
{
using test::Progression;

ChordAnalysisResult analyseFile (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    if (! loaded.ok)
        return {};
    const std::atomic<bool> cancel { false };
    return ChromaChordRecogniser().analyse (*loaded.data, cancel, {});
}

juce::String describe (const std::vector<ChordSegment>& segments, double sampleRate)
{
    juce::String text;
    for (const auto& s : segments)
        text << juce::String (s.startSample / sampleRate, 2) << "-" << juce::String (s.endSample / sampleRate, 2) << " "
             << s.label << "\n";
    return text;
}

class ChordRecogniserProgressions : public ::testing::TestWithParam<Progression>
{
};

TEST_P (ChordRecogniserProgressions, LabelsAtLeastNinetyPercentOfTheSongCorrectly)
{
    const auto& progression = GetParam();
    test::TempDir dir;
    const auto file = test::renderProgression (dir, progression);
    ASSERT_FALSE (HasFatalFailure());

    const auto result = analyseFile (file);
    ASSERT_TRUE (result.success) << result.error;
    ASSERT_FALSE (result.segments.empty());
    EXPECT_EQ (result.segments.front().startSample, 0);

    const double share = test::labelledShare (result.segments, progression);
    std::cout << "[ accuracy ] " << progression.name << ": " << juce::String (share * 100.0, 1) << " %\n";
    RecordProperty ("labelledPercent", juce::String (share * 100.0, 1).toStdString());
    EXPECT_GE (share, 0.90) << describe (result.segments, progression.sampleRate);
}

// Keys, modes, tempos, rates and timbres vary together so that each case adds
// something: sharp and flat keys, minor keys, a chord changing only its third,
// fast changes, drums over slow and fast changes, rests between chords.
const Progression progressions[] = {
    { "C major pop 96 bpm", { "C", "G", "Am", "F" }, 96.0, 4, 44100.0, 2, "sawtooth", false },
    { "A minor 120 bpm drums mono", { "Am", "F", "C", "G", "Am", "F", "C", "G" }, 120.0, 2, 44100.0, 1, "sawtooth", true },
    { "E major 140 bpm drums 48k", { "E", "B", "C#m", "A", "E", "B" }, 140.0, 4, 48000.0, 2, "square", true },
    { "Bb minor 75 bpm 22k mono", { "Bbm", "F#", "C#", "Ab" }, 75.0, 4, 22050.0, 1, "sawtooth", false },
    { "Major and minor on one root 100 bpm drums", { "D", "Dm", "G", "Gm", "Bb", "Eb", "F#m", "F#" }, 100.0, 2, 44100.0, 2, "triangle", true },
    { "F minor with rests 90 bpm", { "Fm", "N.C.", "C#", "Eb", "N.C.", "Cm" }, 90.0, 3, 44100.0, 2, "sawtooth", false },
    { "G major 110 bpm drums 96k", { "G", "Em", "C", "D", "Bm", "G" }, 110.0, 4, 96000.0, 2, "sawtooth", true },
    { "B major 160 bpm 32k", { "B", "Abm", "E", "F#", "Ebm", "E" }, 160.0, 4, 32000.0, 2, "square", false },
};

std::string testName (const ::testing::TestParamInfo<Progression>& progression)
{
    return juce::String (progression.param.name)
        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
        .toStdString();
}

INSTANTIATE_TEST_SUITE_P (Sox, ChordRecogniserProgressions, ::testing::ValuesIn (progressions), testName);

} // namespace
} // namespace cvt::tunewright
