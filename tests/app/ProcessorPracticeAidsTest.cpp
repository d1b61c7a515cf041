// The practice aids as the processor keeps them: named loops added from A-B,
// renamed, recalled and deleted as user edits; forgotten with the song; and,
// with the loop trainer and the count-in, saved and opened with the session,
// where a session from before them opens with none.
#include "ProcessorSessionTestSupport.h"

namespace cvt::tunewright
{
namespace
{
class ProcessorPracticeAids : public test::SessionFixture
{
protected:
    void loadSong (const juce::String& name = "song.wav")
    {
        juce::String error;
        ASSERT_TRUE (processor->loadSongFile (wav (name, 44100.0, 4 * 44100), error, false)) << error;
    }

    void setLoop (int64_t a, int64_t b)
    {
        auto& engine = processor->getEngine();
        ASSERT_TRUE (engine.setLoopA (a));
        ASSERT_TRUE (engine.setLoopB (b));
        ASSERT_TRUE (engine.setLoopEnabled (true));
    }

    juce::String names() const
    {
        juce::StringArray list;
        for (const auto& loop : processor->getNamedLoops())
            list.add (loop.name + " " + juce::String (loop.startSample) + "-" + juce::String (loop.endSample));
        return list.joinIntoString (", ");
    }

    // True when the call counted as a user edit.
    bool isEdit (const std::function<bool()>& call)
    {
        const auto before = processor->getDirtyRevision();
        EXPECT_TRUE (call());
        return processor->getDirtyRevision() != before && processor->hasUnsavedUserEditsFlag();
    }
};

TEST_F (ProcessorPracticeAids, NamedLoopsAreAddedRenamedRecalledAndDeletedAsEdits)
{
    juce::String error;
    EXPECT_FALSE (processor->addNamedLoop (error));
    EXPECT_EQ (error, "Set A and B first: a loop is saved from the A-B loop.");

    loadSong();
    EXPECT_FALSE (processor->addNamedLoop (error)) << "a song without A-B has nothing to save";
    setLoop (22050, 66150);
    EXPECT_TRUE (isEdit ([&] { return processor->addNamedLoop (error); }));
    setLoop (88200, 132300);
    EXPECT_TRUE (isEdit ([&] { return processor->addNamedLoop (error); }));
    EXPECT_EQ (names(), "Loop 1 22050-66150, Loop 2 88200-132300");

    EXPECT_TRUE (isEdit ([&] { return processor->renameNamedLoop (0, "  verse riff\n"); }));
    EXPECT_FALSE (processor->renameNamedLoop (1, "   ")) << "a loop keeps a name";
    EXPECT_FALSE (processor->renameNamedLoop (2, "solo"));
    EXPECT_EQ (names(), "verse riff 22050-66150, Loop 2 88200-132300");

    // Recalling the first with the playhead before it: A-B, loop on, playhead to A.
    processor->getEngine().setLoopEnabled (false);
    EXPECT_TRUE (isEdit ([&] { return processor->recallNamedLoop (0); }));
    auto transport = processor->getEngine().getSnapshot();
    EXPECT_TRUE (transport.loopEnabled);
    EXPECT_EQ (transport.loopStartSample, 22050);
    EXPECT_EQ (transport.loopEndSample, 66150);
    EXPECT_EQ (transport.playheadSample, 22050);
    // ... and back to the later one, which lies wholly past the current B.
    EXPECT_TRUE (processor->recallNamedLoop (1));
    transport = processor->getEngine().getSnapshot();
    EXPECT_EQ (transport.loopStartSample, 88200);
    EXPECT_EQ (transport.loopEndSample, 132300);
    EXPECT_TRUE (transport.loopEnabled);

    // A new loop after a deletion takes a name no loop has.
    EXPECT_TRUE (isEdit ([&] { return processor->deleteNamedLoop (0); }));
    EXPECT_FALSE (processor->deleteNamedLoop (5));
    EXPECT_TRUE (processor->addNamedLoop (error));
    EXPECT_EQ (names(), "Loop 2 88200-132300, Loop 3 88200-132300");

    // They belong to the song: another song, or clearing, forgets them.
    loadSong ("other.wav");
    EXPECT_EQ (names(), "");
    setLoop (22050, 66150);
    ASSERT_TRUE (processor->addNamedLoop (error));
    ASSERT_TRUE (processor->clearCurrentSession (false));
    EXPECT_EQ (names(), "");
}

TEST_F (ProcessorPracticeAids, LoopsTrainerAndCountInTravelWithTheSessionAndOlderSessionsHaveNone)
{
    loadSong();
    juce::String error;
    setLoop (22050, 66150);
    ASSERT_TRUE (processor->addNamedLoop (error));
    ASSERT_TRUE (processor->renameNamedLoop (0, "verse riff"));
    setLoop (88200, 132300);
    ASSERT_TRUE (processor->addNamedLoop (error));
    ASSERT_TRUE (processor->renameNamedLoop (1, "solo"));
    processor->setLoopTrainerPlan ({ 0.6, 0.1, 2, 1.0 });
    ASSERT_EQ (processor->setLoopTrainerEnabled (true), "");
    processor->setCountIn ({ true, 92.0, 3, false });
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());

