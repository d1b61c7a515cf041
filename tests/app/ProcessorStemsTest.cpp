#include "app/PluginProcessor.h"
#include "app/StemSlotSuggestion.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
struct SuggestionCase
{
    const char* name;
    std::vector<int> taken;
    int expected;
};
void PrintTo (const SuggestionCase& c, std::ostream* os) { *os << c.name; }

class StemSlotSuggestion : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P (StemSlotSuggestion, NameDecidesTheSlot)
{
    std::array<bool, 16> taken {};
    for (int slot : GetParam().taken)
        taken[(size_t) slot] = true;
    EXPECT_EQ (suggestStemSlotForFileName (GetParam().name, taken), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Names, StemSlotSuggestion,
    ::testing::Values (SuggestionCase { "Lead Vocals", {}, 0 }, SuggestionCase { "DRUMS", {}, 1 },
                       SuggestionCase { "bass_guitar", {}, 2 },  // bass is tested before guitar
                       SuggestionCase { "backing vocals", {}, 0 },  // vocals before "backing"
                       SuggestionCase { "Gtr", {}, 3 }, SuggestionCase { "Rhodes", {}, 4 },
                       SuggestionCase { "strings", {}, 5 }, SuggestionCase { "tambourine", {}, 0 },
                       SuggestionCase { "lead vox", { 0, 1, 2, 3 }, 4 },
                       SuggestionCase { "tambourine", { 0, 1, 2 }, 3 },
                       SuggestionCase { "Bass", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }, -1 }));

class ProcessorStems : public ::testing::Test
{
protected:
    juce::File stem (const juce::String& name, int64_t frames = 44100, double rate = 44100.0, const juce::File& folder = {})
    {
        const auto parent = folder == juce::File() ? dir.path() : folder;
        return test::writeWav (parent.getChildFile (name), 1, rate, frames);
    }

    std::vector<juce::String> slotNames()
    {
        std::vector<juce::String> names;
        for (const auto& s : processor.getEngine().getStemSet().stems)
            names.push_back (s.audio != nullptr ? s.name : juce::String());
        return names;
    }

    test::TempDir dir;
    TunewrightAudioProcessor processor;
};

TEST_F (ProcessorStems, FolderImportPlacesStemsByName)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (test::writeWav (dir.file ("song.wav"), 2, 44100.0, 44100), error, false));

    const auto folder = dir.file ("stems");
    folder.createDirectory();
    for (const char* name : { "Vocals.wav", "Drums.wav", "Bass.wav", "Gtr.wav" })
        stem (name, 44100, 44100.0, folder);
    folder.getChildFile ("notes.txt").replaceWithText ("not a stem");

    int count = 0;
    ASSERT_TRUE (processor.loadStemFiles ({ folder }, error, &count)) << error;
    EXPECT_EQ (count, 4);
    auto names = slotNames();
    EXPECT_EQ (names[0], "Vocals");
    EXPECT_EQ (names[1], "Drums");
    EXPECT_EQ (names[2], "Bass");
    EXPECT_EQ (names[3], "Gtr");
    EXPECT_EQ (processor.getEngine().getStemSet().mode, AudioSourceMode::stems);
    EXPECT_TRUE (processor.hasUnsavedUserEditsFlag());

    ASSERT_TRUE (processor.loadStemFiles ({ stem ("lead vox.wav") }, error, &count));
    EXPECT_EQ (slotNames()[4], "lead vox");
    EXPECT_EQ (processor.getStemPaths()[4], dir.file ("lead vox.wav").getFullPathName());
    EXPECT_TRUE (processor.getStemSnapshots()[4].valid);
    EXPECT_EQ (processor.getStemSnapshots()[4].contentHash, test::sha256sumOf (dir.file ("lead vox.wav")));
}

TEST_F (ProcessorStems, ASeventeenthFileIsNotLoaded)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (test::writeWav (dir.file ("song.wav"), 2, 44100.0, 44100), error, false));
    juce::Array<juce::File> files;
    for (int i = 1; i <= 17; ++i)
        files.add (stem ("track " + juce::String (i).paddedLeft ('0', 2) + ".wav", 1000));
    int count = 0;
    ASSERT_TRUE (processor.loadStemFiles (files, error, &count));
    EXPECT_EQ (count, 16);
    for (const auto& name : slotNames())
        EXPECT_NE (name, "track 17");
}

