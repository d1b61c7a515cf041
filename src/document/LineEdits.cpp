// Single-line edits behind SongDocument; see LineEdits.h.
#include "document/LineEdits.h"

#include "document/WordCharRanges.h"

namespace cvt::tunewright
{

namespace
{
TimingLevel levelWithoutWords (const LyricLine& line)
{
    return line.startSample ? TimingLevel::Line : TimingLevel::Untimed;
}

// Words are dropped; a word-timed line falls back to line timing and asks
// for review, because its timing no longer covers the text.
void dropWordsAfterTextChange (LyricLine& line)
{
    line.words.clear();
    if (line.timingLevel == TimingLevel::Word)
    {
        line.timingLevel = levelWithoutWords (line);
        line.reviewState = ReviewState::NeedsReview;
    }
}
} // namespace

void changeLineText (LyricLine& line, const juce::String& text)
{
    line.text = text;
    line.textEdited = true;
    line.revision += 1;
    if (line.timingLevel == TimingLevel::Word || ! line.words.empty())
    {
        line.words.clear();
        line.timingLevel = levelWithoutWords (line);
        line.reviewState = ReviewState::NeedsReview;
    }
}

void changeLineTiming (LyricLine& line, std::optional<int64_t> start, std::optional<int64_t> end)
{
    line.startSample = start;
    line.endSample = end;
    line.timingEdited = true;
    line.revision += 1;
    if (! start)
        line.timingLevel = TimingLevel::Untimed;
    else if (line.timingLevel == TimingLevel::Untimed)
        line.timingLevel = TimingLevel::Line;
}

LyricLine splitLineAtByte (LyricLine& line, size_t splitByte, const juce::String& newId)
{
    const auto bytes = utf8Bytes (line.text);
    const auto head = bytes.substr (0, splitByte);
    const auto tail = bytes.substr (splitByte);

    LyricLine second;
    second.id = newId;
    second.text = juce::String::fromUTF8 (tail.data(), static_cast<int> (tail.size()));
    second.language = line.language;
    second.sectionLabel = line.sectionLabel;
    second.reviewState = ReviewState::NeedsReview;
    second.textEdited = true;

    line.text = juce::String::fromUTF8 (head.data(), static_cast<int> (head.size()));
    line.textEdited = true;
    dropWordsAfterTextChange (line);
    line.revision += 1;
    return second;
}

void mergeLineInto (LyricLine& first, const LyricLine& second)
{
    if (first.text.isNotEmpty() && second.text.isNotEmpty())
        first.text << " ";
    first.text << second.text;
    if (second.endSample)
        first.endSample = second.endSample;
    first.textEdited = true;
    dropWordsAfterTextChange (first);
    first.revision += 1;
}

void applyAlignedTiming (LyricLine& line, const LyricLine& proposed)
{
    if (line.originalText.isEmpty() && line.text.isNotEmpty())
        line.originalText = line.text;
    line.startSample = proposed.startSample;
    line.endSample = proposed.endSample;
    line.words = proposed.words;
    line.timingLevel = proposed.timingLevel;
    line.provenance = Provenance::Auto;
    line.timingEdited = false;
    populateAndValidateWordCharRanges (line);
    line.reviewState = proposed.text.isNotEmpty() && proposed.text != line.text ? ReviewState::NeedsReview
                                                                                 : proposed.reviewState;
    line.revision += 1;
}

} // namespace cvt::tunewright
