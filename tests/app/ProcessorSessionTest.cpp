// The processor's session files: saving and loading bring the whole session
// back (song, stems and mix, transport and loop, lyrics with word timings,
// chords, offset, presentation), older and damaged files, a song that was
// replaced or went missing, and the host state block.
#include "app/ProcessorSessionTestSupport.h"
#include "document/DocumentDescription.h"

#include <cstdlib>

namespace cvt::tunewright
{
namespace
{
using test::chordAt;
using test::wordTimedLine;

// Everything a session holds, except the moment it was written.
juce::String sessionJsonWithoutTimes (SessionSnapshotData snapshot)
{
    // The write time and save timestamp differ on every save. Blanking them lets two snapshots of
    // the same session compare equal as JSON.
    snapshot.modifiedIso8601.clear();
    snapshot.savedAtEpochMs = 0;
    return SessionSerializer::toJson (snapshot);
}

// Fixture for session save and load. buildRichSession fills every part of a snapshot so a round
// trip can be compared as a whole.
class ProcessorSession : public test::SessionFixture
{
protected:
    // A session that uses every part of the snapshot.
    void buildRichSession (TunewrightAudioProcessor& p)
    {
        juce::String error;
        // ASSERT_TRUE here returns only from buildRichSession, not from the calling test.
        ASSERT_TRUE (p.loadSongFile (wav ("song.wav"), error, false)) << error;
        ASSERT_TRUE (p.loadStemFile (0, wav ("Lead Vocals.wav"), error)) << error;
        // The bass stem is written mono with 88200 frames, so the load test can check that the
        // channel count survives (numChannels 1).
        ASSERT_TRUE (p.loadStemFile (2, wav ("bass.wav", 44100.0, 88200, 1), error)) << error;

        auto& engine = p.getEngine();
        engine.setStemGain (0, 0.5f);
        engine.setStemSolo (0, true);
        engine.setStemMuted (2, true);
        engine.setStemOffsetSamples (2, 120);
        engine.setSourceMode (AudioSourceMode::stems);
        engine.setSpeed (0.75);
        // -3 semitones and 25 cents, read back by getTransposeSemitones and getTransposeCents
        // after loading.
        engine.setTranspose (-3, 25.0);
        engine.setFormantPreserved (true);
        engine.setOutputGainLinear (1.5f);
        ASSERT_TRUE (engine.setLoopA (22050));
        ASSERT_TRUE (engine.setLoopB (66150));
        ASSERT_TRUE (engine.setLoopEnabled (true));
        // The playhead at 30000 lies inside the loop from 22050 to 66150, so the loop and playhead
        // are both restored as set.
        engine.seekToSample (30000);

        auto& doc = p.getDocument();
        // The second line uses non-ASCII text so the round trip covers UTF-8 lyrics and word text.
        doc.setLines ({ wordTimedLine ("Hello wonderful world", 1000, { { "Hello", 1000 }, { "wonderful", 6000 }, { "world", 12000 } }),
                        wordTimedLine ("Grüße aus Köln", 50000, { { "Grüße", 50000 }, { "aus", 55000 }, { "Köln", 60000 } }) });
        doc.setGlobalLyricOffsetSamples (-1200);
        doc.setChords ({ chordAt ("Am", 0, 22050), chordAt ("F", 22050, 44100) });
        // An analysis candidate tied to the current song generation and text revision, proposing
        // the first line at 1100. The snapshot JSON comparison includes whatever of it the session
        // carries.
        AlignmentCandidate candidate;
        candidate.songRevision = p.getSongGeneration();
        candidate.textRevision = doc.getRevision();
        candidate.proposedLines = { doc.getState().lines[0] };
        candidate.proposedLines[0].startSample = 1100;
        doc.setAnalysisCandidate (candidate);

        // Hue 0.3 and brightness 0.6 match the values passed to saveSessionFile and expected back
        // from loadSessionFile.
        p.setUiAppearance (0.3f, 0.6f, true);
        p.setPresentationState ("editor", 24.0f, false, 2.5, "10 20 300 400");
    }

