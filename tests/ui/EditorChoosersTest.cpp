// The editor's file choosers, answered in code through its dialog seam: what
// each asks (title, folder, patterns, mode) and what the chosen files do:
// loading a song and relinking a session's missing recording (the right one,
// a different one kept waiting or taken as a new song), one stem or many,
// lyrics, and saving and opening sessions (a damaged file is refused before
// any question). A cancelled chooser changes nothing.
#include "EditorPromptsTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using Flags = juce::FileBrowserComponent::FileChooserFlags;

// Compared as an exact string, so both the order and the set of patterns matter.
const juce::String audioPatterns = "*.wav;*.bwf;*.aiff;*.aif;*.aifc;*.flac;*.ogg;*.mp3;*.m4a;*.m4b;*.aac;*.opus;*.oga;"
                                   "*.wma;*.mp4;*.m4v;*.mov;*.mkv;*.mka;*.webm";
constexpr int openOneFile = Flags::openMode | Flags::canSelectFiles;
// Bits a request must not carry unless it names them.
constexpr int choiceBits = Flags::openMode | Flags::saveMode | Flags::canSelectFiles | Flags::canSelectDirectories
                           | Flags::canSelectMultipleItems;

// The song and stem choosers must start in the user's music folder.
juce::File musicFolder() { return juce::File::getSpecialLocation (juce::File::userMusicDirectory); }
// The lyrics and session choosers must start in the user's documents folder.
juce::File documentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

class EditorChoosers : public test::EditorFixture
{
protected:
    // Title, start location and patterns must match exactly.
    void expectRequest (const ChooserRequest& request, const juce::String& title, const juce::File& folder,
                        const juce::String& patterns, int flags)
    {
        EXPECT_EQ (request.title, title);
        EXPECT_EQ (request.initialLocation, folder);
        EXPECT_EQ (request.patterns, patterns);
        // What may be chosen is exact; presentation bits (tree view and so on) are free.
        EXPECT_EQ (request.flags & choiceBits, flags & choiceBits) << title;
        // The overwrite warning is checked only when it is expected. Its presence on other
        // requests is not checked.
        if ((flags & Flags::warnAboutOverwriting) != 0)
        {
            EXPECT_NE (request.flags & Flags::warnAboutOverwriting, 0) << title;
        }
    }

    // Saves a session around first.wav and then moves the recording away, so
    // that opening the session leaves it waiting for a relink.
    juce::File sessionWithMissingSong()
    {
        // The session is saved with colours 0.75/0.85 after one user edit, then the recording is
        // moved. Reopening with the last argument false sets a non-empty relink message, meaning
        // the session is waiting for its audio. The moved file is returned so tests can offer it.
        const auto song = loadSong();
        makeUserEdit ("kept through the relink");
        const auto session = dir.file ("relink.twsession");
        juce::String error;
        EXPECT_TRUE (processor->saveSessionFile (session, 0.75f, 0.85f, error)) << error;
        EXPECT_TRUE (song.moveFileTo (dir.file ("moved away.wav")));
        float hue = 0, brightness = 0;
        EXPECT_TRUE (processor->loadSessionFile (session, hue, brightness, error, false));
        EXPECT_TRUE (processor->getRelinkMessage().isNotEmpty());
        return dir.file ("moved away.wav");
    }

    // A text file with an audio name, used wherever a load must fail.
    juce::File notAudio (const juce::String& name)
    {
        const auto file = dir.file (name);
        file.replaceWithText ("this is not audio");
        return file;
    }
};

TEST_F (EditorChoosers, LoadSongChooserAsksForOneAudioFileAndLoadsIt)
{
    // A cancelled chooser loads nothing and raises no banner.
    editor->openLoadSongChooser();
    ASSERT_EQ (script.openChooserCount(), 1);
    expectRequest (script.openChooser().request, "Select an audio file to practise", musicFolder(), audioPatterns,
                   openOneFile);
    script.cancelChooser();
    EXPECT_TRUE (processor->getSongPath().isEmpty());
    EXPECT_FALSE (editor->isBannerVisible());

    editor->openLoadSongChooser();
    script.choose (wav ("chosen song.wav"));
    EXPECT_EQ (songName(), "chosen song.wav");
    EXPECT_EQ (editor->getBannerText(), "Loaded: chosen song.wav");
    EXPECT_FALSE (editor->isBannerError());
}

