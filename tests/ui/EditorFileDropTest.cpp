// What a drop on the main window means: the plan for every mix of folders,
// audio files and lyric files, and what the editor then does with it.
#include "EditorPromptsTestSupport.h"
#include "ui/editor/EditorFileDrop.h"

namespace cvt::tunewright
{
namespace
{
using Kind = FileDropPlan::Kind;

// Lyric test handed to the plan: a file that exists and has a .lrc, .txt or .pdf extension,
// compared in lower case, so a lyric path that is missing never counts.
bool lyricByExtension (const juce::File& f)
{
    return f.existsAsFile() && juce::StringArray { ".lrc", ".txt", ".pdf" }.contains (f.getFileExtension().toLowerCase());
}

// Fixture with its own temporary folder; these tests call planFileDrop and isInterestingDrop
// directly, with no editor.
class FileDrop : public ::testing::Test
{
protected:
    // Writes a one-character file under the temporary folder, creating its parent folder first,
    // and returns the full path, because the plan looks at whether audio files exist.
    juce::String touch (const char* name)
    {
        auto f = dir.file (name);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
        return f.getFullPathName();
    }

    // Makes an empty folder and returns its path; the table below expects even an empty folder to
    // count as one audio entry of a stem drop.
    juce::String folder (const char* name)
    {
        auto f = dir.file (name);
        f.createDirectory();
        return f.getFullPathName();
    }