    // The session lives in a subfolder, so the save must succeed into a path below the test
    // directory.
    juce::File sessionFile() const { return dir.file ("sessions/practice.twsession"); }
};

TEST_F (ProcessorSession, SaveThenLoadRestoresTheWholeSession)
{
    buildRichSession (*processor);
    ASSERT_TRUE (processor->hasUnsavedUserEditsFlag());

    juce::String error;
    // A successful save clears the unsaved flag, records the file as current and drops the
    // autosave, as the next three checks require.
    ASSERT_TRUE (processor->saveSessionFile (sessionFile(), 0.3f, 0.6f, error)) << error;
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
    EXPECT_EQ (processor->getCurrentSessionFile(), sessionFile());
    EXPECT_FALSE (processor->hasRecoverableAutosave());
    // Snapshot of the saved state, compared below with what a fresh processor rebuilds from the
    // file.
    const auto saved = processor->buildSessionSnapshot();

    auto loaded = makeProcessor();
    float hue = 0.0f, brightness = 0.0f;
    ASSERT_TRUE (loaded->loadSessionFile (sessionFile(), hue, brightness, error)) << error;
    EXPECT_EQ (error, "");
    EXPECT_FLOAT_EQ (hue, 0.3f);
    EXPECT_FLOAT_EQ (brightness, 0.6f);

    // Every value the session holds is back.
    EXPECT_EQ (sessionJsonWithoutTimes (loaded->buildSessionSnapshot()), sessionJsonWithoutTimes (saved));

    // And it is live, not just remembered: the engine plays it.
    const auto& engine = loaded->getEngine();
    EXPECT_EQ (loaded->getCurrentSongName(), "song.wav");
    const auto stems = engine.getStemSet();
    EXPECT_EQ (stems.mode, AudioSourceMode::stems);
    // ASSERT_NE stops the test before the dereference of stems[2].audio a few lines below.
    ASSERT_NE (stems.stems[0].audio, nullptr);
    ASSERT_NE (stems.stems[2].audio, nullptr);
    EXPECT_EQ (stems.stems[2].audio->numChannels, 1);
    // Slot 1 was never loaded and must stay empty after the load.
    EXPECT_EQ (stems.stems[1].audio, nullptr);
    EXPECT_EQ (stems.stems[0].name, "Lead Vocals");
    EXPECT_FLOAT_EQ (stems.stems[0].gain, 0.5f);
    EXPECT_TRUE (stems.stems[0].solo);
    EXPECT_TRUE (stems.stems[2].muted);
    EXPECT_EQ (stems.stems[2].offsetSamples, 120);
    EXPECT_DOUBLE_EQ (engine.getSpeed(), 0.75);
    EXPECT_EQ (engine.getTransposeSemitones(), -3);
    EXPECT_DOUBLE_EQ (engine.getTransposeCents(), 25.0);
    EXPECT_TRUE (engine.isFormantPreserved());
    EXPECT_FLOAT_EQ (engine.getOutputGainLinear(), 1.5f);
    const auto transport = engine.getSnapshot();
    EXPECT_TRUE (transport.loopEnabled);
    EXPECT_EQ (transport.loopStartSample, 22050);
    EXPECT_EQ (transport.loopEndSample, 66150);
    EXPECT_EQ (transport.playheadSample, 30000);
    EXPECT_FALSE (transport.isPlaying);

    // The two documents are compared through their text description, which covers lines, words and
    // chords together.
    EXPECT_EQ (test::describe (loaded->getDocument().getState()), test::describe (processor->getDocument().getState()));
    EXPECT_EQ (loaded->getDocument().getState().lines[0].words.size(), 3u);
    EXPECT_EQ (loaded->getDocument().getState().globalLyricOffsetSamples, -1200);
    EXPECT_FALSE (loaded->getDocument().canUndo()) << "the loaded session is where the history starts";

    const auto& view = loaded->getPresentation();
    // "editor" is not a view this build recognises, so selectedView becomes unknown while the text
    // is kept for writing back.
    EXPECT_EQ (view.selectedView, SelectedView::unknown);
    EXPECT_EQ (view.unknownViewText, "editor") << "a view this build does not know is kept as it was read";
    EXPECT_FLOAT_EQ (view.lyricFontSize, 24.0f);
    EXPECT_FALSE (view.followMode);
    EXPECT_DOUBLE_EQ (view.timelineZoom, 2.5);
    EXPECT_EQ (view.lyricWindowBounds, "10 20 300 400");
    EXPECT_TRUE (view.presentationMode);

    // A loaded session is clean, has its file and baseline, and no autosave.
    EXPECT_FALSE (loaded->hasUnsavedUserEditsFlag());
    // Equal saved and dirty revisions plus a clean baseline mean a rollback right after loading
    // returns to this file.
    EXPECT_EQ (loaded->getSavedRevision(), loaded->getDirtyRevision());
    EXPECT_EQ (loaded->getCurrentSessionFile(), sessionFile());
    EXPECT_TRUE (loaded->getCleanBaseline().has_value());
    EXPECT_FALSE (loaded->hasRecoverableAutosave());
    EXPECT_EQ (loaded->getRelinkMessage(), "");
}

TEST_F (ProcessorSession, SavingAgainKeepsThePreviousVersionAsBackup)
{
    buildRichSession (*processor);
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (sessionFile(), 0.3f, 0.6f, error)) << error;
    // Deleting a line makes the second save differ from the first. The backup should then hold the
    // first save's 2 lines, not the second's 1.
    processor->getDocument().deleteLine (1);
    ASSERT_TRUE (processor->saveToLastSessionFile (0.3f, 0.6f, error)) << error;

