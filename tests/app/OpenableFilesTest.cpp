// Which audio files the program offers to open: the one list the choosers, the
// drop, the stem import and its message share, and that every name on it is a
// file the loader reads.
#include "app/OpenableFiles.h"
#include "app/PluginProcessor.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
struct NameCase
{
    const char* name;
    bool openable;
};

// Upper and mixed case too; m4a and AAC are not read by any registered format.
const NameCase nameCases[] = {
    { "a.wav", true },   { "b.WAV", true },   { "c.bwf", true },    { "d.Aif", true },  { "e.aiff", true },
    { "f.AIFC", true },  { "g.flac", true },  { "h.OGG", true },    { "i.mp3", true },  { "j.Mp3", true },
    { "k.m4a", false },  { "l.AAC", false },  { "m.txt", false },   { "n", false },     { "o.wav.bak", false },
    { "p.mp2", false },  { "wav", false },
};

TEST (OpenableFiles, OneListNamedAlikeEverywhere)
{
    EXPECT_EQ (openableAudioExtensions(),
               juce::StringArray ({ ".wav", ".bwf", ".aiff", ".aif", ".aifc", ".flac", ".ogg", ".mp3" }));
    EXPECT_EQ (openableAudioPatterns(), "*.wav;*.bwf;*.aiff;*.aif;*.aifc;*.flac;*.ogg;*.mp3");
    EXPECT_EQ (openableAudioExtensionList(), ".wav, .bwf, .aiff, .aif, .aifc, .flac, .ogg, .mp3");
}

TEST (OpenableFiles, StemImportTakesExactlyTheOpenableNames)
{
    test::TempDir dir;
    juce::Array<juce::File> expected;  // in the import's order: by path
    for (const auto& c : nameCases)
    {
        const auto file = dir.file (c.name);
        file.replaceWithText ("x");
        EXPECT_EQ (hasOpenableAudioExtension (file), c.openable) << c.name;
        if (c.openable)
            expected.add (file);
    }
    expected.sort();

    juce::StringArray taken, wanted;
    for (const auto& file : TunewrightAudioProcessor::stemFilesToImport ({ dir.path() }))
        taken.add (file.getFileName());
    for (const auto& file : expected)
        wanted.add (file.getFileName());
    EXPECT_EQ (taken, wanted);
    for (const auto& c : nameCases)
        EXPECT_EQ (TunewrightAudioProcessor::stemFilesToImport ({ dir.file (c.name) }).size(), c.openable ? 1 : 0)
            << c.name;
}

// Offering a name the loader cannot read (as .m4a once was) sends the user from
// the chooser straight to an error.
TEST (OpenableFiles, EveryOfferedExtensionLoadsAsAStem)
{
    if (! test::toolExists ("sox"))
        GTEST_SKIP() << "sox is needed to write the fixtures";
    test::TempDir dir;
    const auto source = test::writeWav (dir.file ("source.wav"), 1, 44100.0, 4410);
    const auto folder = dir.file ("stems");
    folder.createDirectory();
    for (const auto& extension : openableAudioExtensions())
    {
        // sox knows a BWF file as the WAV it is.
        const juce::StringArray options = extension == ".bwf" ? juce::StringArray { "-t", "wav" } : juce::StringArray {};
        test::soxConvert (source, folder.getChildFile ("stem" + extension), options);
    }

    TunewrightAudioProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (test::writeWav (dir.file ("song.wav"), 1, 44100.0, 4410), error, false)) << error;
    int count = 0;
    EXPECT_TRUE (processor.loadStemFiles ({ folder }, error, &count)) << error;
    EXPECT_EQ (count, openableAudioExtensions().size()) << error;
}
} // namespace
} // namespace cvt::tunewright
