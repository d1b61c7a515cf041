// Writing lyric text and reading it back: the exact text of each format,
// the global offset, and round trips that keep every line, word and time the
// target format can carry.
#include "lyricio/LyricTestSupport.h"

#include "lyricio/LyricFormats.h"
#include "lyricio/LyricTextFile.h"

namespace cvt::tunewright
{
namespace
{
using test::at;
using test::rate;
using test::utf8;

LyricLine timed (const char* text, std::optional<double> start, std::optional<double> end = {})
{
    LyricLine line;
    line.text = utf8 (text);
    if (start)
        line.startSample = at (*start);
    if (end)
        line.endSample = at (*end);
    line.timingLevel = start ? TimingLevel::Line : TimingLevel::Untimed;
    return line;
}

LyricLine wordTimed (std::vector<std::tuple<const char*, double, std::optional<double>>> words)
{
    LyricLine line;
    line.timingLevel = TimingLevel::Word;
    juce::String text;
    for (const auto& [wordText, start, end] : words)
    {
        LyricWord word;
        word.text = utf8 (wordText);
        word.startSample = at (start);
        if (end)
            word.endSample = at (*end);
        line.words.push_back (word);
        text << (text.isEmpty() ? "" : " ") << word.text;
    }
    line.text = text;
    line.startSample = line.words.front().startSample;
    return line;
}

juce::String exportAs (LyricFileFormat format, const std::vector<LyricLine>& lines, int64_t offset = 0)
{
    return LyricFormats::exportToText (lines, rate, format, offset);
}

TEST (LyricExport, EachFormatsExactText)
{
    const std::vector<LyricLine> lines { timed ("untimed", std::nullopt), timed ("First", 1.0, 2.5), timed ("Open end", 61.25),
                                         timed ("[Chorus] starts", 70.0, 71.0) };
    EXPECT_EQ (exportAs (LyricFileFormat::PlainText, lines), "untimed\nFirst\nOpen end\n[Chorus] starts\n");
    EXPECT_EQ (exportAs (LyricFileFormat::Lrc, lines), "[00:01.00]First\n[01:01.25]Open end\n[01:10.00] [Chorus] starts\n");
    EXPECT_EQ (exportAs (LyricFileFormat::Srt, lines),
               "1\n00:00:01,000 --> 00:00:02,500\nFirst\n\n"
               "2\n00:01:01,250 --> 00:01:04,250\nOpen end\n\n"  // no end: three seconds
               "3\n00:01:10,000 --> 00:01:11,000\n[Chorus] starts\n\n");
    EXPECT_EQ (exportAs (LyricFileFormat::Vtt, { timed ("Fish & <chips>", 3723.5, 3724.0) }),
               "WEBVTT\n\n01:02:03.500 --> 01:02:04.000\nFish &amp; &lt;chips&gt;\n\n");
    EXPECT_EQ (exportAs (LyricFileFormat::Vtt, {}), "WEBVTT\n\n");
    EXPECT_EQ (exportAs (LyricFileFormat::Detect, lines), "");
}

TEST (LyricExport, LrcStampsRoundToHundredthsAndMinutesGrow)
{
    struct Case
    {
        double seconds;
        const char* expected;
    };
    for (const auto& c : { Case { 0.0, "[00:00.00]x\n" }, Case { 61.25, "[01:01.25]x\n" }, Case { 5999.999, "[100:00.00]x\n" },
                           Case { 0.004, "[00:00.00]x\n" }, Case { 0.005, "[00:00.01]x\n" }, Case { 3599.995, "[60:00.00]x\n" } })
        EXPECT_EQ (exportAs (LyricFileFormat::Lrc, { timed ("x", c.seconds) }), c.expected) << c.seconds;
}

TEST (LyricExport, TheOffsetShiftsEveryTimeAndNothingGoesBelowZero)
{
    auto line = wordTimed ({ { "a", 1.0, 1.4 }, { "b", 1.5, std::nullopt } });
    line.endSample = at (2.0);
    EXPECT_EQ (exportAs (LyricFileFormat::Lrc, { line }, at (0.5)), "[00:01.50]<00:01.50>a <00:01.90><00:02.00>b \n");
    EXPECT_EQ (exportAs (LyricFileFormat::Lrc, { line }, -at (1.2)), "[00:00.00]<00:00.00>a <00:00.20><00:00.30>b \n");
    EXPECT_EQ (exportAs (LyricFileFormat::Srt, { line }, -at (1.2)), "1\n00:00:00,000 --> 00:00:00,800\na b\n\n");
    EXPECT_EQ (exportAs (LyricFileFormat::Srt, { timed ("x", 0.0, 1.0) }, -at (5.0)), "1\n00:00:00,000 --> 00:00:00,000\nx\n\n");

    // Extreme positions and offsets saturate instead of overflowing.
    auto extreme = timed ("far", 0.0);
    extreme.startSample = std::numeric_limits<int64_t>::max();
    extreme.endSample = std::numeric_limits<int64_t>::min();
    for (auto format : { LyricFileFormat::Lrc, LyricFileFormat::Srt, LyricFileFormat::Vtt })
        EXPECT_TRUE (exportAs (format, { extreme }, std::numeric_limits<int64_t>::max()).contains ("far"));
}

TEST (LyricExport, TheCueCounterCountsExportedLinesOnlyAndBreaksStayInsideTheirLine)
{
    const auto srt = exportAs (LyricFileFormat::Srt, { timed ("a", std::nullopt), timed ("two\nlines", 1.0, 2.0), timed ("b", std::nullopt),
                                                       timed ("c", 3.0, 4.0) });
    EXPECT_EQ (srt, "1\n00:00:01,000 --> 00:00:02,000\ntwo lines\n\n2\n00:00:03,000 --> 00:00:04,000\nc\n\n");
    EXPECT_EQ (exportAs (LyricFileFormat::PlainText, { timed ("one\r\ntwo", std::nullopt) }), "one  two\n");
}

TEST (LyricExport, WordTimedLrcEndsEachWordWhereTheNextDoesNotBegin)
{
    const auto line = wordTimed ({ { "Hel", 1.0, 1.5 }, { "lo", 1.5, 1.9 }, { "you", 2.5, 3.0 } });
    EXPECT_EQ (exportAs (LyricFileFormat::Lrc, { line }), "[00:01.00]<00:01.00>Hel <00:01.50>lo <00:01.90><00:02.50>you <00:03.00>\n");

    auto untimedWord = line;
    untimedWord.words[1].startSample.reset();
    untimedWord.words[1].endSample.reset();
    EXPECT_EQ (exportAs (LyricFileFormat::Lrc, { untimedWord }), "[00:01.00]<00:01.00>Hel <00:01.50>lo <00:02.50>you <00:03.00>\n");
}

struct RoundTrip
{
    LyricFileFormat format;
    int64_t tolerance;  // the format's time resolution in samples
};

// import → export → import keeps the lines, their texts and times, the words
// and their times as far as the format carries them.
void expectSameAfterRoundTrip (const std::vector<LyricLine>& original, const RoundTrip& trip, const std::string& context)
{
    const auto text = exportAs (trip.format, original);
    const auto back = LyricFormats::importFromText (text, rate, trip.format, {});
    ASSERT_TRUE (back.success) << context;

    std::vector<const LyricLine*> carried;
    for (const auto& line : original)
    {
        // Plain text carries every text; LRC every timed line; subtitles every timed text.
        const bool isCarried = trip.format == LyricFileFormat::PlainText
                                 ? line.text.isNotEmpty()
                                 : line.startSample.has_value() && (trip.format == LyricFileFormat::Lrc || line.text.isNotEmpty());
        if (isCarried)
            carried.push_back (&line);
    }
    ASSERT_EQ (back.lines.size(), carried.size()) << context << "\n" << text;

    for (size_t i = 0; i < carried.size(); ++i)
    {
        const auto& a = *carried[i];
        const auto& b = back.lines[i];
        EXPECT_EQ (b.text, a.text) << context << " line " << i;
        if (trip.format == LyricFileFormat::PlainText)
            continue;
        EXPECT_NEAR (static_cast<double> (*b.startSample), static_cast<double> (*a.startSample), trip.tolerance) << context << " line " << i;
        if (trip.format != LyricFileFormat::Lrc)
        {
            ASSERT_TRUE (b.endSample.has_value()) << context;
            const auto expectedEnd = a.endSample ? *a.endSample : *a.startSample + at (3.0);
            EXPECT_NEAR (static_cast<double> (*b.endSample), static_cast<double> (expectedEnd), trip.tolerance) << context;
            continue;
        }
        EXPECT_EQ (b.isInstrumental, a.isInstrumental) << context << " line " << i;
        EXPECT_EQ (b.timingLevel, a.timingLevel) << context << " line " << i;
        ASSERT_EQ (b.words.size(), a.words.size()) << context << " line " << i;
        for (size_t w = 0; w < a.words.size(); ++w)
        {
            EXPECT_EQ (b.words[w].text, a.words[w].text) << context;
            EXPECT_NEAR (static_cast<double> (*b.words[w].startSample), static_cast<double> (*a.words[w].startSample), trip.tolerance) << context;
            // A word without an end gets the next word's start: the format has no
            // way to say "no end" there.
            if (a.words[w].endSample)
            {
                ASSERT_TRUE (b.words[w].endSample.has_value()) << context << " word " << w;
                EXPECT_NEAR (static_cast<double> (*b.words[w].endSample), static_cast<double> (*a.words[w].endSample), trip.tolerance) << context;
            }
            EXPECT_EQ (b.words[w].charStart, a.words[w].charStart) << context;
        }
    }
}

const RoundTrip everyFormat[] { { LyricFileFormat::Lrc, at (0.005) }, { LyricFileFormat::Srt, at (0.0005) + 1 },
                                { LyricFileFormat::Vtt, at (0.0005) + 1 }, { LyricFileFormat::PlainText, 0 } };

TEST (LyricRoundTrip, ImportedFilesKeepTheirLinesWordsAndTimes)
{
    for (const char* name : { "notepad_bom_crlf.lrc", "enhanced_word_tags.lrc", "notepad_unicode_utf16le.lrc", "utf16be.srt",
                              "subtitle_editor.srt", "captions.vtt", "lyrics_with_sections.txt", "windows1252.lrc" })
    {
        const auto imported = LyricTextFile::importFile (test::lyricFixture (name), rate);
        ASSERT_TRUE (imported.success) << name << ": " << imported.errorMessage;
        for (const auto& trip : everyFormat)
            expectSameAfterRoundTrip (imported.lines, trip, std::string (name) + " as " + formatName (trip.format).toStdString());
    }
}

TEST (LyricRoundTrip, WordTimingsWithGapsAndEveryScriptSurviveLrc)
{
    auto first = wordTimed ({ { "\xE5\xA4\x9C\xE7\xA9\xBA", 10.0, 10.4 }, { "\xF0\x9F\x8C\x99", 10.4, 11.0 }, { "nin\xCC\x83" "o", 12.0, 12.3 } });
    auto second = wordTimed ({ { "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", 13.0, std::nullopt }, { "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 13.5, 14.0 } });
    for (auto* line : { &first, &second })
        for (size_t i = 0, pos = 0; i < line->words.size(); ++i)
        {
            const auto n = countCodePoints (utf8Bytes (line->words[i].text));
            line->words[i].charStart = pos;
            line->words[i].charEnd = pos + n;
            pos += n + 1;
        }
    const std::vector<LyricLine> lines { timed ("", 5.0), first, second, timed ("after", 20.0) };
    auto withInstrumental = lines;
    withInstrumental[0].isInstrumental = true;
    for (const auto& trip : everyFormat)
        expectSameAfterRoundTrip (withInstrumental, trip, "words as " + formatName (trip.format).toStdString());
}

TEST (LyricRoundTrip, TheOffsetIsWrittenIntoTheTimes)
{
    // An LRC offset read in, then the document's own offset applied on export:
    // the exported times are where the lyrics are due.
    const auto imported = LyricFormats::importFromText ("[offset:200]\n[00:10.00]<00:10.00>a <00:10.50>b", rate, LyricFileFormat::Lrc, {});
    const auto lrc = LyricFormats::exportToText (imported.lines, rate, LyricFileFormat::Lrc, at (1.0));
    EXPECT_EQ (lrc, "[00:10.80]<00:10.80>a <00:11.30>b \n");
    const auto back = LyricFormats::importFromText (lrc, rate, LyricFileFormat::Lrc, {});
    EXPECT_EQ (back.lines[0].words[1].startSample, at (11.3));
}
} // namespace
} // namespace cvt::tunewright