    SessionSnapshotData backup;
    ASSERT_TRUE (SessionSerializer::loadFromFile (SessionSerializer::getBackupFileFor (sessionFile()), backup, error));
    EXPECT_EQ (backup.document.lines.size(), 2u);

    auto fresh = makeProcessor();
    // A fresh processor has never saved, so saving to the last session file fails with this
    // message.
    EXPECT_FALSE (fresh->saveToLastSessionFile (0.5f, 0.5f, error));
    EXPECT_EQ (error, "No destination session file set.");
}

TEST_F (ProcessorSession, VersionOneFilesLoad)
{
    const auto song = wav ("old song.wav");
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    // A hand-built schema 1 file holding only the fields this test checks, to show they load
    // without the newer ones.
    root->setProperty ("schemaVersion", 1);
    root->setProperty ("songPath", song.getFullPathName());
    root->setProperty ("speed", 0.5);
    root->setProperty ("loopEnabled", true);
    root->setProperty ("loopStartSample", 11025);
    root->setProperty ("loopEndSample", 44100);
    root->setProperty ("playheadSample", 20000);
    root->setProperty ("accentHue", 0.125);
    root->setProperty ("selectedView", "timeline");
    juce::DynamicObject::Ptr line = new juce::DynamicObject();
    line->setProperty ("id", "line_7");
    line->setProperty ("text", juce::String::fromUTF8 ("Grüße world"));
    line->setProperty ("startSample", 1000);
    juce::DynamicObject::Ptr word = new juce::DynamicObject();
    word->setProperty ("text", "world");
    word->setProperty ("startSample", 3000);
    // Example: "Grüße " is G, r, ü (2 bytes), ß (2 bytes), e and a space, which makes 8 bytes but
    // 6 code points. "world" then ends at byte 13, which is code point 11. The checks below expect
    // 6 and 11.
    word->setProperty ("charStart", 8);  // bytes: "Grüße " is 8 bytes of UTF-8
    word->setProperty ("charEnd", 13);
    line->setProperty ("words", juce::Array<juce::var> { juce::var (word.get()) });
    root->setProperty ("lines", juce::Array<juce::var> { juce::var (line.get()) });
    const auto file = dir.file ("old.twsession");
    ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (juce::var (root.get()))));

    float hue = 0.0f, brightness = 0.0f;
    juce::String error;
    ASSERT_TRUE (processor->loadSessionFile (file, hue, brightness, error)) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (processor->getCurrentSongName(), "old song.wav");
    EXPECT_DOUBLE_EQ (processor->getEngine().getSpeed(), 0.5);
    // A schema 1 file has no transpose field, so the engine stays at 0 semitones.
    EXPECT_EQ (processor->getEngine().getTransposeSemitones(), 0) << "an older session plays untransposed";
    const auto transport = processor->getEngine().getSnapshot();
    EXPECT_TRUE (transport.loopEnabled);
    EXPECT_EQ (transport.loopStartSample, 11025);
    EXPECT_EQ (transport.loopEndSample, 44100);
    EXPECT_EQ (transport.playheadSample, 20000);
    EXPECT_FLOAT_EQ (hue, 0.125f);
    EXPECT_EQ (processor->getPresentation().unknownViewText, "timeline");
    const auto& lines = processor->getDocument().getState().lines;
    ASSERT_EQ (lines.size(), 1u);
    ASSERT_EQ (lines[0].words.size(), 1u);
    EXPECT_EQ (lines[0].words[0].charStart, std::optional<uint64_t> (6));  // code points
    EXPECT_EQ (lines[0].words[0].charEnd, std::optional<uint64_t> (11));

    // New ids never repeat the file's.
    processor->getDocument().insertLine (1, LyricLine {});
    EXPECT_NE (processor->getDocument().getState().lines[1].id, "line_7");
}