TEST_F (EditorChoosers, AMissingOrUnreadableSongIsReported)
{
    loadSong();
    // A file that does not exist is ignored silently: the song stays and no banner appears.
    editor->handleSelectedAudioFile (dir.file ("never written.wav"));
    EXPECT_EQ (songName(), "first.wav");
    EXPECT_FALSE (editor->isBannerVisible());

    const auto broken = notAudio ("broken.wav");
    juce::String expected;
    {
        // The error text is taken from a separate processor in its own scope, so the editor's
        // banner must repeat exactly what loadSongFile reports.
        TunewrightAudioProcessor scratch;
        ASSERT_FALSE (scratch.loadSongFile (broken, expected, false));
    }
    editor->handleSelectedAudioFile (broken);
    EXPECT_EQ (songName(), "first.wav");
    EXPECT_EQ (editor->getBannerText(), expected);
    EXPECT_TRUE (editor->isBannerError());
}

TEST_F (EditorChoosers, TheRightRecordingRelinksTheSession)
{
    const auto moved = sessionWithMissingSong();
    // The moved original matches the session, so it relinks without a question, clears the waiting
    // message and keeps the user's edit.
    editor->handleSelectedAudioFile (moved);
    EXPECT_TRUE (script.boxes.empty());
    EXPECT_TRUE (processor->getRelinkMessage().isEmpty());
    EXPECT_EQ (editor->getBannerText(), "Relinked: moved away.wav");
    EXPECT_EQ (firstLineText(), "kept through the relink");
}

TEST_F (EditorChoosers, ADifferentRecordingAsksAndKeepMetadataLeavesTheRelinkPending)
{
    sessionWithMissingSong();
    // This is a different recording from the session's, so the editor asks whether to keep the
    // metadata or start a new song.
    const auto other = wav ("other take.wav", 44100.0, 66150);
    editor->handleSelectedAudioFile (other);

    ASSERT_EQ (script.boxes.size(), 1u);
    const auto& box = script.boxes[0];
    EXPECT_EQ (box.title, "Different Audio Recording Detected");
    EXPECT_EQ (box.message, "Source content hash mismatch: selected file differs from the original recording."
                            "\n\nKeep session metadata as-is, or treat this file as a new song (clearing timed lyrics "
                            "& chords)?");
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (test::joined (box.buttons), "Treat as New Song | Keep Metadata");

    // Keeping the metadata does not load the other take: the relink stays pending and the edited
    // lines remain.
    script.press ("Keep Metadata");
    EXPECT_TRUE (processor->getRelinkMessage().isNotEmpty());
    EXPECT_TRUE (processor->getSongPath().isEmpty() || songName() != "other take.wav");
    EXPECT_EQ (firstLineText(), "kept through the relink");
}

TEST_F (EditorChoosers, ADifferentRecordingTakenAsANewSongGoesThroughTheGuard)
{
    sessionWithMissingSong();
    // An edit made after opening is unsaved, so taking the new song must first pass the
    // save-changes guard.
    makeUserEdit ("edited while waiting");
    editor->handleSelectedAudioFile (wav ("other take.wav", 44100.0, 66150));
    script.press ("Treat as New Song");

    // The edit since opening is not saved: the guard asks before the load.
    ASSERT_EQ (script.openBoxCount(), 1);
    EXPECT_EQ (script.openBox().title, "Save Changes Before Replacing Session?");
    script.press ("Discard");
    EXPECT_EQ (songName(), "other take.wav");
    EXPECT_TRUE (processor->getRelinkMessage().isEmpty());
    EXPECT_EQ (editor->getBannerText(), "Loaded as new song: other take.wav");
    // The event log shows the mismatch question came first and the guard second.
    EXPECT_EQ (test::joined (script.events),
               "box: Different Audio Recording Detected | box: Save Changes Before Replacing Session?");
}

