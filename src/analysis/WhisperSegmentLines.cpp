#include "analysis/WhisperSegmentLines.h"

#include "document/SampleMath.h"
#include "document/WordCharRanges.h"

#include <algorithm>

namespace cvt::tunewright
{

std::optional<WhisperLineRange> placeWhisperSegment (int64_t t0, int64_t t1, const WhisperChunkPlacement& chunk,
                                                     std::optional<int64_t> lastEnd)
{
    const double s0 = chunk.chunkOffsetSeconds + 0.01 * (double) t0;
    const double s1 = chunk.chunkOffsetSeconds + 0.01 * (double) t1;
    const int64_t length = std::max<int64_t> (0, chunk.length);
    int64_t start = std::clamp<int64_t> (roundToSampleIndex (s0 * chunk.sampleRate), 0, length);
    int64_t end = std::clamp<int64_t> (roundToSampleIndex (s1 * chunk.sampleRate), start, length);

    if (lastEnd.has_value())
    {
        if (start + (end - start) / 2 < *lastEnd)
            return std::nullopt;
        start = std::max (start, *lastEnd);
    }
    const auto quarterSecond = (int64_t) (0.25 * chunk.sampleRate);
    if (end <= start)
        end = std::min (start + quarterSecond, length);
    if (end <= start)
    {
        // Whisper places words past the end of the audio it was given (it
        // hears a padded 30-s window): keep them in the song's last quarter
        // second rather than as an empty line, unless the lines so far
        // already reach the end.
        start = std::max (lastEnd.value_or (0), length - quarterSecond);
        if (start >= end)
            return std::nullopt;
    }
    return WhisperLineRange { start, end };
}

void appendWhisperSegmentLines (const std::vector<WhisperSegmentInfo>& segments, const WhisperChunkPlacement& chunk,
                                std::vector<LyricLine>& lines, std::optional<int64_t>& lastEnd)
{
    for (const auto& segment : segments)
    {
        const auto text = trimAsciiWhitespace (segment.text);
        if (text.empty() || text == "[SILENCE]" || text == "[BLANK_AUDIO]")
            continue;

        const auto range = placeWhisperSegment (segment.t0, segment.t1, chunk, lastEnd);
        if (! range)
            continue;

        WhisperWordContext context;
        context.chunkOffsetSeconds = chunk.chunkOffsetSeconds;
        context.segmentStartSeconds = chunk.chunkOffsetSeconds + 0.01 * (double) segment.t0;
        context.segmentEndSeconds = chunk.chunkOffsetSeconds + 0.01 * (double) segment.t1;
        context.sampleRate = chunk.sampleRate;
        context.lineStart = range->start;
        context.lineEnd = range->end;
        context.useDtw = chunk.useDtw;

        LyricLine line;
        line.text = juce::String::fromUTF8 (text.data(), (int) text.size());
        line.startSample = range->start;
        line.endSample = range->end;
        line.words = glueTokensIntoWords (segment.tokens, context);
        repairWordTimes (line.words, range->start, range->end);
        line.provenance = Provenance::Auto;
        line.revision = 1;
        line.reviewState = ReviewState::Unreviewed;
        line.timingLevel = line.words.empty() ? TimingLevel::Line : TimingLevel::Word;
        populateAndValidateWordCharRanges (line);

        lastEnd = std::max (lastEnd.value_or (range->end), range->end);
        lines.push_back (std::move (line));
    }
}

} // namespace cvt::tunewright
