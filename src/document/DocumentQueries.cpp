// Active line, word and chord lookups; see DocumentQueries.h.
#include "document/DocumentQueries.h"

#include "document/SampleMath.h"

#include <limits>

namespace cvt::tunewright
{

namespace
{
int64_t documentTime (const SongDocumentState& state, int64_t t) noexcept
{
    return saturatingSubtract (t, state.globalLyricOffsetSamples);
}

int toIndex (size_t index) noexcept
{
    return index > static_cast<size_t> (std::numeric_limits<int>::max()) ? -1 : static_cast<int> (index);
}
} // namespace

int findActiveLineIndex (const SongDocumentState& state, int64_t t) noexcept
{
    const int64_t a = documentTime (state, t);
    int candidate = -1;
    for (size_t i = 0; i < state.lines.size(); ++i)
    {
        const auto& line = state.lines[i];
        if (! line.startSample || *line.startSample > a)
            continue;
        if (! line.endSample)
            candidate = toIndex (i);
        else if (a <= *line.endSample)
            return toIndex (i);
    }
    return candidate;
}

int findActiveWordIndex (const SongDocumentState& state, size_t lineIndex, int64_t t) noexcept
{
    if (lineIndex >= state.lines.size())
        return -1;
    const auto& line = state.lines[lineIndex];
    if (line.timingLevel != TimingLevel::Word || line.words.empty())
        return -1;

    const int64_t a = documentTime (state, t);
    int candidate = -1;
    for (size_t i = 0; i < line.words.size(); ++i)
    {
        const auto& word = line.words[i];
        if (! word.startSample)
            continue;
        if (*word.startSample > a)
            break;
        if (word.endSample && *word.endSample >= a)
            return toIndex (i);
        candidate = toIndex (i);
    }
    return candidate;
}

std::pair<juce::String, juce::String> getCurrentAndNextChord (const SongDocumentState& state, int64_t t)
{
    const auto& chords = state.chords;
    for (size_t i = 0; i < chords.size(); ++i)
    {
        if (t < chords[i].startSample)
            return { "N.C.", chords[i].label };
        if (t < chords[i].endSample)
            return { chords[i].label, i + 1 < chords.size() ? chords[i + 1].label : juce::String ("--") };
    }
    return { "--", "--" };
}

} // namespace cvt::tunewright