TEST_F (EditorChoosers, SingleStemChooserIsNamedAfterItsSlotAndLoadsTheStem)
{
    struct Case { int slot; const char* title; };
    // Slots 0 and 5 have names. Slots 6–15 show their number plus one, such as 6 → STEM 7.
    // Out-of-range 16 and -1 fall back to plain "STEM".
    for (const auto& c : { Case { 0, "Load VOCALS Stem" }, Case { 5, "Load OTHER Stem" }, Case { 6, "Load STEM 7 Stem" },
                           Case { 15, "Load STEM 16 Stem" }, Case { 16, "Load STEM Stem" }, Case { -1, "Load STEM Stem" } })
    {
        editor->openSingleStemChooser (c.slot);
        expectRequest (script.openChooser().request, c.title, musicFolder(), audioPatterns, openOneFile);
        script.cancelChooser();
    }
    EXPECT_FALSE (editor->isBannerVisible());

    loadSong();
    editor->openSingleStemChooser (3);
    // A stem loads only after a song. It switches the timeline to the stems view and records its
    // path in slot 3.
    script.choose (wav ("guitar take.wav"));
    EXPECT_EQ (editor->getBannerText(), "Loaded stem: guitar take (click S to Solo)");
    EXPECT_FALSE (editor->isBannerError());
    EXPECT_TRUE (editor->getTimeline().isShowingStemsView());
    EXPECT_EQ (processor->getStemPaths()[3], dir.file ("guitar take.wav").getFullPathName());

    editor->openSingleStemChooser (4);
    // A failed stem load reports an error and leaves its slot empty.
    script.choose (notAudio ("keys.wav"));
    EXPECT_TRUE (editor->isBannerError());
    EXPECT_TRUE (processor->getStemPaths()[4].isEmpty());
}

TEST_F (EditorChoosers, ImportAllStemsTakesManyFilesOrAFolder)
{
    editor->openImportAllStemsChooser();
    // This is the only chooser that accepts folders and multiple items.
    expectRequest (script.openChooser().request,
                   "Import Stems (select 1 stem, Cmd+A to select all up to 16 stems, or pick a stems folder)",
                   musicFolder(), audioPatterns,
                   Flags::openMode | Flags::canSelectFiles | Flags::canSelectDirectories | Flags::canSelectMultipleItems);
    script.cancelChooser();
    EXPECT_FALSE (editor->isBannerVisible());

    loadSong();
    editor->openImportAllStemsChooser();
    script.choose (juce::Array<juce::File> { wav ("drums.wav"), wav ("bass.wav") });
    EXPECT_EQ (editor->getBannerText(),
               juce::String::fromUTF8 ("Imported 2 stem(s) in Stem Mix \xe2\x80\x94 click S on Guitar, Drums, Keys, or any "
                                       "stem to solo"));
    EXPECT_FALSE (editor->isBannerError());
    EXPECT_TRUE (editor->getTimeline().isShowingStemsView());

    // Calling the import directly with no readable file still gives an error banner.
    editor->importMultipleStemFiles ({ notAudio ("nothing.wav") });
    EXPECT_TRUE (editor->isBannerError());

    // A stems folder stands for the audio files in it.
    const auto folder = dir.file ("stems folder");
    ASSERT_TRUE (folder.createDirectory());
    for (const char* name : { "vocals.wav", "keys.wav", "guitar.wav" })
        test::writeWav (folder.getChildFile (name), 2, 44100.0, 88200);
    editor->openImportAllStemsChooser();
    script.choose (folder);
    EXPECT_EQ (editor->getBannerText(),
               juce::String::fromUTF8 ("Imported 3 stem(s) in Stem Mix \xe2\x80\x94 click S on Guitar, Drums, Keys, or any "
                                       "stem to solo"));
    EXPECT_FALSE (editor->isBannerError());
}

TEST_F (EditorChoosers, LyricsChooserImportsTheChosenFile)
{
    editor->openImportLyricsChooser();
    // The lyrics chooser starts in documents and accepts text, subtitle and document formats.
    expectRequest (script.openChooser().request,
                   "Import lyrics or document (TXT, LRC, SRT, VTT, RTF, Word, PDF, Pages)", documentsFolder(),
                   "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm", openOneFile);
    script.cancelChooser();
    EXPECT_TRUE (processor->getDocument().getState().lines.empty());

    loadSong();
    const auto lyrics = dir.file ("words.lrc");
    // Two LRC lines; the first one's text is checked after the import.
    lyrics.replaceWithText ("[00:01.00]First line\n[00:02.50]Second line\n");
    editor->openImportLyricsChooser();
    script.choose (lyrics);
    EXPECT_EQ (editor->getBannerText(), "Imported lyrics: words.lrc");
    EXPECT_EQ (firstLineText(), "First line");

    editor->openImportLyricsChooser();
    // A missing lyrics file leaves the imported lines untouched.
    script.choose (dir.file ("missing.lrc"));
    EXPECT_EQ (firstLineText(), "First line");
}

