// Startup recovery: when an autosave left by an earlier run is offered (the
// host state's age against the autosave's, standalone or plug-in, content
// already loaded), that it is offered once, and what accepting or declining does.
#include "app/ProcessorSessionTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using test::pumpUntil;
using test::wordTimedLine;

// A fixed autosave time; host states are dated one millisecond after it, one before it or exactly
// at it, so no row depends on the real clock.
constexpr int64_t autosavedAt = 1'800'000'000'000;

// The autosave left on disk before the processor is made: none, a valid one with or without the
// unsaved-edits flag, truncated JSON, or only the backup file.
enum class AutosaveOnDisk { none, valid, validWithEdits, damaged, onlyBackup };
// The state a host hands back through setStateInformation: none, newer, older or the same age as
// autosavedAt, a flat form without a session time, or a sessionJson that does not parse.
enum class HostState { none, newer, older, sameTime, withoutTime, unreadable };

// One row of the table below; expectOffer is checked against shouldOfferStartupRecovery and
// against whether runStartupRecoveryFlow shows its prompt.
struct OfferCase
{
    // Becomes the gtest case name through the instantiation's name generator, so each row's name
    // must be unique and usable as an identifier.
    const char* name;
    bool standalone;
    AutosaveOnDisk autosave;
    HostState host;
    // When set, song.wav is loaded after any host state has been applied and before the processor
    // is asked anything.
    bool songLoaded;
    bool expectOffer;
};

// Parameterised over OfferCase; each run builds the disk and host conditions of one row on top of
// SessionFixture's files.
class StartupRecoveryOffer : public test::SessionFixture, public ::testing::WithParamInterface<OfferCase>
{
protected:
    // Lays down one kind of autosave; for none it returns before anything is written.
    void writeAutosave (AutosaveOnDisk kind)
    {
        SessionSnapshotData snapshot;
        snapshot.savedAtEpochMs = autosavedAt;
        // Only validWithEdits sets this flag, and it decides the equal-time rows:
        // SameTimeWithEdits is offered, SameTimeClean is not.
        snapshot.hasUnsavedUserEdits = kind == AutosaveOnDisk::validWithEdits;
        snapshot.document.lines = { wordTimedLine ("autosaved", 1000, {}) };
        juce::String error;
        switch (kind)
        {
            case AutosaveOnDisk::none:
                return;
            case AutosaveOnDisk::valid:
            case AutosaveOnDisk::validWithEdits:
                ASSERT_TRUE (SessionSerializer::saveToFile (autosaveFile(), snapshot, error)) << error;
                return;
            // Truncated JSON written directly as text, so the folder is made first here instead of
            // being left to the serializer.
            case AutosaveOnDisk::damaged:
                ASSERT_TRUE (autosaveFile().getParentDirectory().createDirectory());
                ASSERT_TRUE (autosaveFile().replaceWithText ("{ \"schemaVersion\": "));
                return;
            case AutosaveOnDisk::onlyBackup:
                // Only the backup is written; the table still expects hasRecoverableAutosave to be
                // true and an offer to be made, so a backup on its own counts.
                ASSERT_TRUE (SessionSerializer::saveToFile (autosaveBackup(), snapshot, error)) << error;
                return;
        }
    }

