// Viterbi smoothing and segment building for ChromaChordRecogniser.
#include "analysis/ChromaChordDecoding.h"

#include <algorithm>

namespace cvt::tunewright::chords
{

std::vector<int> decodeChordStates (const std::vector<ChordScoreRow>& rows)
{
    const size_t frames = rows.size();
    if (frames == 0)
        return {};

    // Scores add up over the whole song; doubles keep hour-long songs exact
    // enough that a 0.85 penalty and equal-score ties still decide correctly.
    ChordScoreRow previous = rows[0];
    ChordScoreRow current {};
    std::vector<uint8_t> backPointers (frames * (size_t) stateCount, 0);

    for (size_t t = 1; t < frames; ++t)
    {
        uint8_t* back = backPointers.data() + t * (size_t) stateCount;
        for (int j = 0; j < stateCount; ++j)
        {
            double bestValue = -1.0e9;
            int bestFrom = 0;
            for (int i = 0; i < stateCount; ++i)
            {
                const double value = previous[(size_t) i] + (i == j ? 0.0 : -switchPenalty);
                if (value > bestValue)
                {
                    bestValue = value;
                    bestFrom = i;
                }
            }
            current[(size_t) j] = bestValue + rows[t][(size_t) j];
            back[j] = (uint8_t) bestFrom;
        }
        previous = current;
    }

    int state = 0;
    for (int j = 1; j < stateCount; ++j)
        if (previous[(size_t) j] > previous[(size_t) state])
            state = j;

    std::vector<int> states (frames);
    for (size_t t = frames; t-- > 0;)
    {
        states[t] = state;
        state = backPointers[t * (size_t) stateCount + (size_t) state];
    }
    return states;
}

std::vector<ChordSegment> buildChordSegments (const std::vector<int>& frameStates, int64_t hop, int64_t length)
{
    std::vector<ChordSegment> segments;
    int emitted = 0;

    for (size_t runStart = 0; runStart < frameStates.size();)
    {
        size_t runEnd = runStart + 1;
        while (runEnd < frameStates.size() && frameStates[runEnd] == frameStates[runStart])
            ++runEnd;

        const int64_t start = (int64_t) runStart * hop;
        const int64_t end = std::min ((int64_t) runEnd * hop, length);
        if (start < end)
        {
            ChordSegment segment;
            segment.id = "auto_chord_" + juce::String (++emitted);
            segment.label = chordStateLabel (frameStates[runStart]);
            segment.startSample = start;
            segment.endSample = end;
            segment.provenance = Provenance::Auto;
            segment.manuallyEdited = false;
            segment.reviewState = frameStates[runStart] == unknownState ? ReviewState::NeedsReview : ReviewState::Unreviewed;
            segments.push_back (std::move (segment));
        }
        runStart = runEnd;
    }
    return segments;
}

} // namespace cvt::tunewright::chords