TEST_F (EditorChoosers, SaveSessionFromTheMenuSavesWithTheEditorsColours)
{
    loadSong();
    makeUserEdit();
    // Save is reached through the compact menu. Cancelling leaves the unsaved-edits flag set.
    editor->handleCompactMenuResult ((int) TunewrightAudioProcessorEditor::MenuItem::saveSession);
    expectRequest (script.openChooser().request, "Save Practice Session",
                   documentsFolder().getChildFile ("session.twsession"), "*.twsession",
                   Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting);
    script.cancelChooser();
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());

    editor->handleCompactMenuResult ((int) TunewrightAudioProcessorEditor::MenuItem::saveSession);
    const auto target = dir.file ("from menu.twsession");
    // A completed save clears the flag, and the file stores the editor's current palette hue and
    // brightness.
    script.choose (target);
    EXPECT_EQ (editor->getBannerText(), "Saved session: from menu.twsession");
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());

    SessionSnapshotData saved;
    juce::String error;
    ASSERT_TRUE (SessionSerializer::loadFromFile (target, saved, error)) << error;
    EXPECT_FLOAT_EQ (saved.accentHue, editor->getPalette().hue);
    EXPECT_FLOAT_EQ (saved.brightness, editor->getPalette().brightness);
}

TEST_F (EditorChoosers, OpenSessionRefusesADamagedFileBeforeAnyQuestion)
{
    loadSong();
    makeUserEdit();
    const auto damaged = dir.file ("damaged.twsession");
    // A truncated JSON file. The expected error is what recovery loading reports, backup included.
    damaged.replaceWithText ("{ \"schemaVersion\": ");
    SessionSnapshotData scratch;
    bool usedBackup = false;
    juce::String expected;
    ASSERT_FALSE (SessionSerializer::loadFromFileWithRecovery (damaged, scratch, usedBackup, expected));

    // Even with an unsaved edit, the damaged file is refused before the save-changes guard could
    // ask anything.
    editor->handleCompactMenuResult ((int) TunewrightAudioProcessorEditor::MenuItem::openSession);
    expectRequest (script.openChooser().request, "Open Practice Session", documentsFolder(), "*.twsession", openOneFile);
    script.choose (damaged);

    EXPECT_TRUE (script.boxes.empty());
    EXPECT_EQ (editor->getBannerText(), expected);
    EXPECT_TRUE (editor->isBannerError());
    // The refused open leaves the user's unsaved line in place.
    EXPECT_EQ (firstLineText(), "an unsaved line");
}

TEST_F (EditorChoosers, OpenSessionAsksAboutEditsThenLoadsWithTheSessionsColours)
{
    const auto session = dir.file ("saved.twsession");
    {
        loadSong();
        processor->getDocument().setLines ({ test::wordTimedLine ("from the file", 1000, {}) });
        juce::String error;
        // The session stores colours 0.3/0.6 so the later load can be told apart from the editor's
        // defaults.
        ASSERT_TRUE (processor->saveSessionFile (session, 0.3f, 0.6f, error)) << error;
    }
    makeUserEdit();

    editor->openOpenSessionChooser();
    script.choose (session);
    // The unsaved edit makes the guard ask once. Cancel keeps the current lines.
    ASSERT_EQ (script.openBoxCount(), 1);
    script.press ("Cancel");
    EXPECT_EQ (firstLineText(), "an unsaved line");

    editor->openOpenSessionChooser();
    script.choose (session);
    // Discard goes ahead: the file's lines and its saved colours replace the editor's.
    script.press ("Discard");
    EXPECT_EQ (firstLineText(), "from the file");
    EXPECT_EQ (editor->getBannerText(), "Loaded session: saved.twsession");
    EXPECT_FALSE (editor->isBannerError());
    EXPECT_FLOAT_EQ (editor->getPalette().hue, 0.3f);
    EXPECT_FLOAT_EQ (editor->getPalette().brightness, 0.6f);
}

TEST_F (EditorChoosers, OpeningASessionWhoseRecordingIsMissingSaysSo)
{
    const auto session = dir.file ("gone.twsession");
    {
        const auto song = loadSong ("gone.wav");
        juce::String error;
        ASSERT_TRUE (processor->saveSessionFile (session, 0.75f, 0.85f, error)) << error;
        // Deleting the recording leaves the session pointing at audio that is gone.
        ASSERT_TRUE (song.deleteFile());
    }
    editor->openOpenSessionChooser();
    script.choose (session);
    // No question is asked. The banner shows the relink message as an error.
    EXPECT_TRUE (script.boxes.empty());
    EXPECT_TRUE (processor->getRelinkMessage().isNotEmpty());
    EXPECT_EQ (editor->getBannerText(), processor->getRelinkMessage());
    EXPECT_TRUE (editor->isBannerError());
}

} // namespace
} // namespace cvt::tunewright
