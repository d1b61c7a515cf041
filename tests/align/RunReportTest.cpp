// The alignment run report: the whole text of a small run, the clock and clip
// helpers, and the rules that pick what the report lists (no words, no gaps,
// more than ten weak lines, slow lines, words out of order, timings without a
// sheet word).
#include "align/RunReport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright::align
{
namespace
{
// Each inner vector becomes a non-section line with its words joined by single spaces and an empty
// section. Each word's text and letters are both the raw string, and its lineIndex is the index of
// the line being built.
Sheet sheetOf (const std::vector<std::vector<std::string>>& lines)
{
    Sheet sheet;
    for (const auto& words : lines)
    {
        std::string text;
        for (const auto& w : words)
        {
            text += (text.empty() ? "" : " ") + w;
            sheet.words.push_back ({ w, (int) sheet.lines.size(), w });
        }
        sheet.lines.push_back ({ false, text, "" });
    }
    return sheet;
}

// A default WordTiming {} counts as untimed in the report. This helper makes a timed word with a
// start, an end and a score.
WordTiming timed (double start, double end, double score)
{
    return { true, start, end, score, false };
}

TEST (RunReport, ASmallRunInFull)
{
    Sheet sheet;
    sheet.lines = { { true, "[Verse]", "Verse" }, { false, "Hello world", "Verse" }, { false, "Second line here", "Verse" },
                    { false, "1999", "Verse" } };
    sheet.words = { { "Hello", 1, "HELLO" }, { "world", 1, "WORLD" }, { "Second", 2, "SECOND" }, { "line", 2, "LINE" },
                    { "here", 2, "HERE" } };
    // The timings follow sheet.words one for one, so the third word, "Second", is the untimed one.
    const std::vector<WordTiming> timings = { timed (1.0, 1.5, 0.9), timed (1.6, 2.0, 0.05), {}, timed (10.0, 10.5, 0.5),
                                              timed (16.1, 18.9, 0.7) };
    // The last field chooses between "confirmed by the audio" and "NOT confirmed (treated as
    // lyrics-only)".
    const std::vector<SilenceGap> gaps = { { GapKind::Between, 2.0, 10.0, 0.9, true }, { GapKind::Outro, 18.9, 65.3, 0.5, false } };

    RunInfo info;
    info.audioPath = "/songs/a.wav";
    info.durationSec = 65.3;
    info.sampleRate = 44100.0;
    info.threads = 2;
    info.modelId = "wav2vec2-base-960h-int8";
    info.prepareSec = 0.5;
    info.loadSec = 1.04;
    info.listenSec = 9.0;
    info.matchSec = 1.5;
    info.checkSec = 0.26;
    info.totalSec = 12.3;

    EXPECT_EQ (formatRunReport (info, sheet, timings, gaps, { { 20.0, 21.3 } }),
               "Song: /songs/a.wav  length 1:05.3  (44100 Hz)\n"
               "Model: wav2vec2-base-960h-int8  threads 2\n"
               "Time: total 12.3 s  (prepare 0.5, load model 1.0, listen 9.0, match 1.5, check 0.3)\n"
               "Lyrics: 3 sung lines, 5 words; timed 4 (80%), NOT timed 1\n"
               "First word 0:01.0, last word ends 0:18.9 (46 s before the end of the audio)\n"
               "Confidence: median 0.70, lowest 10% below 0.05, minimum 0.05; words over 2.5 s long: 1; words out of order: 0\n"
               "Gaps found:\n"
               "  between 0:02.0 - 0:10.0  silent 90%  confirmed by the audio\n"
               "  outro 0:18.9 - 1:05.3  silent 50%  NOT confirmed (treated as lyrics-only)\n"
               "Vocal sound no lyric explains:\n"
               "  0:20.0 - 0:21.3  (1.3 s)\n"
               "Lines with untimed words or a word scoring below 0.10: 2\n"
               "  (sheet line = count of non-blank lyric lines, section labels included; a low score is a hint, not proof: "
               "short words like 'a' and 'of' often score low even when timed correctly)\n"
               "  sheet line 3 at 0:10.0  lowest 0.50  1 untimed  \"Second line here\"\n"
               "  sheet line 2 at 0:01.0  lowest 0.05  \"Hello world\"\n"
               "Lines stretched out (a gap over 5 s inside a line, or over 3 s per word): 1\n"
               "All lines, in order (sheet line, where it starts and ends, words timed/total, weakest word):\n"
               "    2  0:01.0 - 0:02.0   2/2 w  low 0.05  \"Hello world\"\n"
               "    3  0:10.0 - 0:18.9   2/3 w  low 0.50  STRETCHED (6 s between two words)  \"Second line here\"\n"
               "    4  untimed            0/0 w  \"1999\"\n"
               "Least certain words:\n"
               "  0.05  \"world\" at 0:01.6\n"
               "  0.50  \"line\" at 0:10.0\n"
               "  0.70  \"here\" at 0:16.1\n"
               "  0.90  \"Hello\" at 0:01.0\n");
}

TEST (RunReport, ClockTable)
{
    struct Case { double seconds; const char* text; };
    // Negative times show as 0:00.0. Rounding to tenths carries into the minutes (59.96 becomes
    // 1:00.0), and minutes are not folded into hours (62:05.2).
    for (const auto& c : { Case { 0.0, "0:00.0" }, Case { -3.0, "0:00.0" }, Case { 59.94, "0:59.9" }, Case { 59.96, "1:00.0" },
                           Case { 61.5, "1:01.5" }, Case { 119.99, "2:00.0" }, Case { 3725.25, "62:05.2" } })
        EXPECT_EQ (formatClock (c.seconds), c.text) << c.seconds;
}

TEST (RunReport, ClipNeverSplitsACharacter)
{
    const std::string ascii (75, 'a');
    // A string no longer than the limit is returned as is; otherwise the cut is followed by "...".
    EXPECT_EQ (clip (ascii, 75), ascii);
    EXPECT_EQ (clip (ascii, 70), std::string (70, 'a') + "...");

    // 69 ASCII bytes, then "é" (2 bytes) at bytes 69-70, then 4 more: a cut at 70 would split it.
    const std::string accented = std::string (69, 'a') + "\xC3\xA9" + "bcde";
    ASSERT_EQ (accented.size(), 75u);
    EXPECT_EQ (clip (accented, 70), std::string (69, 'a') + "...");
    EXPECT_EQ (clip (accented, 71), std::string (69, 'a') + "\xC3\xA9" + "...");

    // A four-byte character (U+1F3B5) across the cut.
    const std::string note = "ab\xF0\x9F\x8E\xB5" "cd";
    // Cuts at 3, 4 and 5 all fall inside the four-byte character at bytes 2 to 5, so each backs
    // off to byte 2.
    for (size_t cut : { 3u, 4u, 5u })
        EXPECT_EQ (clip (note, cut), "ab...") << cut;
    EXPECT_EQ (clip (note, 6), "ab\xF0\x9F\x8E\xB5...");
}

TEST (RunReport, NothingTimedNoGapsNoVocal)
{
    const auto sheet = sheetOf ({ { "la", "la" } });
    // A default RunInfo prints as "(unnamed)" at 0 Hz. With nothing timed, the First word and
    // Confidence lines are left out, the empty gap and vocal lists print "none", and the
    // least-certain list is only its heading.
    const auto report = formatRunReport ({}, sheet, { {}, {} }, {}, {});
    EXPECT_NE (report.find ("Song: (unnamed)  length 0:00.0  (0 Hz)\n"), std::string::npos) << report;
    EXPECT_NE (report.find ("Lyrics: 1 sung lines, 2 words; timed 0 (0%), NOT timed 2\n"), std::string::npos) << report;
    EXPECT_EQ (report.find ("First word"), std::string::npos) << "nothing timed: no first word or confidence";
    EXPECT_EQ (report.find ("Confidence"), std::string::npos);
    EXPECT_NE (report.find ("\nGaps found: none\nVocal sound no lyric explains: none\n"), std::string::npos) << report;
    EXPECT_NE (report.find ("    1  untimed            0/2 w  \"la la\"\n"), std::string::npos) << report;
    EXPECT_NE (report.find ("  sheet line 1 (no timing)  2 untimed  \"la la\"\n"), std::string::npos) << report;
    EXPECT_TRUE (report.ends_with ("Least certain words:\n")) << report;

    const auto empty = formatRunReport ({}, {}, {}, {}, {});
    // With zero words, no percentage follows "timed 0".
    EXPECT_NE (empty.find ("Lyrics: 0 sung lines, 0 words; timed 0, NOT timed 0\n"), std::string::npos) << "no share without words";
}

TEST (RunReport, TheTenWeakestLinesUntimedFirstThenByScore)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<WordTiming> timings;
    for (int i = 0; i < 12; ++i)
    {
        lines.push_back ({ std::string (1, (char) ('a' + i)) });
        // Lines 3 and 7 are untimed; the others score 0.005 * (12 - i), all weak.
        timings.push_back (i == 3 || i == 7 ? WordTiming {} : timed (i, i + 0.5, 0.005 * (12 - i)));
    }
    // Twelve one-word lines, each weak: line i scores 0.005 * (12 - i), from 0.06 at i = 0 down to
    // 0.005 at i = 11.
    const auto report = formatRunReport ({}, sheetOf (lines), timings, {}, {});
    EXPECT_NE (report.find ("scoring below 0.10: 12 (showing the 10 weakest)\n"), std::string::npos) << report;

    std::vector<std::string> listed;
    // Reads the number after "  sheet line " (13 characters) up to the next space.
    for (size_t at = report.find ("  sheet line "); at != std::string::npos; at = report.find ("  sheet line ", at + 1))
        listed.push_back (report.substr (at + 13, report.find (' ', at + 13) - at - 13));
    EXPECT_EQ (listed, (std::vector<std::string> { "4", "8", "12", "11", "10", "9", "7", "6", "5", "3" }));
}

TEST (RunReport, SlowLinesLongWordsWordsOutOfOrderAndTimingsBeyondTheSheet)
{
    const auto sheet = sheetOf ({ { "slow", "song" }, { "fine" } });
    // "slow song" takes 7 s for two words (3.5 s a word) with no big gap.
    const std::vector<WordTiming> timings = { timed (10.0, 13.0, 0.5), timed (13.5, 17.0, 0.6), timed (12.0, 12.4, 0.4),
                                              timed (30.0, 30.2, 0.01) };
    // "slow" (3 s) and "song" (3.5 s) are both over 2.5 s. The line spans 7 s for 2 words, 3.5 s a
    // word, with only a 0.5 s gap inside, hence "very slow". "fine" starts at 12.0, before the
    // preceding word's 13.5, so it is out of order. The fourth timing has no sheet word and is
    // listed as "?", lowest score first.
    const auto report = formatRunReport ({}, sheet, timings, {}, {});
    EXPECT_NE (report.find ("words over 2.5 s long: 2; words out of order: 1\n"), std::string::npos) << report;
    EXPECT_NE (report.find ("Lines stretched out (a gap over 5 s inside a line, or over 3 s per word): 1\n"), std::string::npos);
    EXPECT_NE (report.find ("  STRETCHED (very slow)  \"slow song\"\n"), std::string::npos) << report;
    EXPECT_NE (report.find ("Least certain words:\n  0.01  \"?\" at 0:30.0\n  0.40  \"fine\" at 0:12.0\n"), std::string::npos)
        << report;
}

} // namespace
} // namespace cvt::tunewright::align
