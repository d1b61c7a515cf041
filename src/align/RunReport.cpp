/*
 * Writes the plain-text summary of one alignment run. formatRunReport appends, in fixed order, an
 * overview, a confidence summary, gaps and unexplained vocal, weak lines, every sung line, and the
 * least certain words. Timings are read as parallel to sheet.words, with entry w timing word w.
 * summariseLines folds them into one LineSummary per sheet line, and both line sections use those
 * summaries. All numbers go through printed() and times through formatClock, so every clock reads
 * m:ss.s.
 */
#include "align/RunReport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace cvt::tunewright::align
{
namespace
{
constexpr size_t listedLines = 10;
constexpr size_t listedWords = 10;
constexpr double weakScore = 0.1;
constexpr double longWordSec = 2.5;
constexpr double stretchedGapSec = 5.0;
constexpr double stretchedPerWordSec = 3.0;

// Output longer than 255 characters is cut to fit the 256-byte buffer. vsnprintf returns the
// untruncated length, hence the min. An encoding error gives an empty string.
[[gnu::format (printf, 1, 2)]] std::string printed (const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start (args, format);
    const int length = std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);
    if (length < 0)
        return {};
    return std::string (buffer, std::min ((size_t) length, sizeof (buffer) - 1));
}

// What one sheet line's words came to.
struct LineSummary
{
    size_t index = 0;
    int words = 0;
    int timed = 0;
    int untimed = 0;
    // The starting value of 2 lies above any score below weakScore, so a line with no timed words
    // is weak only through its untimed count.
    double lowest = 2.0;       // lowest score of a timed word; 2 when none is timed
    double firstStart = -1.0;  // start of its first timed word; -1 when none
    double lastEnd = 0.0;
    double largestGap = 0.0;   // between consecutive timed words

    bool isWeak() const { return untimed > 0 || lowest < weakScore; }
    bool hasStretchedGap() const { return timed > 0 && largestGap > stretchedGapSec; }
    // Average span per timed word. Example: 3 words spanning 10 s give 3.33 s > 3, so the line is
    // very slow.
    bool isVerySlow() const { return timed > 0 && (lastEnd - firstStart) / timed > stretchedPerWordSec; }
};

// Words with a lineIndex outside the sheet are skipped. A word without a timing entry, or with an
// entry that is not timed, counts as untimed.
std::vector<LineSummary> summariseLines (const Sheet& sheet, const std::vector<WordTiming>& timings)
{
    std::vector<LineSummary> lines (sheet.lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].index = i;

    // Kept per line, so each gap is measured from the previous timed word of the same line.
    // Overlapping words give a negative gap, which never raises largestGap above 0.
    std::vector<double> previousEnd (lines.size(), -1.0);
    for (size_t w = 0; w < sheet.words.size(); ++w)
    {
        const int lineIndex = sheet.words[w].lineIndex;
        if (lineIndex < 0 || (size_t) lineIndex >= lines.size())
            continue;
        auto& line = lines[(size_t) lineIndex];
        ++line.words;
        if (w >= timings.size() || ! timings[w].timed)
        {
            ++line.untimed;
            continue;
        }
        const auto& t = timings[w];
        if (line.timed == 0)
            line.firstStart = t.startSec;
        else
            line.largestGap = std::max (line.largestGap, t.startSec - previousEnd[(size_t) lineIndex]);
        previousEnd[(size_t) lineIndex] = t.endSec;
        ++line.timed;
        line.lowest = std::min (line.lowest, t.score);
        // The first timed word sets lastEnd. After that, only a later end moves it.
        line.lastEnd = line.timed == 1 ? t.endSec : std::max (line.lastEnd, t.endSec);
    }
    return lines;
}

const char* gapKindName (GapKind kind)
{
    switch (kind)
    {
        case GapKind::Intro: return "intro";
        case GapKind::Between: return "between";
        case GapKind::Outro: return "outro";
    }
    // Reached only for a value outside the enum's three cases.
    return "between";
}

void appendOverview (std::string& report, const RunInfo& info, const Sheet& sheet, const std::vector<WordTiming>& timings)
{
    report += "Song: " + (info.audioPath.empty() ? std::string ("(unnamed)") : info.audioPath) + "  length "
              + formatClock (info.durationSec) + printed ("  (%.0f Hz)\n", info.sampleRate);
    report += "Model: " + info.modelId + printed ("  threads %.0f\n", (double) info.threads);
    report += printed ("Time: total %.1f s  (prepare %.1f, load model %.1f, listen %.1f, match %.1f, check %.1f)\n",
                       info.totalSec, info.prepareSec, info.loadSec, info.listenSec, info.matchSec, info.checkSec);

    const auto sungLines = std::count_if (sheet.lines.begin(), sheet.lines.end(), [] (const SheetLine& l) { return ! l.isSection; });
    const auto timed = std::count_if (timings.begin(), timings.end(), [] (const WordTiming& t) { return t.timed; });
    const auto words = (double) sheet.words.size();
    report += printed ("Lyrics: %.0f sung lines, %.0f words; ", (double) sungLines, words);
    report += printed ("timed %.0f", (double) timed);
    // The percentage is skipped when there are no words, which avoids dividing by zero.
    if (words > 0)
        report += printed (" (%.0f%%)", 100.0 * (double) timed / words);
    // Clamped at 0 in case there are more timed entries than words.
    report += printed (", NOT timed %.0f\n", std::max (0.0, words - (double) timed));
}

// Adds nothing when no word is timed.
void appendConfidence (std::string& report, const RunInfo& info, const std::vector<WordTiming>& timings)
{
    std::vector<double> scores;
    double firstStart = 0.0;
    double lastEnd = 0.0;
    int longWords = 0;
    int outOfOrder = 0;
    const WordTiming* previous = nullptr;
    for (const auto& t : timings)
    {
        if (! t.timed)
            continue;
        if (scores.empty())
            firstStart = t.startSec, lastEnd = t.endSec;
        scores.push_back (t.score);
        lastEnd = std::max (lastEnd, t.endSec);
        longWords += t.endSec - t.startSec > longWordSec ? 1 : 0;
        // Counts timed words that start before the previous timed word, allowing 1e-9 s of
        // rounding.
        outOfOrder += previous != nullptr && t.startSec < previous->startSec - 1.0e-9 ? 1 : 0;
        previous = &t;
    }
    if (scores.empty())
        return;

    report += "First word " + formatClock (firstStart) + ", last word ends " + formatClock (lastEnd);
    if (info.durationSec > 0.0)
        report += printed (" (%.0f s before the end of the audio)", info.durationSec - lastEnd);
    report += "\n";

    std::sort (scores.begin(), scores.end());
    const auto n = scores.size();
    // Quantiles come from indexes into the sorted scores. For 25 scores, the median is scores[12]
    // and the 10% mark is scores[2].
    report += printed ("Confidence: median %.2f, lowest 10%% below %.2f, minimum %.2f; ", scores[n / 2], scores[n / 10], scores[0]);
    report += printed ("words over 2.5 s long: %.0f; words out of order: %.0f\n", (double) longWords, (double) outOfOrder);
}

void appendGapsAndVocal (std::string& report, const std::vector<SilenceGap>& gaps,
                         const std::vector<std::pair<double, double>>& unexplainedVocal)
{
    report += gaps.empty() ? "Gaps found: none\n" : "Gaps found:\n";
    for (const auto& gap : gaps)
        report += std::string ("  ") + gapKindName (gap.kind) + " " + formatClock (gap.startSec) + " - " + formatClock (gap.endSec)
                  + printed ("  silent %.0f%%", gap.silentFraction * 100.0)
                  + (gap.confirmed ? "  confirmed by the audio" : "  NOT confirmed (treated as lyrics-only)") + "\n";

    report += unexplainedVocal.empty() ? "Vocal sound no lyric explains: none\n" : "Vocal sound no lyric explains:\n";
    for (const auto& [start, end] : unexplainedVocal)
        report += "  " + formatClock (start) + " - " + formatClock (end) + printed ("  (%.1f s)", end - start) + "\n";
}

// Label lines are never listed. Lines with untimed words come first, then lines by lowest score,
// and stable_sort keeps sheet order among ties.
void appendWeakLines (std::string& report, const Sheet& sheet, const std::vector<LineSummary>& lines)
{
    std::vector<LineSummary> weak;
    for (const auto& line : lines)
        if (! sheet.lines[line.index].isSection && line.isWeak())
            weak.push_back (line);
    std::stable_sort (weak.begin(), weak.end(), [] (const LineSummary& a, const LineSummary& b)
    {
        if ((a.untimed > 0) != (b.untimed > 0))
            return a.untimed > 0;
        return a.lowest < b.lowest;
    });

    report += printed ("Lines with untimed words or a word scoring below 0.10: %.0f", (double) weak.size());
    if (weak.size() > listedLines)
        report += " (showing the 10 weakest)";
    report += "\n  (sheet line = count of non-blank lyric lines, section labels included; a low score is a hint, not proof: "
              "short words like 'a' and 'of' often score low even when timed correctly)\n";
    for (size_t i = 0; i < std::min (weak.size(), listedLines); ++i)
    {
        const auto& line = weak[i];
        // Numbered from 1 over all sheet lines, labels included, as the printed note explains.
        report += printed ("  sheet line %.0f", (double) line.index + 1.0);
        report += line.timed > 0 ? " at " + formatClock (line.firstStart) : std::string (" (no timing)");
        if (line.timed > 0)
            report += printed ("  lowest %.2f", line.lowest);
        if (line.untimed > 0)
            report += printed ("  %.0f untimed", (double) line.untimed);
        report += "  \"" + clip (sheet.lines[line.index].text, 60) + "\"\n";
    }
}

void appendAllLines (std::string& report, const Sheet& sheet, const std::vector<LineSummary>& lines)
{
    // Label lines are left out of the count.
    const auto stretched = std::count_if (lines.begin(), lines.end(), [&] (const LineSummary& l)
    { return ! sheet.lines[l.index].isSection && (l.hasStretchedGap() || l.isVerySlow()); });
    report += printed ("Lines stretched out (a gap over 5 s inside a line, or over 3 s per word): %.0f\n", (double) stretched);

    report += "All lines, in order (sheet line, where it starts and ends, words timed/total, weakest word):\n";
    for (const auto& line : lines)
    {
        if (sheet.lines[line.index].isSection)
            continue;
        report += printed ("  %3.0f  ", (double) line.index + 1.0);
        report += line.timed > 0 ? formatClock (line.firstStart) + " - " + formatClock (line.lastEnd) : std::string ("untimed         ");
        report += printed ("  %2.0f/", (double) line.timed) + printed ("%.0f w", (double) line.words);
        if (line.timed > 0)
            report += printed ("  low %.2f", line.lowest);
        // A long gap takes precedence, so a line is marked at most once.
        if (line.hasStretchedGap())
            report += printed ("  STRETCHED (%.0f s between two words)", line.largestGap);
        else if (line.isVerySlow())
            report += "  STRETCHED (very slow)";
        report += "  \"" + clip (sheet.lines[line.index].text, 70) + "\"\n";
    }
}

void appendLeastCertainWords (std::string& report, const Sheet& sheet, const std::vector<WordTiming>& timings)
{
    std::vector<size_t> timed;
    for (size_t i = 0; i < timings.size(); ++i)
        if (timings[i].timed)
            timed.push_back (i);
    // Ascending by score, with ties kept in sheet order. Only the first listedWords are printed.
    std::stable_sort (timed.begin(), timed.end(), [&] (size_t a, size_t b) { return timings[a].score < timings[b].score; });

    report += "Least certain words:\n";
    for (size_t k = 0; k < std::min (timed.size(), listedWords); ++k)
    {
        const auto i = timed[k];
        // "?" covers a timing that has no matching sheet word.
        const auto text = i < sheet.words.size() ? clip (sheet.words[i].text, 30) : std::string ("?");
        report += printed ("  %.2f", timings[i].score) + "  \"" + text + "\" at " + formatClock (timings[i].startSec) + "\n";
    }
}
} // namespace