    test::TempDir dir;
};

TEST_F (FileDrop, PlansEveryMixOfPaths)
{
    const auto song = touch ("song.wav");
    const auto other = touch ("other.FLAC");
    const auto lyrics = touch ("words.lrc");
    const auto moreLyrics = touch ("more.txt");
    const auto picture = touch ("cover.jpg");
    const auto stems = folder ("stems");
    // Never written, so this is an audio name whose file does not exist.
    const auto missing = dir.file ("gone.wav").getFullPathName();

    // One row: the dropped paths in order, then the kind, the number of audio entries and the
    // lyric path the plan must give; an empty lyricFile means no lyric file was picked.
    struct Case
    {
        const char* name;
        juce::StringArray paths;
        Kind kind;
        int audioCount;
        juce::String lyricFile;
    };
    // The rows fix the precedence: a folder beats a lyric file, a lyric file beats a single song
    // (the song is still counted in audio), two audio files make stems, and paths that are neither
    // audio nor lyrics are passed over without spoiling the rest.
    const Case cases[] = {
        { "one song", { song }, Kind::song, 1, {} },
        { "two audio files are stems", { song, other }, Kind::stems, 2, {} },
        { "a folder is a stem drop", { stems }, Kind::stems, 1, {} },
        { "a folder and a lyric file import the folder only", { lyrics, stems }, Kind::stems, 1, lyrics },
        { "a song and a lyric file import only the lyrics", { song, lyrics }, Kind::lyrics, 1, lyrics },
        { "the first lyric file wins; the second is skipped", { moreLyrics, lyrics }, Kind::lyrics, 0, moreLyrics },
        { "other files are skipped", { picture, song }, Kind::song, 1, {} },
        { "a missing audio file is skipped", { missing }, Kind::nothing, 0, {} },
        { "nothing usable", { picture }, Kind::nothing, 0, {} },
        { "empty", {}, Kind::nothing, 0, {} },
    };

    for (const auto& c : cases)
    {
        const auto plan = planFileDrop (c.paths, lyricByExtension);
        EXPECT_EQ (plan.kind, c.kind) << c.name;
        EXPECT_EQ (plan.audio.size(), c.audioCount) << c.name;
        // Compared as full path names, so the plan's empty juce::File gives an empty string and
        // matches the rows that pick no lyric file.
        EXPECT_EQ (plan.lyricFile.getFullPathName(), c.lyricFile) << c.name;
    }
}

// These paths under /x do not exist; the answers rest on the names and on the lyric test given,
// and one usable path among unusable ones is enough.
TEST_F (FileDrop, InterestTable)
{
    // Unlike the plan's test, this one takes the extension with its dot and matches it exactly,
    // and leaves .txt out.
    const auto lyricExtension = [] (const juce::String& e) { return e == ".lrc" || e == ".pdf"; };
    EXPECT_TRUE (isInterestingDrop ({ "/x/song.WAV" }, lyricExtension));
    EXPECT_TRUE (isInterestingDrop ({ "/x/a.jpg", "/x/b.ogg" }, lyricExtension));
    EXPECT_TRUE (isInterestingDrop ({ "/x/sheet.pdf" }, lyricExtension));
    // Created on disk, with a space in its name, so the answer comes from a real folder.
    EXPECT_TRUE (isInterestingDrop ({ folder ("stems folder") }, lyricExtension));
    EXPECT_FALSE (isInterestingDrop ({ "/x/a.jpg", "/x/b.exe" }, lyricExtension));
    EXPECT_FALSE (isInterestingDrop ({}, lyricExtension));
}

TEST_F (FileDrop, AudioNamesAreTheOpenableOnesInAnyCase)
{
    struct Case
    {
        const char* name;
        bool audio;
    };
    const Case cases[] = {
        { "a.wav", true },
        { "b.BWF", true },
        { "c.aif", true },
        { "d.AIFF", true },
        { "e.aifc", true },
        { "f.Flac", true },
        { "g.ogg", true },
        { "h.MP3", true },
        { "i.m4a", true },
        { "j.AAC", true },
        { "k.jpg", false },
        { "l", false },
        { "m.opus", true },
        { "n.Mkv", true },
        { "o.srt", false },
    };
    // With no lyric extension at all, each answer depends on the audio extension alone, in any
    // letter case.
    const auto noLyrics = [] (const juce::String&) { return false; };
    for (const auto& c : cases)
    {
        // A real file for each name, since the plan skips audio paths that do not exist.
        const auto path = touch (c.name);
        EXPECT_EQ (isInterestingDrop ({ path }, noLyrics), c.audio) << c.name;
        // A default-constructed lyric test is passed here, and for all these names the plan still
        // gives song or nothing.
        EXPECT_EQ (planFileDrop ({ path }, {}).kind, c.audio ? Kind::song : Kind::nothing) << c.name;
    }
}

class EditorDrop : public test::EditorFixture
{
};

TEST_F (EditorDrop, OneSongLoadsAndNamesItInTheBanner)
{
    const auto song = wav ("dropped.wav");
    // The editor must first say it wants the drag; the drop position plays no part in what is
    // checked.
    ASSERT_TRUE (editor->isInterestedInFileDrag ({ song.getFullPathName() }));
    editor->filesDropped ({ song.getFullPathName() }, 10, 10);
    EXPECT_EQ (songName(), "dropped.wav");
    EXPECT_EQ (editor->getBannerText(), "Loaded: dropped.wav");
    EXPECT_FALSE (editor->isBannerError());
}

// The files the issue found refused or failing: Ogg Vorbis, AAC in M4A and the
// sound of an MP4 video, each through the chooser, a drop and the command line.
TEST_F (EditorDrop, OggM4aAndAVideoOpenFromTheChooserADropAndTheCommandLine)
{
    if (! test::toolExists ("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed to write the fixtures";
    const auto source = wav ("source.wav");
    // Runs ffmpeg on the generated WAV with the extra options placed before the output path; a
    // failed run is reported but the file is still returned, so every format is tried.
    const auto make = [&] (const juce::String& name, const juce::StringArray& options) {
        const auto file = dir.file (name);
        juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName() };
        command.addArray (options);
        command.add (file.getFullPathName());
        const auto made = test::runTool (command);
        EXPECT_EQ (made.exitCode, 0) << made.output;
        return file;
    };
    // The MP4 row adds a generated one-second picture as a second input and maps its video with
    // the WAV's sound, so the editor has to take the audio out of a video file.
    const juce::File files[] = {
        make ("song.ogg", { "-c:a", "libvorbis" }),
        make ("song.m4a", { "-c:a", "aac" }),
        make ("lesson.mp4", { "-f", "lavfi", "-i", "color=c=navy:s=64x48:r=10:d=1", "-map", "1:v", "-map", "0:a", "-c:v", "mpeg4", "-c:a", "aac" }),
    };
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        editor->openLoadSongChooser();
        script.choose (file);
        EXPECT_EQ (songName(), name);
        EXPECT_EQ (editor->getBannerText(), "Loaded: " + name);

        // A different song is loaded between the three ways in, so each check of the song name
        // sees a real change.
        loadSong ("between.wav");
        ASSERT_TRUE (editor->isInterestedInFileDrag ({ file.getFullPathName() })) << name;
        editor->filesDropped ({ file.getFullPathName() }, 10, 10);
        EXPECT_EQ (songName(), name);
        EXPECT_FALSE (editor->isBannerError()) << editor->getBannerText();

        loadSong ("between.wav");
        editor->openFiles ({ file.getFullPathName() });
        EXPECT_EQ (songName(), name);
        EXPECT_FALSE (editor->isBannerError()) << editor->getBannerText();
    }
}

TEST_F (EditorDrop, SongPlusLyricsImportsOnlyTheLyrics)
{
    loadSong ("first.wav");
    const auto other = wav ("second.wav");
    auto lrc = dir.file ("words.lrc");
    lrc.replaceWithText ("[00:01.00]Hello there\n[00:03.00]Second line\n");
    // The audio file comes first and the lyric file second; the lyrics still win and the loaded
    // song stays first.wav.
    editor->filesDropped ({ other.getFullPathName(), lrc.getFullPathName() }, 0, 0);
    EXPECT_EQ (songName(), "first.wav");
    EXPECT_EQ (firstLineText(), "Hello there");
    EXPECT_EQ (editor->getBannerText(), "Imported lyrics: words.lrc");
}

TEST_F (EditorDrop, TwoAudioFilesBecomeStems)
{
    loadSong ("song.wav");
    const auto vocals = wav ("Lead Vocals.wav");
    const auto drums = wav ("Drums.wav");
    editor->filesDropped ({ vocals.getFullPathName(), drums.getFullPathName() }, 0, 0);
    EXPECT_TRUE (processor->getEngine().getStemSet().hasAnyStem());
    EXPECT_TRUE (editor->getBannerText().startsWith ("Imported 2 stem(s) in Stem Mix")) << editor->getBannerText();
    // On failure the message names the view the presentation holds.
    EXPECT_TRUE (editor->getTimeline().isShowingStemsView()) << toText (processor->getPresentation().selectedView);
}

TEST_F (EditorDrop, FilesFromTheCommandLineOpenASessionOrGoWhereADropWould)
{
    // A session file opens that session.
    loadSong ("saved.wav");
    makeUserEdit ("the saved line");
    const auto session = dir.file ("practice.twsession");
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (session, 0.5f, 0.5f, error)) << error;
    // The session is cleared and another song loaded, so the song name and first line checked
    // afterwards can only come from reopening the session file.
    ASSERT_TRUE (processor->clearCurrentSession (false));
    loadSong ("other.wav");
    editor->openFiles ({ session.getFullPathName() });
    EXPECT_EQ (songName(), "saved.wav");
    EXPECT_EQ (firstLineText(), "the saved line");

    // A song is loaded as a drop would (asking about unsaved edits first), and
    // several audio files become stems.
    makeUserEdit ("edited after opening");
    const auto song = wav ("from the desktop.wav");
    editor->openFiles ({ song.getFullPathName() });
    // Exactly one prompt, the one about unsaved edits; pressing Discard lets the load go ahead.
    ASSERT_EQ (script.boxes.size(), 1u);
    script.press ("Discard");
    EXPECT_EQ (songName(), "from the desktop.wav");
    // Two audio paths through openFiles become stems, as a drop of them would.
    editor->openFiles ({ wav ("Bass.wav").getFullPathName(), wav ("Drums.wav").getFullPathName() });
    EXPECT_TRUE (processor->getEngine().getStemSet().hasAnyStem());
}

} // namespace
} // namespace cvt::tunewright
