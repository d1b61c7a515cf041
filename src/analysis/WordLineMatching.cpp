#include "analysis/WordLineMatching.h"

#include "document/WordCharRanges.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
juce::StringArray splitAtWhitespace (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \t\r\n\f\v", "");
    tokens.removeEmptyStrings (true);
    return tokens;
}

// The supplied lines as untimed copies with one word per token.
std::vector<LyricLine> prepareTargetLines (const std::vector<LyricLine>& lines, std::vector<TargetWordRef>& targets)
{
    std::vector<LyricLine> out = lines;
    for (size_t li = 0; li < out.size(); ++li)
    {
        auto& line = out[li];
        line.words.clear();
        line.startSample.reset();
        line.endSample.reset();
        for (const auto& token : splitAtWhitespace (line.text))
        {
            LyricWord word;
            word.text = token;
            targets.push_back ({ (uint64_t) li, (uint64_t) line.words.size(), normaliseForWordMatch (token) });
            line.words.push_back (std::move (word));
        }
        populateAndValidateWordCharRanges (line);
    }
    return out;
}

int positionBonus (size_t k, size_t l, size_t targetCount, size_t wordCount)
{
    const double drift = std::abs ((double) k / (double) targetCount - (double) l / (double) wordCount);
    return std::max (0, (int) std::lround (15.0 * (1.0 - drift)));
}

// Which target each transcribed word matched; the matched targets take the
// word's times and score.
std::vector<bool> matchTargets (std::vector<LyricLine>& lines, const std::vector<TargetWordRef>& targets,
                                const std::vector<LyricWord>& words)
{
    const size_t t = targets.size();
    const size_t w = words.size();
    std::vector<bool> matched (t, false);
    if (t == 0 || w == 0 || (int64_t) t * (int64_t) w > maxWordMatchCells)
        return matched;

    std::vector<std::string> normalised;
    normalised.reserve (w);
    for (const auto& word : words)
        normalised.push_back (normaliseForWordMatch (word.text));

    const size_t stride = w + 1;
    std::vector<int32_t> table ((t + 1) * stride, 0);
    auto at = [&] (size_t k, size_t l) -> int32_t& { return table[k * stride + l]; };
    auto gain = [&] (size_t k, size_t l)
    {
        const int score = tokenMatchScore (targets[k - 1].normalised, normalised[l - 1]);
        return score == 0 ? 0 : score + positionBonus (k - 1, l - 1, t, w);
    };

    for (size_t k = 1; k <= t; ++k)
        for (size_t l = 1; l <= w; ++l)
            at (k, l) = std::max ({ at (k - 1, l), at (k, l - 1), at (k - 1, l - 1) + gain (k, l) });

    size_t k = t;
    size_t l = w;
    while (k > 0 && l > 0)
    {
        const int g = gain (k, l);
        if (g != 0 && at (k - 1, l - 1) + g == at (k, l))
        {
            const auto& source = words[l - 1];
            auto& target = lines[(size_t) targets[k - 1].lineIndex].words[(size_t) targets[k - 1].wordIndex];
            target.startSample = source.startSample;
            target.endSample = source.endSample;
            target.score = source.score;
            matched[k - 1] = source.startSample.has_value();
            --k;
            --l;
        }
        else if (at (k - 1, l) < at (k, l - 1))
            --l;
        else
            --k;
    }
    return matched;
}

void setLineTimesAndFlags (LyricLine& line, bool hasMatchedWord)
{
    std::optional<int64_t> start;
    std::optional<int64_t> end;
    bool allTimed = true;
    for (const auto& word : line.words)
    {
        if (! word.startSample)
        {
            allTimed = false;
            continue;
        }
        const int64_t wordEnd = word.endSample.value_or (*word.startSample);
        start = std::min (start.value_or (*word.startSample), *word.startSample);
        end = std::max (end.value_or (wordEnd), wordEnd);
    }

    if (! start)
    {
        line.timingLevel = TimingLevel::Untimed;
        line.reviewState = ReviewState::NeedsReview;
        return;
    }
    line.startSample = start;
    line.endSample = end;
    line.provenance = Provenance::Auto;
    line.timingLevel = TimingLevel::Word;
    line.reviewState = hasMatchedWord && allTimed ? ReviewState::Confirmed : ReviewState::NeedsReview;
}
} // namespace

std::string normaliseForWordMatch (const juce::String& text)
{
    const auto bytes = text.toStdString();
    std::string out;
    out.reserve (bytes.size());
    for (const char c : bytes)
    {
        if (c >= 'A' && c <= 'Z')
            out.push_back ((char) (c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back (c);
    }
    return out;
}

int editDistance (const std::string& a, const std::string& b)
{
    // One row of the table; words are short, so it usually lives on the stack
    // (the matcher calls this for every pair of similar-length words).
    std::array<int, 64> shortRow;
    std::vector<int> longRow;
    int* row = shortRow.data();
    if (b.size() + 1 > shortRow.size())
    {
        longRow.resize (b.size() + 1);
        row = longRow.data();
    }
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = (int) j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        int diagonal = row[0];
        row[0] = (int) i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const int above = row[j];
            row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

int tokenMatchScore (const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return 0;
    if (a == b)
        return 100;
    const size_t longer = std::max (a.size(), b.size());
    const size_t shorter = std::min (a.size(), b.size());
    if (longer <= 2 || longer - shorter > longer / 2)
        return 0;
    const double similarity = 1.0 - (double) editDistance (a, b) / (double) longer;
    return similarity >= 0.67 ? 65 : 0;
}

std::vector<LyricLine> alignWordsToSuppliedLines (const std::vector<LyricWord>& words, const std::vector<LyricLine>& lines,
                                                  int64_t numSamples, double sampleRate)
{
    std::vector<TargetWordRef> targets;
    auto out = prepareTargetLines (lines, targets);
    const auto matched = matchTargets (out, targets, words);

    if (numSamples > 0 && ! targets.empty())
        fillUnmatchedWordTimes (out, targets, matched, words, numSamples, sampleRate);

    std::vector<bool> lineHasMatch (out.size(), false);
    for (size_t k = 0; k < targets.size(); ++k)
        if (matched[k])
            lineHasMatch[(size_t) targets[k].lineIndex] = true;
    for (size_t li = 0; li < out.size(); ++li)
        setLineTimesAndFlags (out[li], lineHasMatch[li]);
    return out;
}

juce::String buildAlignmentPrompt (const std::vector<LyricLine>& lines)
{
    juce::String prompt;
    for (const auto& line : lines)
    {
        const auto text = line.text.trim();
        if (text.isEmpty())
            continue;
        if (prompt.length() + text.length() >= 219)
            break;
        if (prompt.isNotEmpty())
            prompt << " ";
        prompt << text;
    }
    return prompt;
}

} // namespace cvt::tunewright