std::string formatClock (double seconds)
{
    // Negative values and NaN (for which the comparison is false) both print as 0:00.0.
    if (! (seconds > 0.0))
        seconds = 0.0;
    auto minutes = (long long) std::floor (seconds / 60.0);
    double rest = seconds - 60.0 * (double) minutes;
    // Without this carry, 119.97 s would print as "1:60.0". It becomes "2:00.0" instead.
    if (rest >= 59.95)
    {
        ++minutes;
        rest = 0.0;
    }
    // For example, 75.3 gives "1:15.3" and 5 gives "0:05.0".
    return printed ("%lld:%04.1f", minutes, rest);
}

std::string clip (const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t cut = maxBytes;
    // text[cut] exists because the text is longer than maxBytes. Stepping back over continuation
    // bytes puts the cut on a character's first byte.
    while (cut > 0 && (static_cast<unsigned char> (text[cut]) & 0xC0) == 0x80)
        --cut;  // do not end inside a character
    return text.substr (0, cut) + "...";
}

std::string formatRunReport (const RunInfo& info,
                             const Sheet& sheet,
                             const std::vector<WordTiming>& timings,
                             const std::vector<SilenceGap>& gaps,
                             const std::vector<std::pair<double, double>>& unexplainedVocal)
{
    std::string report;
    appendOverview (report, info, sheet, timings);
    appendConfidence (report, info, timings);
    appendGapsAndVocal (report, gaps, unexplainedVocal);
    // Computed once and shared by the two line sections that follow.
    const auto lines = summariseLines (sheet, timings);
    appendWeakLines (report, sheet, lines);
    appendAllLines (report, sheet, lines);
    appendLeastCertainWords (report, sheet, timings);
    return report;
}

} // namespace cvt::tunewright::align