TEST_F (ProcessorSession, ADamagedSessionComesBackFromItsBackupOrLeavesEverythingAsItWas)
{
    buildRichSession (*processor);
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (sessionFile(), 0.3f, 0.6f, error)) << error;
    // The second save holds 1 line and pushes the first save, with 2 lines, into
    // practice.twsession.bak.
    processor->getDocument().deleteLine (0);
    ASSERT_TRUE (processor->saveToLastSessionFile (0.3f, 0.6f, error)) << error;

    // Truncated in the middle: the backup (the first save, two lines) is used.
    const auto text = sessionFile().loadFileAsString();
    // Cutting the text in half leaves invalid JSON in the main file, while the backup is still
    // whole.
    ASSERT_TRUE (sessionFile().replaceWithText (text.substring (0, text.length() / 2)));
    // canReadSessionFile counts the readable backup, so it still reports the damaged file as
    // readable.
    EXPECT_TRUE (TunewrightAudioProcessor::canReadSessionFile (sessionFile(), error)) << error;
    auto loaded = makeProcessor();
    float hue = 0.0f, brightness = 0.0f;
    ASSERT_TRUE (loaded->loadSessionFile (sessionFile(), hue, brightness, error));
    EXPECT_EQ (error, "Recovered session from previous valid backup (practice.twsession.bak).");
    EXPECT_EQ (loaded->getDocument().getState().lines.size(), 2u);
    EXPECT_EQ (loaded->getCurrentSongName(), "song.wav");

    // Garbage without a backup: the load fails and the loaded session stays.
    const auto garbage = dir.file ("garbage.twsession");
    ASSERT_TRUE (garbage.replaceWithText ("{\"identity\": [1, 2"));
    // Snapshot taken before the failed load, to show that nothing in the processor changes.
    const auto before = sessionJsonWithoutTimes (loaded->buildSessionSnapshot());
    juce::String preReadError;
    EXPECT_FALSE (TunewrightAudioProcessor::canReadSessionFile (garbage, preReadError));
    EXPECT_FALSE (loaded->loadSessionFile (garbage, hue, brightness, error));
    EXPECT_TRUE (error.startsWith ("Invalid session JSON: ")) << error;
    // The pre-read check produces the same error text that the full load reports.
    EXPECT_EQ (preReadError, error) << "the pre-read says what the load would";
    preReadError.clear();
    // A missing file is also rejected by the pre-read, with a non-empty message.
    EXPECT_FALSE (TunewrightAudioProcessor::canReadSessionFile (dir.file ("missing.twsession"), preReadError));
    EXPECT_TRUE (preReadError.isNotEmpty());
    EXPECT_EQ (sessionJsonWithoutTimes (loaded->buildSessionSnapshot()), before);
    EXPECT_EQ (loaded->getCurrentSessionFile(), sessionFile());
}

// The session's song is not the recording it names any more.
struct SongChangeCase
{
    const char* name;
    std::function<void (const juce::File& song)> change;
    const char* message;
};

// Runs the song-change test once per SongChangeCase row.
class SessionSongChange : public ProcessorSession, public ::testing::WithParamInterface<SongChangeCase>
{
};