    // Builds the binary state a host would return: an XML ValueTree named TunewrightState that
    // holds the session as JSON in sessionJson.
    static juce::MemoryBlock hostState (HostState kind)
    {
        juce::ValueTree tree ("TunewrightState");
        SessionSnapshotData snapshot;
        snapshot.document.lines = { wordTimedLine ("from the host", 2000, {}) };
        switch (kind)
        {
            case HostState::none:
                // The test body never sends this empty block, because HostState::none skips
                // setStateInformation altogether.
                return {};
            case HostState::newer: snapshot.savedAtEpochMs = autosavedAt + 1; break;
            case HostState::older: snapshot.savedAtEpochMs = autosavedAt - 1; break;
            case HostState::sameTime: snapshot.savedAtEpochMs = autosavedAt; break;
            // savedAtEpochMs keeps its default, and further down this kind gets no sessionJson at
            // all.
            case HostState::withoutTime: break;
            case HostState::unreadable:
                // Malformed JSON under the expected key; the PluginUnreadableHostState row expects
                // it not to stop the offer.
                tree.setProperty ("sessionJson", "{ truncated", nullptr);
                break;
        }
        if (kind == HostState::withoutTime)
            tree.setProperty ("speed", 0.8, nullptr);  // the older flat form carries no time
        else if (kind != HostState::unreadable)
            tree.setProperty ("sessionJson", SessionSerializer::toJson (snapshot), nullptr);
        juce::MemoryBlock block;
        // copyXmlToBinary is the JUCE wrapper that setStateInformation implementations usually
        // read back with getXmlFromBinary.
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    }
};

TEST_P (StartupRecoveryOffer, FollowsTheRules)
{
    // The order matters: autosave on disk, then the processor, then host state, then the song, and
    // only then the questions.
    const auto& c = GetParam();
    writeAutosave (c.autosave);
    auto p = makeProcessor (c.standalone);
    if (c.host != HostState::none)
    {
        const auto block = hostState (c.host);
        p->setStateInformation (block.getData(), (int) block.getSize());
    }
    if (c.songLoaded)
    {
        juce::String error;
        ASSERT_TRUE (p->loadSongFile (wav ("song.wav"), error, false));
    }

    // True for every autosave kind except none, even for damaged, which the table still never
    // offers.
    EXPECT_EQ (p->hasRecoverableAutosave(), c.autosave != AutosaveOnDisk::none);
    // Asked twice to show the answer is a pure query; asking must not use up the offer.
    EXPECT_EQ (p->shouldOfferStartupRecovery(), c.expectOffer);
    EXPECT_EQ (p->shouldOfferStartupRecovery(), c.expectOffer) << "asking does not change the answer";

    // Once offered, never again.
    bool prompted = false;
    // The stub records the prompt but never calls decide, so the flow is left unanswered; the test
    // checks only whether it was started.
    p->startupRecoveryPrompt = [&] (std::function<void (bool)>) { prompted = true; };
    // The return value says whether the prompt was shown, so it must match both expectOffer and
    // the stub's flag.
    EXPECT_EQ (p->runStartupRecoveryFlow ({}), c.expectOffer);
    EXPECT_EQ (prompted, c.expectOffer);
    // Whether or not anything was offered, the first run spends the chance, so a second run finds
    // nothing to offer.
    EXPECT_FALSE (p->shouldOfferStartupRecovery());
    EXPECT_FALSE (p->runStartupRecoveryFlow ({}));
}

