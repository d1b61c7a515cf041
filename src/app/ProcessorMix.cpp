// The mix as the user changes it from the stems view: stem gain, offset, mute
// and solo and the output gain as undoable user edits, and the one undo / redo
// that steps through these and the document's edits in the order they were made.
#include "app/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
// Valid stem slots run from 0 to stemSlotCount - 1.
bool isSlot (int slot) noexcept
{
    return slot >= 0 && slot < stemSlotCount;
}

bool isStemControl (MixControl control) noexcept
{
    // Every control except output gain addresses a stem and needs a valid slot.
    return control != MixControl::outputGain;
}

MixHistory::DocumentDepth depthOf (const SongDocument& document) noexcept
{
    // The document's undo depth, redo depth and revision are taken together. Every mix record and
    // every undo or redo lookup carries the document's history position at that moment.
    return { document.getUndoStack().size(), document.getRedoStack().size(), document.getRevision() };
}
} // namespace

double TunewrightAudioProcessor::getMixValue (MixControl control, int slot) const
{
    // Output gain ignores the slot. A stem control with an out-of-range slot reads 0.
    if (control == MixControl::outputGain)
        return engine.getOutputGainLinear();
    if (! isSlot (slot))
        return 0.0;
    const auto stem = engine.getStemSet().stems[(size_t) slot];
    switch (control)
    {
        case MixControl::stemGain: return stem.gain;
        case MixControl::stemOffset: return (double) stem.offsetSamples;
        case MixControl::stemMuted: return stem.muted ? 1.0 : 0.0;
        case MixControl::stemSolo: return stem.solo ? 1.0 : 0.0;
        case MixControl::outputGain: break;
    }
    return 0.0;
}

void TunewrightAudioProcessor::applyMixValue (MixControl control, int slot, double value)
{
    switch (control)
    {
        case MixControl::stemGain: engine.setStemGain (slot, (float) value); break;
        // The offset is rounded to the nearest whole sample, with halves rounded away from zero:
        // 220.5 becomes 221.
        case MixControl::stemOffset: engine.setStemOffsetSamples (slot, (int64_t) std::llround (value)); break;
        case MixControl::stemMuted: engine.setStemMuted (slot, value != 0.0); break;
        case MixControl::stemSolo: engine.setStemSolo (slot, value != 0.0); break;
        case MixControl::outputGain: engine.setOutputGainLinear ((float) value); break;
    }
}

void TunewrightAudioProcessor::changeMix (MixControl control, int slot, double value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isStemControl (control) && ! isSlot (slot))
        return;
    // Before and after are read back from the engine rather than taken from the request. A request
    // that leaves the engine's value as it was records no edit.
    const auto before = getMixValue (control, slot);
    applyMixValue (control, slot, value);
    // While a gesture is open on the same control (and, for stem controls, the same slot), each
    // change is applied live but not recorded. A change to any other control is recorded on its
    // own as usual.
    if (openMixGesture.has_value() && openMixGesture->control == control
        && (! isStemControl (control) || openMixGesture->slot == slot))
        return; // one edit when the gesture ends
    const auto after = getMixValue (control, slot);
    if (after == before)
        return;
    mixHistory.record ({ control, slot, before, after }, depthOf (document));
    markMetadataDirty (DocumentChangeKind::UserEdit);
}

void TunewrightAudioProcessor::beginMixGesture (MixControl control, int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    endMixGesture();
    if (isStemControl (control) && ! isSlot (slot))
        return;
    const auto before = getMixValue (control, slot);
    // After starts equal to before. The real after value is read from the engine when the gesture
    // ends.
    openMixGesture = MixEdit { control, slot, before, before };
}

void TunewrightAudioProcessor::endMixGesture()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! openMixGesture.has_value())
        return;
    auto edit = *openMixGesture;
    // The gesture is cleared before recording, so nothing that runs from here sees it still open.
    openMixGesture.reset();
    edit.after = getMixValue (edit.control, edit.slot);
    // A drag that ends where it began records nothing. For example, gain 1.0 to 0.5 and back to
    // 1.0 is no edit.
    if (edit.after == edit.before)
        return;
    mixHistory.record (edit, depthOf (document));
    markMetadataDirty (DocumentChangeKind::UserEdit);
}

void TunewrightAudioProcessor::setStemGain (int slot, float gain)
{
    changeMix (MixControl::stemGain, slot, gain);
}

void TunewrightAudioProcessor::setStemOffsetMs (int slot, double ms)
{
    // NaN or infinite input is dropped before any conversion.
    if (! std::isfinite (ms))
        return;
    const auto song = engine.getSong();
    // Without a song, or with a rate of zero or less, 44100 Hz is assumed. For example, 250 ms at
    // 48000 Hz gives llround(12000.0), which is 12000 samples, after clamping to plus or minus
    // maxStemOffsetMs.
    const double rate = song != nullptr && song->sampleRate > 0.0 ? song->sampleRate : 44100.0;
    const auto clamped = std::clamp (ms, -maxStemOffsetMs, maxStemOffsetMs);
    changeMix (MixControl::stemOffset, slot, (double) std::llround (clamped * rate / 1000.0));
}

void TunewrightAudioProcessor::setStemMuted (int slot, bool muted)
{
    changeMix (MixControl::stemMuted, slot, muted ? 1.0 : 0.0);
    // Muting or soloing a stem is a request to hear the stems.
    if (isSlot (slot))
        engine.setSourceMode (AudioSourceMode::stems);
}

void TunewrightAudioProcessor::setStemSolo (int slot, bool solo)
{
    changeMix (MixControl::stemSolo, slot, solo ? 1.0 : 0.0);
    // As with mute, the source mode switches for any valid slot, even when the solo value was
    // already as requested.
    if (isSlot (slot))
        engine.setSourceMode (AudioSourceMode::stems);
}

void TunewrightAudioProcessor::setOutputGain (float gain)
{
    // The slot passed is only a placeholder; output gain ignores it.
    changeMix (MixControl::outputGain, 0, gain);
}

bool TunewrightAudioProcessor::undoLastEdit()
{
    JUCE_ASSERT_MESSAGE_THREAD
    endMixGesture();
    // The mix history picks, from the document's current depths, whether the newest step is a mix
    // edit, a document edit or nothing.
    const auto step = mixHistory.takeUndo (depthOf (document));
    switch (step.source)
    {
        case MixHistory::Source::mix:
            // A mix undo restores the recorded before value and marks a user edit. A document undo
            // returns the document's own result.
            applyMixValue (step.edit.control, step.edit.slot, step.edit.before);
            markMetadataDirty (DocumentChangeKind::UserEdit);
            return true;
        case MixHistory::Source::document: return document.undo();
        case MixHistory::Source::nothing: break;
    }
    return false;
}

bool TunewrightAudioProcessor::redoLastEdit()
{
    JUCE_ASSERT_MESSAGE_THREAD
    endMixGesture();
    const auto step = mixHistory.takeRedo (depthOf (document));
    switch (step.source)
    {
        case MixHistory::Source::mix:
            // A mix redo reapplies the recorded after value.
            applyMixValue (step.edit.control, step.edit.slot, step.edit.after);
            markMetadataDirty (DocumentChangeKind::UserEdit);
            return true;
        case MixHistory::Source::document: return document.redo();
        case MixHistory::Source::nothing: break;
    }
    return false;
}

void TunewrightAudioProcessor::startMixHistoryOver()
{
    // An open gesture is dropped without being recorded, then the whole mix history is cleared.
    openMixGesture.reset();
    mixHistory.clear();
}

} // namespace cvt::tunewright
