#include "app/LyricAnalysisRules.h"

#include <algorithm>

namespace cvt::tunewright
{

bool isPristineAutomaticLine (const LyricLine& line)
{
    if (line.provenance != Provenance::Auto || line.reviewState != ReviewState::Unreviewed
        || line.originalText.isNotEmpty() || line.textEdited || line.timingEdited)
        return false;
    return std::none_of (line.words.begin(), line.words.end(),
                         [] (const LyricWord& word) { return word.textEdited || word.timingEdited; });
}

bool allLinesPristineAutomatic (const std::vector<LyricLine>& lines)
{
    return std::all_of (lines.begin(), lines.end(), isPristineAutomaticLine);
}

bool anyLineHasStart (const std::vector<LyricLine>& lines)
{
    return std::any_of (lines.begin(), lines.end(), [] (const LyricLine& line) { return line.startSample.has_value(); });
}

bool anyLineHasStartOrTimingEdit (const std::vector<LyricLine>& lines)
{
    return std::any_of (lines.begin(), lines.end(),
                        [] (const LyricLine& line) { return line.startSample.has_value() || line.timingEdited; });
}

bool anySungLineOrWordTimed (const std::vector<LyricLine>& lines)
{
    return std::any_of (lines.begin(), lines.end(), [] (const LyricLine& line)
                        {
                            if (line.isInstrumental)
                                return false;
                            return line.startSample.has_value()
                                   || std::any_of (line.words.begin(), line.words.end(),
                                                   [] (const LyricWord& word) { return word.startSample.has_value(); });
                        });
}

bool anyLineOrWordTimed (const std::vector<LyricLine>& lines)
{
    return std::any_of (lines.begin(), lines.end(), [] (const LyricLine& line)
                        {
                            return line.startSample.has_value()
                                   || std::any_of (line.words.begin(), line.words.end(),
                                                   [] (const LyricWord& word) { return word.startSample.has_value(); });
                        });
}

bool hasAlignableText (const std::vector<LyricLine>& lines)
{
    return std::any_of (lines.begin(), lines.end(), [] (const LyricLine& line)
                        {
                            if (line.isInstrumental)
                                return false;
                            const auto text = line.text.trim();
                            const bool marker = text.startsWithChar ('[') && text.endsWithChar (']');
                            return text.isNotEmpty() && ! marker;
                        });
}

bool anyAutomaticLine (const std::vector<LyricLine>& lines)
{
    return std::any_of (lines.begin(), lines.end(), [] (const LyricLine& line) { return line.provenance == Provenance::Auto; });
}

void markFullMixLinesForReview (std::vector<LyricLine>& lines)
{
    for (auto& line : lines)
        if (line.startSample.has_value() || line.isInstrumental)
            line.reviewState = ReviewState::NeedsReview;
}

juce::String makeAnalysisCacheKey (const juce::String& contentHash, const juce::String& analyserOrModelId)
{
    return contentHash.isEmpty() ? juce::String() : contentHash + ":" + analyserOrModelId;
}

} // namespace cvt::tunewright
