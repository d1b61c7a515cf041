// The song's tempo from its audio: band-like progressions with a drum on every
// beat, or strummed chords alone, rendered by sox and loaded as songs are,
// must read at their tempo; a song without a pulse, silence and a cancelled
// run give no tempo.
#include "ChordRecogniserTestAudio.h"

#include "analysis/TempoEstimation.h"
#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::Progression;

std::optional<TempoEstimate> estimateFile (const juce::File& file, bool cancelled = false)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    if (! loaded.ok)
        return std::nullopt;
    const std::atomic<bool> cancel { cancelled };
    return estimateTempo (*loaded.data, cancel);
}

Progression band (const char* name, double bpm, double sampleRate = 44100.0)
{
    Progression p { name, { "C", "Am", "F", "G", "C", "Am", "F", "G", "C", "Am", "F", "G" }, bpm, 4, sampleRate };
    p.drums = true;
    return p;
}

class TempoOfABand : public ::testing::TestWithParam<Progression>
{
};

TEST_P (TempoOfABand, ReadsTheTempoTheDrumsPlay)
{
    const auto& progression = GetParam();
    test::TempDir dir;
    const auto file = test::renderProgression (dir, progression);
    ASSERT_FALSE (HasFatalFailure());

    const auto tempo = estimateFile (file);
    ASSERT_TRUE (tempo.has_value());
    // A beat tracker may hear the half or double time; either puts a count-in on the beats.
    const double heard = tempo->bpm < progression.bpm * 0.75  ? tempo->bpm * 2.0
                         : tempo->bpm > progression.bpm * 1.5 ? tempo->bpm / 2.0
                                                              : tempo->bpm;
    EXPECT_NEAR (heard, progression.bpm, progression.bpm * 0.02) << progression.name << ": " << tempo->bpm;
    EXPECT_GE (tempo->beats, TempoEstimate::minimumBeats);
}

INSTANTIATE_TEST_SUITE_P (Tempos, TempoOfABand,
                          ::testing::Values (band ("slow ballad", 76.0), band ("mid tempo", 100.0),
                                             band ("pop", 128.0, 48000.0), band ("fast rock", 160.0, 22050.0), Progression { "strummed chords", { "C", "Am", "F", "G", "C", "Am", "F", "G" }, 120.0, 2 }),
                          [] (const ::testing::TestParamInfo<Progression>& param) { return juce::String (param.param.name).replace (" ", "_").toStdString(); });

TEST (TempoEstimation, GivesNoTempoWhereThereIsNoPulseOrTheRunIsCancelled)
{
    test::TempDir dir;
    const auto silence = dir.file ("silence.wav");
    test::runSox ({ "-r", "44100", "-c", "2", "-n", "-b", "16", silence.getFullPathName(), "trim", "0", "20" });
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_FALSE (estimateFile (silence).has_value());

    const auto drone = dir.file ("drone.wav");
    test::runSox ({ "-r", "44100", "-c", "1", "-n", "-b", "16", drone.getFullPathName(), "synth", "20", "sine", "220" });
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_FALSE (estimateFile (drone).has_value());

    const auto song = test::renderProgression (dir, band ("cancelled", 120.0));
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_FALSE (estimateFile (song, true).has_value());
}

} // namespace
} // namespace cvt::tunewright