TEST_P (SessionSongChange, LoadsLyricsAndChordsAndWaitsForTheRecording)
{
    buildRichSession (*processor);
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (sessionFile(), 0.3f, 0.6f, error)) << error;
    const auto song = dir.file ("song.wav");
    // A copy of the recording at another path stands for the original after the file at the saved
    // path changes or disappears.
    const auto original = dir.file ("safe copy/song.wav");
    ASSERT_TRUE (original.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.copyFileTo (original));
    // The content hash of the saved song is what a relink must match.
    const auto expectedHash = processor->getEngine().getSong()->contentHash;

    GetParam().change (song);

    auto loaded = makeProcessor();
    float hue = 0.0f, brightness = 0.0f;
    ASSERT_TRUE (loaded->loadSessionFile (sessionFile(), hue, brightness, error)) << error;
    EXPECT_EQ (error, GetParam().message);
    EXPECT_EQ (loaded->getRelinkMessage(), GetParam().message);
    // The saved song no longer matches, so no song is loaded. Lyrics, chords and stems still come
    // back.
    EXPECT_EQ (loaded->getEngine().getSong(), nullptr);
    EXPECT_EQ (loaded->getDocument().getState().lines.size(), 2u);
    EXPECT_EQ (loaded->getDocument().getState().chords.size(), 2u);
    EXPECT_NE (loaded->getEngine().getStemSet().stems[0].audio, nullptr) << "the stems are still there";

    // The pending relink keeps the saved hash, file name, loop start and playhead. A later relink
    // to matching audio can then restore the transport.
    const auto& pending = loaded->getPendingRelink();
    EXPECT_TRUE (pending.active);
    EXPECT_EQ (pending.contentHash, expectedHash);
    EXPECT_EQ (pending.originalFileName, "song.wav");
    EXPECT_EQ (pending.loopStartSample, 22050);
    EXPECT_EQ (pending.playheadSample, 30000);

    // While it waits, a snapshot keeps what the session knew about the song.
    const auto waiting = loaded->buildSessionSnapshot();
    EXPECT_EQ (waiting.contentHash, expectedHash);
    EXPECT_EQ (waiting.loopEndSample, 66150);
    EXPECT_TRUE (waiting.loopEnabled);
    EXPECT_EQ (waiting.playheadSample, 30000);

    // The original recording, wherever it is now, brings the transport back.
    if (song.existsAsFile())
    {
        EXPECT_EQ (loaded->relinkSongFileChecked (song, error), TunewrightAudioProcessor::notExpectedRecording);
    }
    // The copy has the saved hash, so relinking succeeds. It clears the message, restores loop and
    // playhead, and records the new path as the song path.
    ASSERT_EQ (loaded->relinkSongFileChecked (original, error), TunewrightAudioProcessor::relinked) << error;
    EXPECT_EQ (loaded->getRelinkMessage(), "");
    const auto transport = loaded->getEngine().getSnapshot();
    EXPECT_EQ (transport.loopStartSample, 22050);
    EXPECT_EQ (transport.loopEndSample, 66150);
    EXPECT_TRUE (transport.loopEnabled);
    EXPECT_EQ (transport.playheadSample, 30000);
    EXPECT_EQ (loaded->buildSessionSnapshot().songPath, original.getFullPathName());
}

