// Lyrics the user brings: pasted text is read like a lyric file (plain text or
// timed LRC, SRT, WebVTT, told apart by content), replaces the lines in one
// undoable step as the user's own lines, is refused with a sentence when it
// holds nothing usable or far too much, and, being the same import as a
// file's, starts the automatic alignment of untimed lines. Also which files
// and extensions the lyric import takes, and the chord sheet the lyric export
// writes with the song's chords and credits.
#include "app/ProcessorAnalysisTestSupport.h"
#include "lyricio/EmbeddedLyricsFixtures.h"

namespace cvt::tunewright
{
namespace
{
using namespace test;

class ProcessorLyricImport : public AnalysisFixture
{
protected:
    // A song loaded with automatic lyrics off, so that nothing starts on its own.
    void loadQuietSong()
    {
        makeProcessor();
        processor->setAutoLyricsEnabled (false);
        load (song ("paste-target.wav"));
        drainMessages();
    }

    size_t undoSteps() { return document().getUndoStack().size(); }
};

struct PasteCase
{
    const char* name;
    const char* text;
    std::vector<juce::String> texts;
    std::vector<std::optional<int64_t>> starts;
};

TEST_F (ProcessorLyricImport, PastedTextIsReadByContentAsTheUsersOwnLinesInOneStep)
{
    loadQuietSong();
    const std::vector<PasteCase> cases {
        { "lrc keeps its timing", "[00:01.00]first line\n[00:03.50]second line\n", { "first line", "second line" },
          { 44100, (int64_t) (3.5 * 44100) } },
        { "srt keeps its timing", "1\n00:00:02,000 --> 00:00:04,000\nsubtitle line\n", { "subtitle line" }, { 2 * 44100 } },
        { "vtt keeps its timing", "WEBVTT\n\n00:00:05.000 --> 00:00:06.000\ncue line\n", { "cue line" }, { 5 * 44100 } },
        { "plain text is untimed", "just words\n\n  more words  \n", { "just words", "more words" }, { std::nullopt, std::nullopt } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = undoSteps();
        juce::String error;
        ASSERT_TRUE (processor->importLyricsText (c.text, error)) << error;
        EXPECT_EQ (textsOf (lines()), c.texts);
        ASSERT_EQ (lines().size(), c.starts.size());
        for (size_t i = 0; i < lines().size(); ++i)
        {
            EXPECT_EQ (lines()[i].startSample, c.starts[i]) << i;
            EXPECT_EQ (lines()[i].provenance, Provenance::Manual) << i;
            EXPECT_FALSE (lines()[i].id.isEmpty()) << i;
        }
        EXPECT_EQ (undoSteps(), before + 1);
        EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());
    }

    // One undo takes the last paste back.
    document().undo();
    EXPECT_EQ (textsOf (lines()), std::vector<juce::String> { "cue line" });
}

TEST_F (ProcessorLyricImport, TextWithNothingUsableOrFarTooMuchIsRefusedWithASentence)
{
    loadQuietSong();
    juce::String error;
    ASSERT_TRUE (processor->importLyricsText ("kept line\n", error)) << error;
    const auto before = undoSteps();

    struct Case
    {
        const char* name;
        juce::String text;
        juce::String message;
    };
    const Case cases[] {
        { "empty", "", "The pasted text contained no lyric lines." },
        { "blank", " \n\t \n", "The pasted text contained no lyric lines." },
        { "too many lines", juce::String::repeatedString ("la\n", 20001),
          "The pasted text has more than 20000 lines, which is far more than any song has." },
        { "too many bytes", juce::String::repeatedString ("a", 4 * 1024 * 1024 + 1),
          "The pasted text is far longer than any song's lyrics (4.0 MB)." },
    };
    for (const auto& c : cases)
    {
        error.clear();
        EXPECT_FALSE (processor->importLyricsText (c.text, error)) << c.name;
        EXPECT_EQ (error, c.message) << c.name;
        EXPECT_EQ (textsOf (lines()), std::vector<juce::String> { "kept line" }) << c.name;
        EXPECT_EQ (undoSteps(), before) << c.name;
    }
}

TEST_F (ProcessorLyricImport, PastedUntimedLyricsAreAlignedAutomaticallyLikeAFilesLines)
{
    struct Case
    {
        const char* name;
        bool autoLyrics;
        const char* text;
        bool aligns;
    };
    for (const auto& c : { Case { "untimed, automatic lyrics on", true, "First line here\nSecond line here\n", true },
                           Case { "timed, automatic lyrics on", true, "[00:01.00]First line here\n", false },
                           Case { "untimed, automatic lyrics off", false, "First line here\nSecond line here\n", false } })
    {
        SCOPED_TRACE (c.name);
        log.clear();
        loadQuietSong();
        processor->setAutoLyricsEnabled (c.autoLyrics);
        const auto callsBefore = script->callCount();
        if (c.aligns)
            script->then (aligns (1000, 20000));

        juce::String error;
        ASSERT_TRUE (processor->importLyricsText (c.text, error)) << error;
        if (! c.aligns)
        {
            drainMessages();
            EXPECT_TRUE (log.isEmpty()) << log.joinIntoString ("|");
            EXPECT_EQ (script->callCount(), callsBefore);
            continue;
        }

        // Started by the paste itself, not by the editor's timer.
        ASSERT_FALSE (log.isEmpty());
        EXPECT_EQ (log[0], "\n>> Lyric sync started automatically. Audio used: Original Mix (full mix, not an isolated vocal)");
        ASSERT_TRUE (waitForLogLine ("<< Result applied to the lyrics"));
        const auto calls = script->calls();
        ASSERT_EQ (calls.size(), callsBefore + 1);
        EXPECT_TRUE (calls.back().alignment);
        EXPECT_EQ (textsOf (calls.back().lines), (std::vector<juce::String> { "First line here", "Second line here" }));
        ASSERT_EQ (lines().size(), 2u);
        EXPECT_EQ (lines()[0].startSample, 1000);
        EXPECT_EQ (lines()[1].startSample, 21000);
    }
}

// "Read as…" reads the lyric file the lines came from again, in the encoding
// the user picks, as one more undoable import; lines from anywhere else have
// no file to read again.
TEST_F (ProcessorLyricImport, ReadAsReadsTheLyricFileAgainInTheChosenEncoding)
{
    loadQuietSong();
    juce::String error;
    EXPECT_FALSE (processor->rereadLyricsFile ("KOI8-R", error));
    EXPECT_EQ (error, "The lyrics did not come from a lyric text file, so there is no file to read again.");

    // "Привет мир" in Windows-1251.
    const auto file = dir.file ("song.lrc");
    const char bytes[] = "[00:01.00]\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\n";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));
    ASSERT_TRUE (processor->importLyricsFile (file, error)) << error;
    EXPECT_EQ (processor->getLyricFileEncodings().file, file);
    EXPECT_TRUE (processor->getLyricFileEncodings().names.contains ("KOI8-R"));
    const auto steps = undoSteps();

