#include "analysis/WhisperSegmentWords.h"

#include "document/SampleMath.h"

#include <algorithm>

namespace cvt::tunewright
{
namespace
{
bool isAsciiSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isBracketed (const std::string& text) noexcept
{
    return ! text.empty() && text.front() == '[' && text.back() == ']';
}

struct GluedWord
{
    std::string text;
    int64_t start = 0;
    int64_t end = 0;
    float score = 0.0f;
};
} // namespace

std::string trimAsciiWhitespace (const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isAsciiSpace (text[first]))
        ++first;
    while (last > first && isAsciiSpace (text[last - 1]))
        --last;
    return text.substr (first, last - first);
}

std::vector<LyricWord> glueTokensIntoWords (const std::vector<WhisperTokenInfo>& tokens, const WhisperWordContext& context)
{
    const double c = context.chunkOffsetSeconds;
    const double rate = context.sampleRate;
    std::vector<GluedWord> glued;
    bool breakBeforeNext = false;

    for (const auto& token : tokens)
    {
        const auto trimmed = trimAsciiWhitespace (token.text);
        if (token.special || isBracketed (trimmed))
            continue;
        if (trimmed.empty())
        {
            // A lone space between two tokens still separates two words.
            breakBeforeNext = breakBeforeNext || ! token.text.empty();
            continue;
        }

        double startTime = c + 0.01 * (double) token.t0;
        if (context.useDtw && token.tDtw > 0)
        {
            const double dtwTime = c + 0.01 * (double) token.tDtw;
            if (dtwTime >= context.segmentStartSeconds - 0.5 && dtwTime <= context.segmentEndSeconds + 0.5)
                startTime = dtwTime;
        }
        const double endTime = std::max (startTime, c + 0.01 * (double) token.t1);
        const int64_t start = std::clamp (roundToSampleIndex (startTime * rate), context.lineStart, context.lineEnd);
        const int64_t end = std::clamp (roundToSampleIndex (endTime * rate), start, context.lineEnd);

        const bool startsWord = glued.empty() || breakBeforeNext || isAsciiSpace (token.text.front());
        breakBeforeNext = false;
        if (startsWord)
        {
            glued.push_back ({ trimmed, start, end, token.probability });
            continue;
        }
        auto& previous = glued.back();
        previous.text += trimmed;
        previous.end = std::max (previous.end, end);
    }

    std::vector<LyricWord> words;
    words.reserve (glued.size());
    for (auto& g : glued)
    {
        LyricWord word;
        word.text = juce::String::fromUTF8 (g.text.data(), (int) g.text.size());
        word.startSample = g.start;
        word.endSample = g.end;
        word.score = g.score;
        words.push_back (std::move (word));
    }
    return words;
}

void repairWordTimes (std::vector<LyricWord>& words, int64_t lineStart, int64_t lineEnd)
{
    if (words.empty() || lineStart >= lineEnd)
        return;

    const auto count = (int64_t) words.size();
    const int64_t p = lineStart;
    const int64_t q = lineEnd;
    int64_t previousEnd = p;

    for (int64_t j = 0; j < count; ++j)
    {
        auto& word = words[(size_t) j];
        const int64_t latest = std::max (p, q - count + j);
        const int64_t start = std::min (latest, std::max (word.startSample.value_or (previousEnd), previousEnd));
        const int64_t proposedEnd = word.endSample.value_or (start + (q - p) / count);
        const int64_t end = std::min (std::max (proposedEnd, start + 1), std::max (q - count + j + 1, start + 1));
        word.startSample = start;
        word.endSample = end;
        previousEnd = end;
    }
}

} // namespace cvt::tunewright
