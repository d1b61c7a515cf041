// The mix as the user changes it: a drag of a control is one user edit that the
// autosave writes; undo and redo step through mix and document edits in the
// order they were made and put the engine's values back; loading a song starts
// the history over.
#include "app/ProcessorSessionTestSupport.h"

#include <iterator>
#include <limits>

namespace cvt::tunewright
{
namespace
{
using test::pumpUntil;

class ProcessorMix : public test::SessionFixture
{
protected:
    ProcessorMix()
    {
        processor->setAutosaveDebounceMs (20);
        juce::String error;
        EXPECT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false)) << error;
        EXPECT_TRUE (processor->loadStemFile (1, wav ("drums.wav"), error)) << error;
        EXPECT_TRUE (pumpUntil ([this] { return ! processor->isAutosavePending(); }));
    }

    float stemGain (int slot) const { return processor->getEngine().getStemSet().stems[(size_t) slot].gain; }
    int64_t stemOffset (int slot) const { return processor->getEngine().getStemSet().stems[(size_t) slot].offsetSamples; }
    float outputGain() const { return processor->getEngine().getOutputGainLinear(); }
    int64_t lyricOffset() const { return processor->getDocument().getState().globalLyricOffsetSamples; }
};

TEST_F (ProcessorMix, ADragIsOneUserEditThatTheAutosaveWrites)
{
    const auto writes = processor->getAutosaveWriteCount();
    processor->beginMixGesture (MixControl::stemGain, 1);
    for (const float g : { 0.9f, 0.7f, 0.5f })
        processor->setStemGain (1, g);
    EXPECT_FLOAT_EQ (stemGain (1), 0.5f) << "heard while dragging";
    EXPECT_FALSE (processor->getMixHistory().canUndo()) << "recorded when the drag ends";
    processor->endMixGesture();
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());

    ASSERT_TRUE (pumpUntil ([&] { return processor->getAutosaveWriteCount() > writes && ! processor->isAutosavePending(); }));
    const auto written = readAutosave();
    EXPECT_FLOAT_EQ (written.stems[1].gain, 0.5f);
    EXPECT_TRUE (written.hasUnsavedUserEdits);

    // The drag comes back in one step, and goes again in one.
    EXPECT_TRUE (processor->undoLastEdit());
    EXPECT_FLOAT_EQ (stemGain (1), 1.0f);
    EXPECT_FALSE (processor->getMixHistory().canUndo());
    EXPECT_TRUE (processor->redoLastEdit());
    EXPECT_FLOAT_EQ (stemGain (1), 0.5f);

    // A drag that ends where it began is no edit.
    processor->beginMixGesture (MixControl::stemGain, 1);
    processor->setStemGain (1, 0.2f);
    processor->setStemGain (1, 0.5f);
    processor->endMixGesture();
    EXPECT_TRUE (processor->undoLastEdit());
    EXPECT_FLOAT_EQ (stemGain (1), 1.0f) << "the undo took back the first drag";
}

TEST_F (ProcessorMix, UndoAndRedoFollowTheOrderOfMixAndDocumentEdits)
{
    processor->setStemOffsetMs (1, 250.0);                       // 1: mix
    processor->getDocument().setGlobalLyricOffsetSamples (4410); // 2: document
    processor->setOutputGain (0.5f);                             // 3: mix
    processor->setStemMuted (1, true);                           // 4: mix
    ASSERT_EQ (stemOffset (1), 11025);
    ASSERT_TRUE (processor->getEngine().getStemSet().stems[1].muted);

    struct Step
    {
        bool undo;
        int64_t offset;
        int64_t lyricOffset;
        float output;
        bool muted;
    };
    const Step steps[] {
        { true, 11025, 4410, 0.5f, false },
        { true, 11025, 4410, 1.0f, false },
        { true, 11025, 0, 1.0f, false },
        { true, 0, 0, 1.0f, false },
        { false, 11025, 0, 1.0f, false },
        { false, 11025, 4410, 1.0f, false },
        { false, 11025, 4410, 0.5f, false },
        { false, 11025, 4410, 0.5f, true },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& s = steps[i];
        EXPECT_TRUE (s.undo ? processor->undoLastEdit() : processor->redoLastEdit()) << i;
        EXPECT_EQ (stemOffset (1), s.offset) << i;
        EXPECT_EQ (lyricOffset(), s.lyricOffset) << i;
        EXPECT_FLOAT_EQ (outputGain(), s.output) << i;
        EXPECT_EQ (processor->getEngine().getStemSet().stems[1].muted, s.muted) << i;
    }
    EXPECT_FALSE (processor->redoLastEdit());
}

TEST_F (ProcessorMix, OffsetsAreHeldToTheOfferedRangeAndBadSlotsAreIgnored)
{
    processor->setStemOffsetMs (1, -9000.0);
    EXPECT_EQ (stemOffset (1), -(int64_t) (maxStemOffsetMs * 44.1));
    processor->setStemOffsetMs (1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (stemOffset (1), -(int64_t) (maxStemOffsetMs * 44.1));
    for (const int slot : { -1, 16 })
    {
        processor->setStemGain (slot, 0.5f);
        processor->beginMixGesture (MixControl::stemGain, slot);
        processor->endMixGesture();
    }
    EXPECT_TRUE (processor->undoLastEdit());
    EXPECT_EQ (stemOffset (1), 0);
    EXPECT_FALSE (processor->getMixHistory().canUndo()) << "the bad slots recorded nothing";
}

TEST_F (ProcessorMix, LoadingASongOrClearingStartsTheHistoryOver)
{
    processor->setStemGain (1, 0.25f);
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("other.wav"), error, false)) << error;
    EXPECT_FALSE (processor->getMixHistory().canUndo());
    processor->setOutputGain (0.5f);
    ASSERT_TRUE (processor->clearCurrentSession (false, &error)) << error;
    EXPECT_FALSE (processor->getMixHistory().canUndo());
    EXPECT_FALSE (processor->undoLastEdit());
}

} // namespace
} // namespace cvt::tunewright