TEST_F (ProcessorStems, UnsupportedOrUnloadableBatchesSaySo)
{
    juce::String error;
    const auto picture = dir.file ("vocals.jpg");
    picture.replaceWithText ("x");
    EXPECT_FALSE (processor.loadStemFiles ({ picture }, error));
    EXPECT_EQ (error, "No supported stem audio files (.wav, .bwf, .aiff, .aif, .aifc, .flac, .ogg, .mp3, .m4a, .m4b, .aac, "
                      ".opus, .oga, .wma, .mp4, .m4v, .mov, .mkv, .mka, .webm) were found.");

    const auto broken = dir.file ("vocals.wav");
    broken.replaceWithText ("not audio");
    EXPECT_FALSE (processor.loadStemFiles ({ broken }, error));
    EXPECT_EQ (error, "Unsupported or unreadable audio format: vocals.wav");
    EXPECT_EQ (processor.getEngine().getSong(), nullptr);

    EXPECT_FALSE (processor.loadStemFile (16, stem ("x.wav"), error));
    EXPECT_EQ (error, "Invalid stem slot.");
}

TEST_F (ProcessorStems, ABrokenFileInABatchLeavesTheOthersPlaying)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (test::writeWav (dir.file ("song.wav"), 2, 44100.0, 44100), error, false));
    const auto broken = dir.file ("Drums.wav");
    broken.replaceWithText ("not audio");
    int count = 0;
    ASSERT_TRUE (processor.loadStemFiles ({ stem ("Vocals.wav"), broken, stem ("Bass.wav") }, error, &count));
    EXPECT_EQ (count, 2);
    EXPECT_EQ (slotNames()[0], "Vocals");
    EXPECT_EQ (slotNames()[2], "Bass");
    EXPECT_EQ (processor.getCurrentSongName(), "song.wav");
}

TEST_F (ProcessorStems, WithoutASongTheBestStemBecomesTheSong)
{
    // The vocal stem is within 90 % of the longest, so it wins over the longer drums.
    juce::String error;
    ASSERT_TRUE (processor.loadStemFiles ({ stem ("Drums.wav", 100000), stem ("Lead Vocal.wav", 95000), stem ("Keys.wav", 50000) },
                                          error))
        << error;
    EXPECT_EQ (processor.getCurrentSongName(), "Lead Vocal.wav");
    EXPECT_EQ (slotNames()[0], "Lead Vocal");
    EXPECT_EQ (slotNames()[1], "Drums");

    TunewrightAudioProcessor other;
    ASSERT_TRUE (other.loadStemFiles ({ stem ("Drums2.wav", 100000), stem ("vox.wav", 80000) }, error));
    EXPECT_EQ (other.getCurrentSongName(), "Drums2.wav");  // the vocal is too short to be the timeline
}

TEST_F (ProcessorStems, WithLyricsAStemBecomesTheTimelineUnderThem)
{
    LyricLine line;
    line.text = "Keep these words";
    processor.getDocument().setLines ({ line });
    const auto lyricsRevision = processor.getDocument().getLyricsRevision();

    juce::String error;
    ASSERT_TRUE (processor.loadStemFile (0, stem ("Vocals.wav", 48000, 48000.0), error)) << error;
    EXPECT_EQ (processor.getCurrentSongName(), "Vocals.wav");
    ASSERT_EQ (processor.getDocument().getState().lines.size(), 1u);
    EXPECT_EQ (processor.getDocument().getState().lines[0].text, "Keep these words");
    EXPECT_EQ (processor.getDocument().getLyricsRevision(), lyricsRevision);
    EXPECT_EQ (processor.getDocument().getState().sourceSampleRate, 48000.0);
    EXPECT_EQ (toText (processor.getLyricAnalysisRecord().status), "source-changed");
}

TEST_F (ProcessorStems, ANewStemChangesTheLyricSource)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (test::writeWav (dir.file ("song.wav"), 2, 44100.0, 44100), error, false));
    EXPECT_EQ (processor.getResolvedLyricAnalysisSource().label, "Original Mix");
    const auto epoch = processor.getLyricsEpoch();

    ASSERT_TRUE (processor.loadStemFile (2, stem ("Drums.wav"), error));
    EXPECT_EQ (processor.getLyricsEpoch(), epoch);  // the song is still the source

    ASSERT_TRUE (processor.loadStemFile (0, stem ("Vocals.wav"), error));
    EXPECT_EQ (processor.getResolvedLyricAnalysisSource().label, "Vocals");
    EXPECT_EQ (processor.getLyricsEpoch(), epoch + 1);
    EXPECT_EQ (toText (processor.getLyricAnalysisRecord().status), "source-changed");
}
} // namespace
} // namespace cvt::tunewright
