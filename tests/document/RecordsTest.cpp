// Lyric and chord records: the defaults every fresh record starts from, and
// the enumeration texts files carry.
#include "document/SongDocumentState.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (Records, FreshRecordsStartFromTheirDefaults)
{
    const LyricLine line;
    EXPECT_EQ (line.revision, 1);  // not 0: every fresh line counts as revision 1
    EXPECT_EQ (line.timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (line.provenance, Provenance::Manual);
    EXPECT_EQ (line.reviewState, ReviewState::Unreviewed);
    EXPECT_FALSE (line.startSample || line.endSample);
    EXPECT_TRUE (line.words.empty());

    const ChordSegment chord;
    EXPECT_EQ (chord.startSample, 0);
    EXPECT_EQ (chord.endSample, 0);
    EXPECT_FALSE (chord.confidence.has_value());

    const SongDocumentState state;
    EXPECT_EQ (state.sourceSampleRate, 44100.0);
    EXPECT_EQ (state.globalLyricOffsetSamples, 0);
    EXPECT_FALSE (state.analysisCandidate.has_value());
}

TEST (Records, EnumerationTextsRoundTripAndUnknownTextsGiveValueZero)
{
    for (auto level : { TimingLevel::Untimed, TimingLevel::Line, TimingLevel::Word })
        EXPECT_EQ (timingLevelFromText (toText (level)), level);
    for (auto provenance : { Provenance::Manual, Provenance::Imported, Provenance::Auto })
        EXPECT_EQ (provenanceFromText (toText (provenance)), provenance);
    for (auto state : { ReviewState::Unreviewed, ReviewState::Confirmed, ReviewState::NeedsReview })
        EXPECT_EQ (reviewStateFromText (toText (state)), state);

    EXPECT_EQ (toText (ReviewState::NeedsReview), "needs_review");
    for (const char* text : { "Line", "", "WORD", "needs review", " line" })
    {
        EXPECT_EQ (timingLevelFromText (text), TimingLevel::Untimed) << text;
        EXPECT_EQ (provenanceFromText (text), Provenance::Manual) << text;
        EXPECT_EQ (reviewStateFromText (text), ReviewState::Unreviewed) << text;
    }
}
} // namespace
} // namespace cvt::tunewright