    ASSERT_TRUE (processor->rereadLyricsFile ("KOI8-R", error)) << error;
    EXPECT_EQ (textsOf (lines()), std::vector<juce::String> { juce::String::fromUTF8 ("оПХБЕР ЛХП") });
    EXPECT_EQ (processor->getLyricFileEncodings().current, "KOI8-R");
    EXPECT_EQ (undoSteps(), steps + 1);

    ASSERT_TRUE (processor->rereadLyricsFile ("WINDOWS-1251", error)) << error;
    EXPECT_EQ (textsOf (lines()), std::vector<juce::String> { juce::String::fromUTF8 ("Привет мир") });
    EXPECT_EQ (lines()[0].startSample, 44100);
    EXPECT_EQ (processor->getLyricFileEncodings().current, "WINDOWS-1251");

    EXPECT_FALSE (processor->rereadLyricsFile ("NO-SUCH-ENCODING", error));
    EXPECT_EQ (error, "The encoding \"NO-SUCH-ENCODING\" cannot be read on this system.");
    EXPECT_EQ (textsOf (lines()), std::vector<juce::String> { juce::String::fromUTF8 ("Привет мир") });

    ASSERT_TRUE (processor->importLyricsText ("Pasted line", error)) << error;
    EXPECT_EQ (processor->getLyricFileEncodings().file, juce::File());
    EXPECT_TRUE (processor->getLyricFileEncodings().current.isEmpty());
    EXPECT_FALSE (processor->rereadLyricsFile ("WINDOWS-1251", error));
}

TEST_F (ProcessorLyricImport, TheLyricImportTakesLyricFilesAndDocumentsOnly)
{
    const auto words = dir.file ("words.PDF");
    const auto recording = dir.file ("take.wav");
    const auto package = dir.file ("Lyrics.pages");
    ASSERT_TRUE (words.replaceWithText ("not really a pdf"));
    ASSERT_TRUE (recording.replaceWithText ("not really audio"));
    ASSERT_TRUE (package.createDirectory());

    struct FileCase
    {
        juce::File file;
        bool taken;
    };
    for (const auto& c : { FileCase { words, true }, FileCase { package, true }, FileCase { recording, false },
                           FileCase { dir.file ("missing.lrc"), false } })
        EXPECT_EQ (TunewrightAudioProcessor::isLyricFile (c.file), c.taken) << c.file.getFileName();

    struct ExtensionCase
    {
        const char* extension;
        bool taken;
    };
    for (const auto& c : { ExtensionCase { ".lrc", true }, { "PDF", true }, { " .Docx ", true }, { ".html", true },
                           { ".wav", false }, { "", false }, { ".lrcx", false } })
        EXPECT_EQ (TunewrightAudioProcessor::isLyricFileExtension (c.extension), c.taken) << c.extension;
}

TEST_F (ProcessorLyricImport, AChordProExportHoldsTheSongsCreditsLyricsAndChords)
{
    makeProcessor();
    processor->setAutoLyricsEnabled (false);
    const auto songFile = makeSongFile (dir, "credited.flac");
    addXiphField (songFile, "TITLE", "Morning Song");
    addXiphField (songFile, "ARTIST", "The Larks");
    load (songFile);
    drainMessages();
    juce::String error;
    ASSERT_TRUE (processor->importLyricsText ("[00:01.00]Wake up now\n", error)) << error;
    ChordSegment g;
    g.label = "G";
    g.startSample = 44100;
    g.endSample = 88200;
    document().setChords ({ g });

    const auto sheet = dir.file ("morning.cho");
    ASSERT_TRUE (processor->exportLyricsFile (sheet, error)) << error;
    // Lyric files are written with CR LF line ends, as the other exports are.
    EXPECT_EQ (sheet.loadFileAsString(), juce::String ("{title: Morning Song}\r\n{artist: The Larks}\r\n\r\n[G]Wake up now\r\n"));
}

} // namespace
} // namespace cvt::tunewright
