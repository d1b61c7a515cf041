#include "align/AlignedLines.h"

#include "align/LyricTokens.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cvt::tunewright::align
{
namespace
{
    constexpr double kSpanMatchToleranceSec = 1.0e-6;
    constexpr double kUnexplainedReachSec = 0.5;

    struct LineSpanSec
    {
        double startSec = 0.0;
        double endSec = 0.0;
    };

    int64_t toSamples (double seconds, double sampleRate) noexcept
    {
        return static_cast<int64_t> (std::llround (seconds * sampleRate));
    }

    bool isLineSpace (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    juce::String trimmedLineText (const juce::String& text)
    {
        int start = 0;
        int end = text.length();
        while (start < end && isLineSpace (text[start]))
            ++start;
        while (end > start && isLineSpace (text[end - 1]))
            --end;
        return text.substring (start, end);
    }

    bool touchesUnexplainedVocal (const LineSpanSec& span, const std::vector<std::pair<double, double>>& unexplained)
    {
        for (const auto& [a, b] : unexplained)
            if (b > span.startSec - kUnexplainedReachSec && a < span.endSec + kUnexplainedReachSec)
                return true;
        return false;
    }

    // Rebuilds one aligned line from its sheet words' timings; returns the
    // line's span in seconds when any word is timed.
    std::optional<LineSpanSec> rebuildLine (LyricLine& line,
                                            const std::vector<size_t>& sheetWords,
                                            const std::vector<WordTiming>& timings,
                                            const std::vector<std::pair<double, double>>& unexplained,
                                            const BuildOptions& options,
                                            double sampleRate)
    {
        line.words.clear();
        line.startSample.reset();
        line.endSample.reset();

        bool hasUntimedWord = false;
        std::optional<LineSpanSec> span;
        size_t nextSheetWord = 0;

        for (const auto& token : tokenizeLine (line.text.toStdString()))
        {
            LyricWord word;
            word.text = juce::String::fromUTF8 (token.text.data(), static_cast<int> (token.text.size()));

            const WordTiming* timing = nullptr;
            if (! token.letters.empty() && nextSheetWord < sheetWords.size())
            {
                const auto index = sheetWords[nextSheetWord++];
                if (index < timings.size() && timings[index].timed)
                    timing = &timings[index];
            }

            if (timing != nullptr)
            {
                const auto start = toSamples (timing->startSec, sampleRate);
                word.startSample = start;
                word.endSample = std::max (toSamples (timing->endSec, sampleRate), start + 1);
                word.score = static_cast<float> (timing->score);
                if (! span)
                    span = LineSpanSec { timing->startSec, timing->endSec };
                span->startSec = std::min (span->startSec, timing->startSec);
                span->endSec = std::max (span->endSec, timing->endSec);
            }
            else
            {
                hasUntimedWord = true;
            }
            line.words.push_back (std::move (word));
        }

        line.provenance = Provenance::Auto;
        auto review = ReviewState::Confirmed;
        if (span)
        {
            line.startSample = toSamples (span->startSec, sampleRate);
            line.endSample = toSamples (span->endSec, sampleRate);
            line.timingLevel = TimingLevel::Word;
            line.isInstrumental = false;
            if (touchesUnexplainedVocal (*span, unexplained))
                review = ReviewState::NeedsReview;
        }
        else
        {
            line.timingLevel = TimingLevel::Untimed;
            hasUntimedWord = true;
        }

        if (options.reviewAll || options.lowTrust || hasUntimedWord)
            review = ReviewState::NeedsReview;
        line.reviewState = review;
        return span;
    }

    struct Insert
    {
        size_t position = 0;  // index into the output lines before which to insert
        LyricLine line;
    };

    LyricLine instrumentalLine (const SilenceGap& gap, const BuildOptions& options, double sampleRate)
    {
        LyricLine line;
        line.startSample = toSamples (gap.startSec, sampleRate);
        line.endSample = toSamples (gap.endSec, sampleRate);
        line.timingLevel = TimingLevel::Line;
        line.provenance = Provenance::Auto;
        line.revision = 1;
        line.isInstrumental = true;
        line.reviewState = options.reviewAll || options.lowTrust ? ReviewState::NeedsReview : ReviewState::Confirmed;
        return line;
    }
} // namespace

std::vector<LyricLine> buildAlignedLines (const std::vector<LyricLine>& lines,
                                          const AlignPlan& plan,
                                          const std::vector<WordTiming>& timings,
                                          const std::vector<SilenceGap>& gaps,
                                          const std::vector<std::pair<double, double>>& unexplainedVocal,
                                          const BuildOptions& options)
{
    const double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 44100.0;
    const size_t numSheetLines = std::min (plan.sheet.lines.size(), plan.sourceLine.size());

    std::vector<std::vector<size_t>> wordsOfLine (plan.sheet.lines.size());
    for (size_t w = 0; w < plan.sheet.words.size(); ++w)
    {
        const auto lineIndex = plan.sheet.words[w].lineIndex;
        if (lineIndex >= 0 && static_cast<size_t> (lineIndex) < wordsOfLine.size())
            wordsOfLine[static_cast<size_t> (lineIndex)].push_back (w);
    }

    auto working = lines;
    std::vector<uint8_t> isSheetLine (working.size(), 0);
    // The document line and span of each timed sheet line, in sheet order.
    struct TimedSheetLine
    {
        size_t documentLine = 0;
        LineSpanSec span;
    };
    std::vector<TimedSheetLine> timedLines;

    for (size_t j = 0; j < numSheetLines; ++j)
    {
        const auto source = plan.sourceLine[j];
        if (source < 0 || static_cast<size_t> (source) >= working.size())
            continue;
        const auto i = static_cast<size_t> (source);
        isSheetLine[i] = 1;
        if (const auto span = rebuildLine (working[i], wordsOfLine[j], timings, unexplainedVocal, options, sampleRate))
            timedLines.push_back ({ i, *span });
    }

    // Section labels fold into the lines after them.
    std::vector<LyricLine> output;
    output.reserve (working.size());
    std::vector<size_t> outputIndex (working.size(), 0);
    juce::String currentSection;
    for (size_t i = 0; i < working.size(); ++i)
    {
        auto& line = working[i];
        if (! line.isInstrumental && isSheetLine[i] == 0)
        {
            const auto trimmed = trimmedLineText (line.text);
            if (trimmed.length() > 1 && trimmed.startsWithChar ('[') && trimmed.endsWithChar (']'))
            {
                currentSection = trimmed.substring (1, trimmed.length() - 1);
                continue;
            }
        }

        if (currentSection.isNotEmpty() && ! line.isInstrumental && line.sectionLabel.isEmpty())
            line.sectionLabel = currentSection;
        outputIndex[i] = output.size();
        output.push_back (std::move (line));
    }

    if (timedLines.empty())
        return output;

    std::vector<Insert> inserts;
    for (const auto& gap : gaps)
    {
        if (! gap.confirmed)
            continue;

        std::optional<size_t> position;
        switch (gap.kind)
        {
            case GapKind::Intro:
                position = outputIndex[timedLines.front().documentLine];
                break;
            case GapKind::Between:
                for (size_t t = 1; t < timedLines.size(); ++t)
                {
                    if (std::abs (timedLines[t - 1].span.endSec - gap.startSec) <= kSpanMatchToleranceSec
                        && std::abs (timedLines[t].span.startSec - gap.endSec) <= kSpanMatchToleranceSec)
                    {
                        position = outputIndex[timedLines[t].documentLine];
                        break;
                    }
                }
                break;
            case GapKind::Outro:
                position = outputIndex[timedLines.back().documentLine] + 1;
                break;
        }

        if (position)
            inserts.push_back ({ *position, instrumentalLine (gap, options, sampleRate) });
    }

    if (inserts.empty())
        return output;

    std::stable_sort (inserts.begin(), inserts.end(), [] (const Insert& a, const Insert& b) { return a.position < b.position; });

    std::vector<LyricLine> merged;
    merged.reserve (output.size() + inserts.size());
    size_t nextInsert = 0;
    for (size_t k = 0; k < output.size(); ++k)
    {
        while (nextInsert < inserts.size() && inserts[nextInsert].position == k)
            merged.push_back (std::move (inserts[nextInsert++].line));
        merged.push_back (std::move (output[k]));
    }
    while (nextInsert < inserts.size())
        merged.push_back (std::move (inserts[nextInsert++].line));
    return merged;
}

} // namespace cvt::tunewright::align
