// The lyric-job bookkeeping on its own: starting over or invalidating moves
// the epoch on (so results of running jobs no longer apply) and clears what
// each should; the automatic alignment counts as tried only for the song,
// epoch and lyrics revision it was tried on.
#include "app/LyricJobBookkeeping.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (LyricJobBookkeeping, StartingOverAndInvalidatingMoveTheEpochAndClearWhatTheyShould)
{
    LyricJobBookkeeping jobs;
    jobs.autoLyricsRevision = 4;
    jobs.promptDeclined = true;
    jobs.fullMixResultRevision = 9;
    jobs.noteFailure ("The vocal stem is silent.");
    EXPECT_EQ (jobs.sourceMessage, "The vocal stem is silent.");
    EXPECT_EQ (jobs.failureCount, 1u);

    const auto before = jobs.epoch;
    jobs.invalidate();
    EXPECT_GT (jobs.epoch, before);
    EXPECT_TRUE (jobs.sourceMessage.isEmpty());
    EXPECT_EQ (jobs.autoLyricsRevision, std::optional<uint64_t> (4)) << "the lines are still automatic lyrics";
    EXPECT_TRUE (jobs.promptDeclined);

    const auto invalidated = jobs.epoch;
    jobs.noteFailure ("again");
    jobs.startOver();
    EXPECT_GT (jobs.epoch, invalidated);
    EXPECT_FALSE (jobs.autoLyricsRevision.has_value());
    EXPECT_TRUE (jobs.sourceMessage.isEmpty());
    EXPECT_FALSE (jobs.promptDeclined) << "the download may be offered again";
    EXPECT_EQ (jobs.failureCount, 2u) << "the count only grows, so the editor sees every failure";
    EXPECT_EQ (jobs.fullMixResultRevision, 9u) << "left to the owner";
}

TEST (LyricJobBookkeeping, TheAutomaticAlignmentIsTriedOncePerSongEpochAndRevision)
{
    LyricJobBookkeeping jobs;
    EXPECT_FALSE (jobs.autoAlignTried (1, 1));
    jobs.noteAutoAlignAttempt (1, 1);
    EXPECT_TRUE (jobs.autoAlignTried (1, 1));

    struct Case
    {
        const char* change;
        uint64_t song, revision;
    };
    for (const auto& c : { Case { "another song", 2, 1 }, Case { "other lines", 1, 2 } })
        EXPECT_FALSE (jobs.autoAlignTried (c.song, c.revision)) << c.change;

    jobs.invalidate();
    EXPECT_FALSE (jobs.autoAlignTried (1, 1)) << "another source";
    jobs.noteAutoAlignAttempt (1, 1);
    EXPECT_TRUE (jobs.autoAlignTried (1, 1));
}

} // namespace
} // namespace cvt::tunewright
