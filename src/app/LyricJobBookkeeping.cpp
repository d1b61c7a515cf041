#include "app/LyricJobBookkeeping.h"

namespace cvt::tunewright
{

void LyricJobBookkeeping::startOver()
{
    ++epoch;
    autoLyricsRevision.reset();
    sourceMessage.clear();
    promptDeclined = false;
}

void LyricJobBookkeeping::invalidate()
{
    ++epoch;
    sourceMessage.clear();
}

void LyricJobBookkeeping::noteFailure (const juce::String& message)
{
    sourceMessage = message;
    ++failureCount;
}

bool LyricJobBookkeeping::autoAlignTried (uint64_t songGeneration, uint64_t lyricsRevision) const
{
    return songGeneration == lastAutoAlignSongGeneration && epoch == lastAutoAlignEpoch
           && lyricsRevision == lastAutoAlignLyricsRevision;
}

void LyricJobBookkeeping::noteAutoAlignAttempt (uint64_t songGeneration, uint64_t lyricsRevision)
{
    lastAutoAlignSongGeneration = songGeneration;
    lastAutoAlignEpoch = epoch;
    lastAutoAlignLyricsRevision = lyricsRevision;
}

} // namespace cvt::tunewright
