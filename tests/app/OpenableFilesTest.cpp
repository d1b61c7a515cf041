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

// Upper and mixed case too.
const NameCase nameCases[] = {
    { "a.wav", true },
    { "b.WAV", true },
    { "c.bwf", true },
    { "d.Aif", true },
    { "e.aiff", true },
    { "f.AIFC", true },
    { "g.flac", true },
    { "h.OGG", true },
    { "i.mp3", true },
    { "j.Mp3", true },
    { "k.m4a", true },
    { "l.AAC", true },
    { "m.txt", false },
    { "n", false },
    { "o.wav.bak", false },
    { "p.mp2", false },
    { "wav", false },
    { "q.Opus", true },
    { "r.wma", true },
    { "s.MKV", true },
    { "t.webm", true },
    { "u.mov", true },
    { "v.mp4", true },
    { "w.jpg", false },
    { "x.srt", false },
};

TEST (OpenableFiles, OneListNamedAlikeEverywhere)
{
    EXPECT_EQ (openableAudioExtensions(), juce::StringArray ({ ".wav", ".bwf", ".aiff", ".aif", ".aifc", ".flac", ".ogg", ".mp3", ".m4a", ".m4b", ".aac", ".opus", ".oga", ".wma", ".mp4", ".m4v", ".mov", ".mkv", ".mka", ".webm" }));
    EXPECT_EQ (openableAudioPatterns(), "*.wav;*.bwf;*.aiff;*.aif;*.aifc;*.flac;*.ogg;*.mp3;*.m4a;*.m4b;*.aac;*.opus;*.oga;"
                                        "*.wma;*.mp4;*.m4v;*.mov;*.mkv;*.mka;*.webm");
    EXPECT_EQ (openableAudioExtensionList(), ".wav, .bwf, .aiff, .aif, .aifc, .flac, .ogg, .mp3, .m4a, .m4b, .aac, .opus, "
                                             ".oga, .wma, .mp4, .m4v, .mov, .mkv, .mka, .webm");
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

// The desktop entry's MIME types, which file managers use for "Open with", name
// the same files: each openable extension that shared-mime-info knows has one of
// its types listed, and no listed type belongs only to names the program refuses.
TEST (OpenableFiles, DesktopEntryOffersTheSameFiles)
{
    const juce::File globs ("/usr/share/mime/globs2"), aliases ("/usr/share/mime/aliases");
    if (! globs.existsAsFile() || ! aliases.existsAsFile())
        GTEST_SKIP() << "shared-mime-info is needed to name the types of extensions";
    const auto entry = juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getChildFile ("../../resources/linux/tunewright.desktop.in");
    juce::StringArray listed;
    for (const auto& line : juce::StringArray::fromLines (entry.loadFileAsString()))
        if (line.startsWith ("MimeType="))
            listed.addTokens (line.fromFirstOccurrenceOf ("=", false, false), ";", "");
    listed.removeEmptyStrings();
    ASSERT_FALSE (listed.isEmpty()) << entry.getFullPathName();

    juce::StringPairArray canonical; // alias -> type
    for (const auto& line : juce::StringArray::fromLines (aliases.loadFileAsString()))
        canonical.set (line.upToFirstOccurrenceOf (" ", false, false), line.fromFirstOccurrenceOf (" ", false, false));
    const auto resolve = [&] (const juce::String& type) {
        return canonical.containsKey (type) ? canonical[type] : type;
    };

    juce::StringArray typesWithAGlob, typesOfOpenableNames;
    for (const auto& line : juce::StringArray::fromLines (globs.loadFileAsString()))
    {
        const auto fields = juce::StringArray::fromTokens (line, ":", "");
        if (fields.size() < 3 || ! fields[2].startsWith ("*."))
            continue;
        typesWithAGlob.addIfNotAlreadyThere (fields[1]);
        if (openableAudioExtensions().contains (fields[2].substring (1).toLowerCase()))
            typesOfOpenableNames.addIfNotAlreadyThere (fields[1]);
    }

    juce::StringArray listedTypes;
    for (const auto& type : listed)
        listedTypes.add (resolve (type));
    for (const auto& extension : openableAudioExtensions())
    {
        bool known = false, offered = false;
        for (const auto& line : juce::StringArray::fromLines (globs.loadFileAsString()))
            if (line.endsWithIgnoreCase (":*" + extension))
            {
                known = true;
                offered = offered || listedTypes.contains (line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (":", false, false));
            }
        EXPECT_TRUE (! known || offered) << extension << " has no type in the desktop entry";
    }
    for (const auto& type : listed)
    {
        if (typesWithAGlob.contains (resolve (type)))
        {
            EXPECT_TRUE (typesOfOpenableNames.contains (resolve (type))) << type << " is offered but no openable name has it";
        }
    }
}

// Offering a name the loader cannot read (as .m4a once was) sends the user from
// the chooser straight to an error.
TEST (OpenableFiles, EveryOfferedExtensionLoadsAsAStem)
{
    if (! test::toolExists ("sox"))
        GTEST_SKIP() << "sox is needed to write the fixtures";
    test::TempDir dir;
    const auto source = test::writeWav (dir.file ("source.wav"), 1, 44100.0, 4410);
    if (! test::toolExists ("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed to write the fixtures sox cannot";
    juce::Array<juce::File> stems;
    for (const auto& extension : openableAudioExtensions())
    {
        const auto stem = dir.file ("stem" + extension);
        stems.add (stem);
        if (juce::StringArray { ".wav", ".bwf", ".aiff", ".aif", ".aifc", ".flac", ".ogg", ".mp3" }.contains (extension))
        {
            // sox knows a BWF file as the WAV it is.
            const juce::StringArray options = extension == ".bwf" ? juce::StringArray { "-t", "wav" } : juce::StringArray {};
            test::soxConvert (source, stem, options);
            continue;
        }
        // ffmpeg picks the usual codec of each container from the name.
        const auto made = test::runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName(),
                                           stem.getFullPathName() });
        ASSERT_EQ (made.exitCode, 0) << extension << ": " << made.output;
    }

    // In batches of what the stem slots hold, each on a freshly loaded song.
    TunewrightAudioProcessor processor;
    const auto song = test::writeWav (dir.file ("song.wav"), 1, 44100.0, 4410);
    constexpr int slots = 16;
    for (int first = 0; first < stems.size(); first += slots)
    {
        juce::String error;
        ASSERT_TRUE (processor.loadSongFile (song, error, false)) << error;
        juce::Array<juce::File> batch;
        for (int i = first; i < std::min (stems.size(), first + slots); ++i)
            batch.add (stems[i]);
        int count = 0;
        EXPECT_TRUE (processor.loadStemFiles (batch, error, &count)) << error;
        EXPECT_EQ (count, batch.size()) << error;
    }
}
} // namespace
} // namespace cvt::tunewright
