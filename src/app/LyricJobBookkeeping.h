// Which lyric state a lyric job belongs to, and what the automatic jobs have
// already done with it. A job carries the epoch it started with; its result is
// applied only while the epoch is still the same, and the epoch moves on
// whenever what a running job would deliver stops applying (another song or
// session, another source, new lines). Message thread only.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace cvt::tunewright
{

struct LyricJobBookkeeping
{
    uint64_t epoch = 1;
    // The lyrics revision automatic lyrics last produced or matched; empty when
    // the lines are not (or no longer) theirs.
    std::optional<uint64_t> autoLyricsRevision;
    // The last message about the lyric source or a failed result, and how many
    // such failures there were (the editor shows the message when the count moves).
    juce::String sourceMessage;
    uint64_t failureCount = 0;
    // The user said no to the model download that automatic lyrics need.
    bool promptDeclined = false;
    // The lyrics revision after a full-mix alignment was applied; 0 after one on a stem.
    uint64_t fullMixResultRevision = 0;

    // New lines or a new session: running jobs no longer apply, the lines are
    // nobody's automatic result yet, and the download may be offered again.
    void startOver();
    // Another source: running jobs no longer apply.
    void invalidate();
    void noteFailure (const juce::String& message);

    // The automatic alignment is tried once per song, epoch and lyrics revision.
    bool autoAlignTried (uint64_t songGeneration, uint64_t lyricsRevision) const;
    void noteAutoAlignAttempt (uint64_t songGeneration, uint64_t lyricsRevision);

private:
    uint64_t lastAutoAlignSongGeneration = 0;
    uint64_t lastAutoAlignEpoch = 0;
    uint64_t lastAutoAlignLyricsRevision = 0;
};

} // namespace cvt::tunewright