    const auto file = dir.file ("practice.twsession");
    ASSERT_TRUE (processor->saveSessionFile (file, 0.5f, 0.5f, error)) << error;

    auto loaded = makeProcessor();
    float hue = 0.0f, brightness = 0.0f;
    ASSERT_TRUE (loaded->loadSessionFile (file, hue, brightness, error)) << error;
    std::swap (processor, loaded);
    EXPECT_EQ (names(), "verse riff 22050-66150, solo 88200-132300");
    const auto& trainer = processor->getLoopTrainer();
    EXPECT_TRUE (trainer.isEnabled());
    EXPECT_EQ (trainer.getPlan().startSpeed, 0.6);
    EXPECT_EQ (trainer.getPlan().step, 0.1);
    EXPECT_EQ (trainer.getPlan().passesPerStep, 2);
    EXPECT_EQ (trainer.getPlan().targetSpeed, 1.0);
    const auto countIn = processor->getEngine().getCountIn(); // live in the engine, not only remembered
    EXPECT_TRUE (countIn.enabled);
    EXPECT_EQ (countIn.bpm, 92.0);
    EXPECT_EQ (countIn.clicks, 3);
    EXPECT_FALSE (countIn.atSongTempo);
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag()) << "opening is no edit";

    // The same file as the previous version wrote it, without the practice
    // aids, opened over this session: none of them stay.
    auto old = juce::JSON::parse (file);
    ASSERT_TRUE (old.getDynamicObject()->hasProperty ("practice"));
    old.getDynamicObject()->removeProperty ("practice");
    const auto oldFile = dir.file ("before.twsession");
    ASSERT_TRUE (oldFile.replaceWithText (juce::JSON::toString (old)));
    ASSERT_TRUE (processor->loadSessionFile (oldFile, hue, brightness, error)) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (names(), "");
    EXPECT_FALSE (processor->getLoopTrainer().isEnabled());
    EXPECT_FALSE (processor->getEngine().getCountIn().enabled);
    const auto transport = processor->getEngine().getSnapshot();
    EXPECT_EQ (transport.loopStartSample, 88200) << "the rest of the session loads unchanged";
    EXPECT_EQ (transport.loopEndSample, 132300);
}

TEST_F (ProcessorPracticeAids, TheTrainerRunsOnTheProcessorsTicksAndItsSwitchIsAnEdit)
{
    loadSong();
    setLoop (22050, 66150);
    processor->setLoopTrainerPlan ({ 0.5, 0.1, 1, 0.8 });
    EXPECT_TRUE (isEdit ([&] { return processor->setLoopTrainerEnabled (true).isEmpty(); }));
    EXPECT_EQ (processor->getLoopTrainer().getReadout(), "Trainer: waiting for the loop to play");

    processor->prepareToPlay (44100.0, 512);
    processor->getEngine().play();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    processor->tickLoopTrainer();
    EXPECT_DOUBLE_EQ (processor->getEngine().getSpeed(), 0.5);
    EXPECT_EQ (processor->getLoopTrainer().getReadout(), juce::String::fromUTF8 ("Trainer: pass 1 · 50 % → 80 %"));

    // The speed moved by hand: the trainer says so, switches off, and the
    // session remembers it off.
    processor->getEngine().setSpeed (0.7);
    processor->tickLoopTrainer();
    EXPECT_FALSE (processor->getLoopTrainer().isEnabled());
    EXPECT_EQ (processor->getLoopTrainer().getReadout(), "Trainer stopped: the speed was changed by hand.");
    EXPECT_FALSE (processor->buildSessionSnapshot().practice.trainerEnabled);
    processor->releaseResources();
}

} // namespace
} // namespace cvt::tunewright