// ReplacedByDifferentAudio overwrites the song with a different waveform of the same format;
// Missing deletes it. Each expects its own relink message.
INSTANTIATE_TEST_SUITE_P (
    Cases, SessionSongChange,
    ::testing::Values (
        SongChangeCase { "ReplacedByDifferentAudio",
                         [] (const juce::File& song)
                         { test::writeWav (song, 2, 44100.0, 88200, 16, [] (int, int64_t frame) { return (frame % 50) / 100.0f; }); },
                         "Source media changed at saved path (song.wav). Relink the original recording or load as a new song." },
        SongChangeCase { "Missing", [] (const juce::File& song) { song.deleteFile(); },
                         "Missing audio file (song.wav). Lyrics & chords restored; load audio to relink." }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Each value outside its accepted range, or left empty, is replaced by a default: font 4 becomes
// 18, zoom 0 becomes 1, an empty view becomes player, an empty preprocessing value becomes
// "16kHz-mono", and an empty status becomes none.
TEST_F (ProcessorSession, PresentationValuesOutsideTheirRangeTakeTheDefaults)
{
    SessionSnapshotData snapshot;
    snapshot.lyricFontSize = 4.0f;
    snapshot.timelineZoom = 0.0;
    snapshot.selectedView = "";
    snapshot.preprocessing = "";
    snapshot.status = "";
    juce::String message = "stale";
    // The snapshot names no song, so no relink message is produced and the "stale" text is
    // overwritten with an empty string.
    processor->applySessionSnapshot (snapshot, &message);
    EXPECT_EQ (message, "");
    EXPECT_FLOAT_EQ (processor->getPresentation().lyricFontSize, 18.0f);
    EXPECT_DOUBLE_EQ (processor->getPresentation().timelineZoom, 1.0);
    EXPECT_EQ (processor->getPresentation().selectedView, SelectedView::player);
    EXPECT_EQ (processor->getLyricAnalysisRecord().preprocessing, "16kHz-mono");
    EXPECT_EQ (toText (processor->getLyricAnalysisRecord().status), "none");
}

TEST_F (ProcessorSession, PresentationChangesCountAsEditsOnlyWithSomethingToSave)
{
    // These values equal the current presentation, so the call leaves the dirty revision at 0.
    processor->setPresentationState ("player", 18.0f, true, 1.0, "");  // unchanged: nothing happens
    EXPECT_EQ (processor->getDirtyRevision(), 0u);

    // A change of appearance advances the dirty revision to 1. With no song or lyrics there is
    // nothing to save, so the unsaved-edits flag stays off.
    processor->setUiAppearance (0.1f, 0.5f, false);
    EXPECT_EQ (processor->getDirtyRevision(), 1u);
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());

    processor->discardAutosave();
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false));
    // With a song loaded, switching the view text counts as an unsaved edit.
    processor->setPresentationState ("editor", 18.0f, true, 1.0, "");
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());
}

//==============================================================================
// The host state block.

juce::MemoryBlock stateBlock (const juce::ValueTree& tree)
{
    // Packs the tree as XML in the same binary form that getStateInformation produces, so the
    // tests can feed hand-built state to setStateInformation.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

TEST_F (ProcessorSession, HostStateCarriesTheSessionAndItsCleanBaseline)
{
    buildRichSession (*processor);
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (sessionFile(), 0.3f, 0.6f, error)) << error;
    // The state then differs from its clean baseline: the session has 1 line and the baseline 2.
    processor->getDocument().deleteLine (0);  // an unsaved edit on top of the saved session

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TunewrightState");
    // The host block is XML: schema 2, the current session as JSON, and the clean baseline as
    // separate JSON.
    EXPECT_EQ (xml->getIntAttribute ("schemaVersion"), 2);
    EXPECT_TRUE (xml->hasAttribute ("sessionJson"));
    EXPECT_TRUE (xml->hasAttribute ("cleanBaselineJson"));

    auto restored = makeProcessor();
    restored->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored->getCurrentSongName(), "song.wav");
    EXPECT_EQ (restored->getDocument().getState().lines.size(), 1u);
    // Restoring the host state brings back the unsaved edit, the session file and the 2-line
    // baseline, so a rollback is still possible later.
    EXPECT_TRUE (restored->hasUnsavedUserEditsFlag());
    EXPECT_EQ (restored->getCurrentSessionFile(), sessionFile());
    ASSERT_TRUE (restored->getCleanBaseline().has_value());
    EXPECT_EQ (restored->getCleanBaseline()->document.lines.size(), 2u);

    // A state without a session file rolls back to its baseline.
    auto baselineOnly = makeProcessor();
    // The session path is blanked in both the session and its baseline. The rollback then has no
    // file to reload and must restore from the baseline carried in the state block.
    juce::ValueTree tree ("TunewrightState");
    auto baseline = *restored->getCleanBaseline();
    baseline.lastSavedSessionPath.clear();
    auto session = restored->buildSessionSnapshot();
    session.lastSavedSessionPath.clear();
    tree.setProperty ("sessionJson", SessionSerializer::toJson (session), nullptr);
    tree.setProperty ("cleanBaselineJson", SessionSerializer::toJson (baseline), nullptr);
    const auto withBaseline = stateBlock (tree);
    baselineOnly->setStateInformation (withBaseline.getData(), (int) withBaseline.getSize());
    EXPECT_EQ (baselineOnly->discardUserEditsForCleanRollback (error),
               TunewrightAudioProcessor::CleanRollbackOutcome::restoredSession);
    EXPECT_EQ (baselineOnly->getDocument().getState().lines.size(), 2u);
    EXPECT_FALSE (baselineOnly->hasUnsavedUserEditsFlag());
}

