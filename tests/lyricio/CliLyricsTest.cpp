// tunewright-cli lyrics as a user runs it: converting between formats, showing
// a file as JSON, the importer's sentence with status 2 for unusable files
// and status 1 for wrong usage.
#include "EmbeddedLyricsFixtures.h"
#include "lyricio/LyricTestSupport.h"

#include "support/TestAudio.h"

namespace cvt::tunewright
{
namespace
{
using test::runCli;

juce::String fixturePath (const char* name)
{
    return test::lyricFixture (name).getFullPathName();
}

TEST (CliLyrics, ConvertsByTheTargetExtensionOrTheToOption)
{
    test::TempDir dir;
    const auto srt = dir.file ("out.srt");
    auto run = runCli ({ "lyrics", "convert", fixturePath ("notepad_unicode_utf16le.lrc"), srt.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (srt.loadFileAsString(), test::utf8 ("1\r\n00:00:05,000 --> 00:00:09,500\r\n\xE5\xA4\x9C\xE7\xA9\xBA\xE3\x81\xAE\xE6\x98\x9F \xE2\x9C\xA8\r\n\r\n"
                                                   "2\r\n00:00:09,500 --> 00:00:12,500\r\nna\xC3\xAFve caf\xC3\xA9\r\n\r\n"));

    const auto named = dir.file ("lyrics.out");
    run = runCli ({ "lyrics", "convert", fixturePath ("subtitle_editor.srt"), named.getFullPathName(), "--to", "vtt" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (named.loadFileAsString().startsWith ("WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.500\r\nFirst line and its second half\r\n"));

    // The sample rate changes the samples, not the times.
    const auto lrc = dir.file ("out.lrc");
    run = runCli ({ "lyrics", "convert", "--sample-rate", "48000", fixturePath ("enhanced_word_tags.lrc"), lrc.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (lrc.loadFileAsString(), "[00:01.50]<00:01.50>Hel <00:02.00>lo <00:02.50>world <00:03.30>\r\n"
                                       "[00:03.50]<00:03.50>Second <00:03.90>line \r\n");
}

TEST (CliLyrics, ShowsLinesAndWordsWithTheirTimes)
{
    const auto run = runCli ({ "lyrics", "show", fixturePath ("enhanced_word_tags.lrc"), "--sample-rate", "48000" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    ASSERT_TRUE (json.isObject()) << run.output;
    EXPECT_EQ (json["format"].toString(), "lrc");
    EXPECT_EQ ((double) json["sampleRate"], 48000.0);
    EXPECT_EQ ((juce::int64) json["offsetSamples"], 24000);
    const auto& lines = *json["lines"].getArray();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0]["text"].toString(), "Hel lo world");
    EXPECT_EQ ((juce::int64) lines[0]["startSample"], 72000);
    EXPECT_EQ ((double) lines[0]["start"], 1.5);
    EXPECT_EQ (lines[0]["timingLevel"].toString(), "word");
    const auto& words = *lines[0]["words"].getArray();
    ASSERT_EQ (words.size(), 3);
    EXPECT_EQ (words[2]["text"].toString(), "world");
    EXPECT_EQ ((double) words[2]["end"], 3.3);
    EXPECT_EQ ((int) words[2]["charStart"], 7);
    EXPECT_FALSE (lines[1]["words"][1].hasProperty ("end"));
}

TEST (CliLyrics, ShowsTheLyricsInASongsTags)
{
    test::TempDir dir;
    const auto song = test::makeSongFile (dir, "tagged.mp3");
    test::addSylt (song, { { 1500, "Timed in the tag" } });
    auto run = runCli ({ "lyrics", "show", song.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    ASSERT_TRUE (json.isObject()) << run.output;
    EXPECT_EQ (json["source"].toString(), "ID3v2 SYLT");
    EXPECT_EQ (json["lines"][0]["text"].toString(), "Timed in the tag");
    EXPECT_EQ ((double) json["lines"][0]["start"], 1.5);

    const auto untagged = test::makeSongFile (dir, "untagged.flac");
    run = runCli ({ "lyrics", "show", untagged.getFullPathName() });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output.trim(), "untagged.flac has no lyrics in its tags.");
}

TEST (CliLyrics, UnusableFilesGiveTheImportersSentenceAndStatusTwo)
{
    test::TempDir dir;
    const auto blank = dir.file ("blank.txt");
    blank.replaceWithText ("\n \n");
    struct Case
    {
        juce::StringArray args;
        juce::String message;
    };
    for (const auto& c : { Case { { "lyrics", "show", dir.file ("missing.lrc").getFullPathName() }, "Lyric file does not exist." },
                           Case { { "lyrics", "show", blank.getFullPathName() }, "Document \"blank.txt\" contained no lyric lines." },
                           Case { { "lyrics", "convert", blank.getFullPathName(), dir.file ("x.lrc").getFullPathName() },
                                  "Document \"blank.txt\" contained no lyric lines." },
                           Case { { "lyrics", "convert", fixturePath ("captions.vtt"), dir.file ("no/such/folder/x.lrc").getFullPathName() },
                                  "Could not write lyric file: x.lrc" } })
    {
        const auto run = runCli (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_EQ (run.output.trim(), c.message);
    }
    EXPECT_FALSE (dir.file ("x.lrc").exists());
}

TEST (CliLyrics, WrongUsageIsNotAnInputError)
{
    const auto in = fixturePath ("captions.vtt");
    for (const auto& args : { juce::StringArray { "lyrics" }, juce::StringArray { "lyrics", "show" },
                              juce::StringArray { "lyrics", "show", in, "extra" }, juce::StringArray { "lyrics", "convert", in },
                              juce::StringArray { "lyrics", "convert", in, "out.lrc", "--to", "docx" },
                              juce::StringArray { "lyrics", "convert", in, "out.lrc", "--to" },
                              juce::StringArray { "lyrics", "show", in, "--sample-rate", "fast" },
                              juce::StringArray { "lyrics", "show", in, "--sample-rate", "0" },
                              juce::StringArray { "lyrics", "show", in, "--sample-rate", "nan" },
                              juce::StringArray { "lyrics", "show", in, "--to", "srt" },
                              juce::StringArray { "lyrics", "show", in, "--verbose" },
                              juce::StringArray { "lyrics", "print", in } })
        EXPECT_EQ (runCli (args).exitCode, 1) << args.joinIntoString (" ");
}
} // namespace
} // namespace cvt::tunewright