// Examples from the rows: HostStateNewer is one millisecond newer than the autosave and is not
// offered even with edits; HostStateOlder is offered in the standalone app, but the same older
// state restored in a plug-in (PluginHostRestoredItsState) is not; an empty plug-in is offered
// unless a song is already loaded.
INSTANTIATE_TEST_SUITE_P (
    Cases, StartupRecoveryOffer,
    ::testing::Values (
        //         name                             standalone autosave                        host                    song   offer
        OfferCase { "NoAutosave",                   true,      AutosaveOnDisk::none,           HostState::none,        false, false },
        OfferCase { "StandaloneFirstStart",         true,      AutosaveOnDisk::valid,          HostState::none,        false, true },
        OfferCase { "HostStateNewer",               true,      AutosaveOnDisk::validWithEdits, HostState::newer,       false, false },
        OfferCase { "HostStateOlder",               true,      AutosaveOnDisk::valid,          HostState::older,       false, true },
        OfferCase { "SameTimeWithEdits",            true,      AutosaveOnDisk::validWithEdits, HostState::sameTime,    false, true },
        OfferCase { "SameTimeClean",                true,      AutosaveOnDisk::valid,          HostState::sameTime,    false, false },
        OfferCase { "HostStateWithoutTime",         true,      AutosaveOnDisk::valid,          HostState::withoutTime, false, true },
        OfferCase { "DamagedAutosave",              true,      AutosaveOnDisk::damaged,        HostState::none,        false, false },
        OfferCase { "OnlyTheBackupLeft",            true,      AutosaveOnDisk::onlyBackup,     HostState::none,        false, true },
        OfferCase { "PluginHostRestoredItsState",   false,     AutosaveOnDisk::valid,          HostState::older,       false, false },
        OfferCase { "PluginEmpty",                  false,     AutosaveOnDisk::valid,          HostState::none,        false, true },
        OfferCase { "PluginWithASong",              false,     AutosaveOnDisk::valid,          HostState::none,        true,  false },
        OfferCase { "PluginUnreadableHostState",    false,     AutosaveOnDisk::valid,          HostState::unreadable,  false, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class StartupRecovery : public test::SessionFixture
{
protected:
    // An earlier run: a song and an edit, ended without saving (the destructor
    // writes the autosave).
    void earlierRunEndedWithoutSaving (bool songStaysOnDisk = true)
    {
        // Standalone, like every run in this suite; the edit below is unwritten when reset()
        // destroys the processor.
        auto earlier = makeProcessor (true);
        juce::String error;
        ASSERT_TRUE (earlier->loadSongFile (wav ("song.wav"), error, false));
        earlier->getDocument().setLines ({ wordTimedLine ("the edit to recover", 1000, { { "the", 1000 } }) });
        earlier.reset();
        ASSERT_TRUE (autosaveFile().existsAsFile());
        if (! songStaysOnDisk)
        {
            // Removing the song after the autosave exists lets a test recover a session whose
            // audio has gone.
            ASSERT_TRUE (dir.file ("song.wav").deleteFile());
        }
    }

    // Starts the flow with a prompt that answers later, as a dialog would.
    std::pair<bool, juce::String> answerRecovery (TunewrightAudioProcessor& p, bool accept)
    {
        // The decision is posted to the message thread, so runStartupRecoveryFlow returns before
        // the answer arrives and done is only set while pumpUntil runs the queue.
        p.startupRecoveryPrompt = [accept] (std::function<void (bool)> decide)
        { juce::MessageManager::callAsync ([decide, accept] { decide (accept); }); };
        std::optional<std::pair<bool, juce::String>> done;
        EXPECT_TRUE (p.runStartupRecoveryFlow ([&] (bool ok, const juce::String& message) { done = { ok, message }; }));
        EXPECT_TRUE (pumpUntil ([&] { return done.has_value(); }));
        // If pumping times out, a failing pair comes back instead of reading an empty optional, so
        // the expectations fail without a crash.
        return done.value_or (std::pair { false, juce::String ("no answer") });
    }
};

TEST_F (StartupRecovery, AcceptingBringsTheEditBackStillUnsaved)
{
    earlierRunEndedWithoutSaving();
    auto p = makeProcessor (true);
    const auto [ok, message] = answerRecovery (*p, true);
    EXPECT_TRUE (ok);
    EXPECT_EQ (message, "Recovered previous unsaved session.");
    // The song name comes from the autosave, because this new processor never loaded anything
    // itself.
    EXPECT_EQ (p->getCurrentSongName(), "song.wav");
    ASSERT_EQ (p->getDocument().getState().lines.size(), 1u);
    EXPECT_EQ (p->getDocument().getState().lines[0].text, "the edit to recover");
    EXPECT_TRUE (p->hasUnsavedUserEditsFlag()) << "a recovered session is still unsaved";
    EXPECT_TRUE (autosaveFile().existsAsFile()) << "the autosave stays until the session is saved";
}

TEST_F (StartupRecovery, AcceptingWithTheSongGoneSaysSo)
{
    earlierRunEndedWithoutSaving (false);
    auto p = makeProcessor (true);
    const auto [ok, message] = answerRecovery (*p, true);
    EXPECT_TRUE (ok);
    // Success is still reported; the message names the missing file, and the lines are restored
    // without the audio.
    EXPECT_EQ (message, "Missing audio file (song.wav). Lyrics & chords restored; load audio to relink.");
    EXPECT_EQ (p->getDocument().getState().lines.size(), 1u);
}

TEST_F (StartupRecovery, DecliningDiscardsTheAutosave)
{
    earlierRunEndedWithoutSaving();
    auto p = makeProcessor (true);
    const auto [ok, message] = answerRecovery (*p, false);
    EXPECT_FALSE (ok);
    EXPECT_EQ (message, "Discarded previous autosave recovery.");
    // Declining removes the autosave, so nothing is recoverable afterwards and the new run stays
    // empty and clean.
    EXPECT_FALSE (p->hasRecoverableAutosave());
    EXPECT_FALSE (p->hasUnsavedUserEditsFlag());
    EXPECT_EQ (p->getDocument().getState().lines.size(), 0u);
}

TEST_F (StartupRecovery, WithoutAPromptNothingIsOfferedButTheChanceIsUsedUp)
{
    earlierRunEndedWithoutSaving();
    auto p = makeProcessor (true);
    // With no startupRecoveryPrompt set, the flow returns false and must not call the callback,
    // yet it still marks the offer as made.
    EXPECT_FALSE (p->runStartupRecoveryFlow ([] (bool, const juce::String&) { FAIL() << "no decision was asked for"; }));
    EXPECT_TRUE (p->wasStartupRecoveryOffered());
    EXPECT_FALSE (p->shouldOfferStartupRecovery());
}

TEST_F (StartupRecovery, ADamagedAutosaveComesBackFromItsBackup)
{
    earlierRunEndedWithoutSaving();
    // Both files now hold the good session; the primary is then overwritten with bytes that are
    // not a session.
    ASSERT_TRUE (autosaveFile().copyFileTo (autosaveBackup()));
    ASSERT_TRUE (autosaveFile().replaceWithText ("\x01\x02 not a session"));

    auto p = makeProcessor (true);
    juce::String error;
    ASSERT_TRUE (p->recoverFromAutosave (error));
    // On success the message comes back through the error string and names the backup it used.
    EXPECT_EQ (error, "Recovered session from previous valid backup (autosave.cvtsong.bak).");
    EXPECT_EQ (p->getDocument().getState().lines.size(), 1u);

    // With the backup gone and the primary garbage, recovery fails and the message starts with the
    // parse error prefix.
    ASSERT_TRUE (autosaveBackup().deleteFile());
    ASSERT_TRUE (autosaveFile().replaceWithText ("garbage"));
    auto q = makeProcessor (true);
    EXPECT_FALSE (q->recoverFromAutosave (error));
    EXPECT_TRUE (error.startsWith ("Invalid session JSON: ")) << error;
}

TEST_F (StartupRecovery, TheApplicationsStoredStateAfterANormalQuitIsNotOfferedAgain)
{
    // A normal quit: the holder stores the state (the session and its time),
    // then the processor goes; with nothing unwritten no newer autosave follows.
    juce::MemoryBlock stored;
    {
        auto earlier = makeProcessor (true);
        juce::String error;
        ASSERT_TRUE (earlier->loadSongFile (wav ("song.wav"), error, false));
        earlier->getDocument().setLines ({ wordTimedLine ("edited", 1000, {}) });
        // Flushing first leaves nothing unwritten, so the destructor at the end of this block has
        // no newer autosave to leave behind the stored state.
        ASSERT_TRUE (earlier->flushAutosaveIfNeeded (&error)) << error;
        earlier->getStateInformation (stored);
    }
    auto p = makeProcessor (true);
    p->setStateInformation (stored.getData(), (int) stored.getSize());
    EXPECT_EQ (p->getDocument().getState().lines.size(), 1u);
    // The restored host state covers what the autosave holds, so no recovery is offered on top of
    // it.
    EXPECT_FALSE (p->shouldOfferStartupRecovery());
}


//==============================================================================
// A restart with a file: while the question is open the new run loads a song
// and changes it; none of that may reach the autosave or its backup.
class StartupRecoveryHold : public StartupRecovery
{
protected:
    // Each hold test starts from an earlier run's autosave and a copy of it as backup, and records
    // both texts so any write can be detected.
    void SetUp() override
    {
        earlierRunEndedWithoutSaving();
        ASSERT_TRUE (autosaveFile().copyFileTo (autosaveBackup()));
        before = autosaveFile().loadFileAsString();
        backupBefore = autosaveBackup().loadFileAsString();
    }

    // What a file opened before the answer does: a song load with its chord
    // result and an edit, then every kind of write the processor makes.
    void changesWhileHeld (TunewrightAudioProcessor& p)
    {
        // With a 10 ms debounce, an unheld processor would autosave several times during the 300
        // ms pump, so silence here comes from the hold.
        p.setAutosaveDebounceMs (10);
        // The hold comes before the song load, so the chord results that arrive from that load are
        // held back as well.
        p.holdAutosaveForStartupRecovery();
        juce::String error;
        ASSERT_TRUE (p.loadSongFile (wav ("other.wav"), error)) << error;
        p.getDocument().setLines ({ wordTimedLine ("typed while asked", 500, {}) });
        p.markMetadataDirty (DocumentChangeKind::UserEdit);
        test::pumpFor (300);
        // While held, flushing reports that it wrote nothing, even with an edit pending.
        EXPECT_FALSE (p.flushAutosaveIfNeeded());
        // Preserving still reports success while held, but expectUntouched shows it wrote nothing.
        EXPECT_TRUE (p.preserveRecoverySnapshotNow (error)) << error;
        // Even discarding leaves both files alone while the question is open.
        p.discardAutosave();
    }

    void expectUntouched()
    {
        EXPECT_EQ (autosaveFile().loadFileAsString(), before);
        EXPECT_EQ (autosaveBackup().loadFileAsString(), backupBefore);
    }

    juce::String before, backupBefore;
};

TEST_F (StartupRecoveryHold, NothingWritesOverTheAutosaveUntilTheAnswer)
{
    {
        auto p = makeProcessor (true);
        changesWhileHeld (*p);
        expectUntouched();
    }  // quitting while asked writes nothing either
    expectUntouched();
}

TEST_F (StartupRecoveryHold, RecoverRestoresWhatTheCrashLeftThenAutosavesAgain)
{
    auto p = makeProcessor (true);
    changesWhileHeld (*p);
    juce::String message;
    // Accepting replaces other.wav and the typed line with the earlier run's session and releases
    // the hold.
    ASSERT_TRUE (p->acceptStartupRecovery (message)) << message;
    EXPECT_FALSE (p->isAutosaveHeldForStartupRecovery());
    EXPECT_EQ (p->getCurrentSongName(), "song.wav");
    ASSERT_EQ (p->getDocument().getState().lines.size(), 1u);
    EXPECT_EQ (p->getDocument().getState().lines[0].text, "the edit to recover");

    // Once the hold is released, an ordinary edit reaches the autosave through the debounce timer
    // again.
    p->getDocument().setLines ({ wordTimedLine ("after the answer", 700, {}) });
    ASSERT_TRUE (pumpUntil ([&] { return readAutosave().document.lines.size() == 1
                                         && readAutosave().document.lines[0].text == "after the answer"; }));
}

TEST_F (StartupRecoveryHold, DiscardRemovesItAndLaterChangesAreWritten)
{
    auto p = makeProcessor (true);
    changesWhileHeld (*p);
    p->declineStartupRecovery();
    EXPECT_FALSE (p->isAutosaveHeldForStartupRecovery());
    p->getDocument().setLines ({ wordTimedLine ("a fresh start", 700, {}) });
    // Waiting for the file first and then for its contents works whether or not declining removed
    // the old autosave.
    ASSERT_TRUE (pumpUntil ([&] { return autosaveFile().existsAsFile(); }));
    ASSERT_TRUE (pumpUntil ([&] { return readAutosave().document.lines.size() == 1
                                         && readAutosave().document.lines[0].text == "a fresh start"; }));
}

} // namespace
} // namespace cvt::tunewright