TEST_F (ProcessorSession, OlderHostStateRestoresSpeedGainSongAndLoopAtAnyRate)
{
    juce::ValueTree tree ("TunewrightState");
    // The older host format uses flat properties instead of session JSON, with the song at 48000
    // Hz, so the loop values are checked at a rate other than 44100.
    tree.setProperty ("songPath", wav ("flat.wav", 48000.0, 96000).getFullPathName(), nullptr);
    tree.setProperty ("speed", 0.6, nullptr);
    tree.setProperty ("gain", 0.8, nullptr);
    tree.setProperty ("loopStart", 12000, nullptr);
    tree.setProperty ("loopEnd", 60000, nullptr);
    tree.setProperty ("loopEnabled", true, nullptr);
    const auto block = stateBlock (tree);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (processor->getCurrentSongName(), "flat.wav");
    EXPECT_EQ (processor->getRelinkMessage(), "");
    EXPECT_DOUBLE_EQ (processor->getEngine().getSpeed(), 0.6);
    EXPECT_FLOAT_EQ (processor->getEngine().getOutputGainLinear(), 0.8f);
    const auto transport = processor->getEngine().getSnapshot();
    EXPECT_EQ (transport.loopStartSample, 12000);
    EXPECT_EQ (transport.loopEndSample, 60000);
    EXPECT_TRUE (transport.loopEnabled);
    // The document takes its sample rate from the loaded song, 48000 here.
    EXPECT_EQ (processor->getDocument().getState().sourceSampleRate, 48000.0);
    // The older format carries no clean baseline, so none is created.
    EXPECT_FALSE (processor->getCleanBaseline().has_value());
}

TEST_F (ProcessorSession, HostStateThatCannotBeReadLeavesTheSessionAlone)
{
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("keep.wav"), error, false));
    processor->getDocument().setLines ({ wordTimedLine ("keep me", 0, {}) });

    SessionSnapshotData newer;
    newer.songPath = dir.file ("other.wav").getFullPathName();
    // Bumping the schema number to 9 makes the session one this build cannot read, next to plain
    // text that is not JSON at all.
    auto json = SessionSerializer::toJson (newer).replace ("\"schemaVersion\": 2", "\"schemaVersion\": 9");
    for (const auto& sessionJson : { json, juce::String ("not json at all") })
    {
        juce::ValueTree tree ("TunewrightState");
        tree.setProperty ("schemaVersion", 2, nullptr);
        tree.setProperty ("sessionJson", sessionJson, nullptr);
        const auto block = stateBlock (tree);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // After either unreadable block the song and the single lyric line loaded before are still
        // in place.
        EXPECT_EQ (processor->getCurrentSongName(), "keep.wav");
        EXPECT_EQ (processor->getDocument().getState().lines.size(), 1u);
    }
}

} // namespace
} // namespace cvt::tunewright

namespace cvt::tunewright
{
namespace
{
// The words session files hold for lyric analysis, both ways; an empty word is
// none and a word this build does not know counts as finished work.
TEST (LyricAnalysisStatusWords, ReadAndWrittenAtTheFileBoundary)
{
    // Each word maps to its status and back. Only the empty word and an unknown word are one-way,
    // as the two checks after the loop show.
    struct Case
    {
        const char* word;
        LyricAnalysisStatus status;
    };
    for (const auto& c : { Case { "none", LyricAnalysisStatus::none }, Case { "partial", LyricAnalysisStatus::partial },
                           Case { "complete", LyricAnalysisStatus::complete },
                           Case { "failed", LyricAnalysisStatus::failed },
                           Case { "source-changed", LyricAnalysisStatus::sourceChanged } })
    {
        EXPECT_EQ (lyricAnalysisStatusFromText (c.word), c.status) << c.word;
        EXPECT_EQ (toText (c.status), c.word);
    }
    EXPECT_EQ (lyricAnalysisStatusFromText (""), LyricAnalysisStatus::none);
    // "reviewed" is not one of the five words, so it is read as complete work.
    EXPECT_EQ (lyricAnalysisStatusFromText ("reviewed"), LyricAnalysisStatus::complete);
}
} // namespace
} // namespace cvt::tunewright
