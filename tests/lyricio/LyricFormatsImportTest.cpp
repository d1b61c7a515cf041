// Reading lyric text: format detection, LRC (several tags on a line, offset,
// word tags, metadata), SRT and WebVTT (cue numbers, identifiers, settings,
// styling), plain text, and input that is broken or hostile.
#include "lyricio/LyricTestSupport.h"

#include "document/WordCharRanges.h"
#include "lyricio/LyricFormats.h"

#include <random>

namespace cvt::tunewright
{
namespace
{
using test::at;
using test::rate;
using test::utf8;

LyricImportResult import (const juce::String& text, LyricFileFormat format = LyricFileFormat::Detect, const juce::String& extension = {})
{
    auto result = LyricFormats::importFromText (text, rate, format, extension);
    EXPECT_TRUE (result.success);
    return result;
}

TEST (LyricImport, DetectionUsesTheExtensionFirstThenTheContent)
{
    struct Case
    {
        const char* text;
        const char* extension;
        LyricFileFormat expected;
        size_t lines;
    };
    for (const auto& c : { Case { "[00:01.00]x", ".txt", LyricFileFormat::PlainText, 1 },
                           Case { "hello", ".LRC", LyricFileFormat::Lrc, 0 },
                           Case { "hello", ".Srt", LyricFileFormat::Srt, 0 },
                           Case { "[00:01.00]x", ".vtt", LyricFileFormat::Vtt, 0 },
                           Case { "WEBVTT\n\n00:01.000 --> 00:02.000\nx", ".lyrics", LyricFileFormat::Vtt, 1 },
                           Case { "1\n00:00:01,000 --> 00:00:02,000\nx", "", LyricFileFormat::Srt, 1 },
                           Case { "[00:01.00]x", ".md", LyricFileFormat::Lrc, 1 },
                           Case { "hello", "", LyricFileFormat::PlainText, 1 } })
    {
        const auto result = import (c.text, LyricFileFormat::Detect, c.extension);
        EXPECT_EQ (result.format, c.expected) << c.text << " " << c.extension;
        EXPECT_EQ (result.lines.size(), c.lines) << c.text << " " << c.extension;
    }
}

TEST (LyricImport, LyricsThatOnlyLookTimedAreReadAsPlainText)
{
    // Brackets and a colon make the content look like LRC, but no line is timed.
    const auto result = import ("[Chorus]\nNote: sing softly\nLa la la", LyricFileFormat::Detect, ".lyrics");
    EXPECT_EQ (result.format, LyricFileFormat::PlainText);
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "[Chorus]", "Note: sing softly", "La la la" }));

    // A given format is used as given, even when it finds nothing.
    EXPECT_TRUE (import ("[Chorus]\nLa", LyricFileFormat::Lrc).lines.empty());
    EXPECT_TRUE (import ("[Chorus]\nLa", LyricFileFormat::Detect, ".lrc").lines.empty());
}

TEST (LyricImport, ByteOrderMarkAndLineEndsDoNotMatter)
{
    const juce::String lrc ("[ti:x]\n[00:01.00]one\n\n[00:02.50]two\n");
    for (auto format : { LyricFileFormat::Lrc, LyricFileFormat::PlainText })
    {
        const auto plain = import (lrc, format);
        for (const auto& variant : { utf8 ("\xEF\xBB\xBF") + lrc, lrc.replace ("\n", "\r\n"), lrc.replace ("\n", "\r"),
                                     utf8 ("\xEF\xBB\xBF") + lrc.replace ("\n", "\r\n") })
        {
            const auto other = import (variant, format);
            EXPECT_EQ (test::textsOf (other.lines), test::textsOf (plain.lines));
            EXPECT_EQ (test::startsOf (other.lines), test::startsOf (plain.lines));
        }
    }
}

TEST (LyricImport, LrcLinesAreSortedAndEachEndsWhereTheNextStarts)
{
    const auto result = import ("[00:12.50][01:02.00]chorus\n[00:05.00]\n[00:30.00]verse", LyricFileFormat::Lrc);
    const auto& lines = result.lines;
    ASSERT_EQ (lines.size(), 4u);
    EXPECT_EQ (test::textsOf (lines), (std::vector<juce::String> { "", "chorus", "verse", "chorus" }));
    EXPECT_EQ (test::startsOf (lines), (std::vector<std::optional<int64_t>> { at (5), at (12.5), at (30), at (62) }));
    EXPECT_EQ (lines[1].endSample, at (30));
    EXPECT_FALSE (lines[3].endSample.has_value());
    EXPECT_TRUE (lines[0].isInstrumental);
    EXPECT_FALSE (lines[1].isInstrumental);
    for (const auto& line : lines)
    {
        EXPECT_EQ (line.timingLevel, TimingLevel::Line);
        EXPECT_EQ (line.provenance, Provenance::Imported);
        EXPECT_EQ (line.revision, 1);
        EXPECT_TRUE (line.id.isEmpty());
    }
}

TEST (LyricImport, LrcLinesAtTheSameTimeKeepTheirFileOrder)
{
    const auto result = import ("[00:01.00]first\n[00:01.00]second\n[00:01.00]third", LyricFileFormat::Lrc);
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "first", "second", "third" }));
}

TEST (LyricImport, LrcTagsThatAreNotTimesVoidTheirLine)
{
    struct Case
    {
        const char* line;
        size_t lines;
    };
    for (const auto& c : { Case { "[ar:Someone]", 0 },
                           Case { "[00:12.50][xx]text", 0 },
                           Case { "[00:12.50] [00:13.00]text", 1 },  // tags must follow each other directly
                           Case { "[ 00:12.50 ]spaced", 1 },
                           Case { "[00:12]whole seconds", 1 },
                           Case { "[00:12.5abc]trailing junk in the tag", 1 },
                           Case { "[00:12.50", 0 },
                           Case { "text [00:12.50]", 0 },
                           Case { "[-1:00.00]negative minutes", 0 },
                           Case { "[00:-5]negative seconds", 0 },
                           Case { "[00:+-5]two signs", 0 },
                           Case { "[99999999999:00.00]minutes beyond int", 0 },
                           Case { "[00:1e400]seconds beyond double", 0 },
                           Case { "[00:inf]infinite", 0 },
                           Case { "[00:nan]not a number", 0 },
                           Case { "[6001:00.00]beyond 100 hours", 0 },
                           Case { "[5999:59.99]just under 100 hours", 1 } })
        EXPECT_EQ (import (c.line, LyricFileFormat::Lrc).lines.size(), c.lines) << c.line;

    EXPECT_EQ (import ("[00:12.50] [00:13.00]text", LyricFileFormat::Lrc).lines[0].text, "[00:13.00]text");
}

TEST (LyricImport, APositiveLrcOffsetMakesLyricsAppearSooner)
{
    struct Case
    {
        const char* offsetTag;
        double expectedStart;
        int64_t expectedShift;
    };
    for (const auto& c : { Case { "[offset:500]", 0.5, -at (0.5) },
                           Case { "[offset:+250]", 0.75, -at (0.25) },
                           Case { "[offset: -2000]", 3.0, at (2.0) },
                           Case { "[offset:2000]", 0.0, -at (2.0) },  // clamped at the start of the song
                           Case { "[Offset:100]", 0.9, -at (0.1) },
                           Case { "[offset:abc]", 1.0, 0 },
                           Case { "[offset:99999999999999999999999]", 0.0, -at (360000) } })
    {
        const auto result = import (juce::String (c.offsetTag) + "\n[00:01.00]a", LyricFileFormat::Lrc);
        ASSERT_EQ (result.lines.size(), 1u) << c.offsetTag;
        EXPECT_EQ (result.lines[0].startSample, at (c.expectedStart)) << c.offsetTag;
        EXPECT_EQ (result.offsetSamples, c.expectedShift) << c.offsetTag;
    }

    // The offset in force when a line is read applies to it.
    const auto changing = import ("[00:10.00]before\n[offset:1000]\n[00:20.00]after", LyricFileFormat::Lrc);
    EXPECT_EQ (test::startsOf (changing.lines), (std::vector<std::optional<int64_t>> { at (10), at (19) }));
}

TEST (LyricImport, LrcWordTagsMakeAWordTimedLine)
{
    const auto result = import ("[00:01.00]<00:01.00>Hel <00:01.50>lo<00:02.00>", LyricFileFormat::Lrc);
    ASSERT_EQ (result.lines.size(), 1u);
    const auto& line = result.lines[0];
    EXPECT_EQ (line.text, "Hel lo");
    EXPECT_EQ (line.timingLevel, TimingLevel::Word);
    ASSERT_EQ (line.words.size(), 2u);
    EXPECT_EQ (line.words[0].text, "Hel");
    EXPECT_EQ (line.words[0].startSample, at (1.0));
    EXPECT_EQ (line.words[0].endSample, at (1.5));
    EXPECT_EQ (line.words[1].startSample, at (1.5));
    EXPECT_EQ (line.words[1].endSample, at (2.0));
    EXPECT_EQ (line.words[1].charStart, 4u);
    EXPECT_EQ (line.words[1].charEnd, 6u);
}

TEST (LyricImport, LrcWordTagsInEveryScriptGetCodePointRanges)
{
    const auto result = import (utf8 ("[00:01.00]lead-in <00:01.00>\xE5\xA4\x9C\xE7\xA9\xBA <00:01.40>\xF0\x9F\x8C\x99\xF0\x9F\x8F\xBB "
                                "<00:02.00>nin\xCC\x83" "o <00:02.50><00:03.00>fin"),
                                LyricFileFormat::Lrc);
    const auto& line = result.lines.at (0);
    EXPECT_EQ (line.text, utf8 ("\xE5\xA4\x9C\xE7\xA9\xBA \xF0\x9F\x8C\x99\xF0\x9F\x8F\xBB nin\xCC\x83" "o fin"));  // the lead-in is dropped
    ASSERT_EQ (line.words.size(), 4u);
    const std::vector<std::pair<uint64_t, uint64_t>> expected { { 0, 2 }, { 3, 5 }, { 6, 11 }, { 12, 15 } };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (line.words[i].charStart, expected[i].first) << i;
        EXPECT_EQ (line.words[i].charEnd, expected[i].second) << i;
        EXPECT_TRUE (isValidWordCharRange (line.text, line.words[i])) << i;
    }
    EXPECT_EQ (line.words[2].endSample, at (2.5));  // an empty tag only closes the word before it
    EXPECT_EQ (line.words[3].startSample, at (3.0));
    EXPECT_FALSE (line.words[3].endSample.has_value());
}

TEST (LyricImport, AnOpenLastWordEndsWithItsLineButAfterAtMostFourSeconds)
{
    const auto result = import ("[00:01.00]<00:01.00>Oh <00:02.00>oh\n"
                                "[00:03.00]<00:03.00>long <00:03.50>break\n"
                                "[00:20.00]<00:20.00>closed<00:20.40>\n"
                                "[00:22.00]<00:22.00>last <00:22.50>line",
                                LyricFileFormat::Lrc);
    ASSERT_EQ (result.lines.size(), 4u);
    EXPECT_EQ (result.lines[0].words[1].endSample, at (3.0));   // up to the next line
    EXPECT_EQ (result.lines[1].words[1].endSample, at (7.5));   // not across a 16 s break
    EXPECT_EQ (result.lines[2].words[0].endSample, at (20.4));  // a closing tag is kept
    EXPECT_FALSE (result.lines[3].words[1].endSample.has_value());
}

TEST (LyricImport, LrcWordTagsFollowTheOffsetAndTheRepeatsOfTheirLine)
{
    const auto offset = import ("[offset:-500]\n[00:01.00]<00:01.00>a <00:01.50>b", LyricFileFormat::Lrc);
    EXPECT_EQ (offset.lines[0].words[0].startSample, at (1.5));
    EXPECT_EQ (offset.lines[0].words[1].startSample, at (2.0));

    // A chorus sung twice, word-timed for its first time: the repeat's words move with it.
    const auto repeated = import ("[00:10.00][01:10.00]<00:10.00>la <00:10.50>la", LyricFileFormat::Lrc);
    ASSERT_EQ (repeated.lines.size(), 2u);
    EXPECT_EQ (repeated.lines[0].words[1].startSample, at (10.5));
    EXPECT_EQ (repeated.lines[1].words[0].startSample, at (70.0));
    EXPECT_EQ (repeated.lines[1].words[1].startSample, at (70.5));

    // Written for the second time instead.
    const auto second = import ("[00:10.00][01:10.00]<01:10.00>la <01:10.50>la", LyricFileFormat::Lrc);
    EXPECT_EQ (second.lines[0].words[1].startSample, at (10.5));
    EXPECT_EQ (second.lines[1].words[1].startSample, at (70.5));
}

TEST (LyricImport, TextWithAngleBracketsThatAreNotWordTagsStaysAsItIs)
{
    for (const char* text : { "I <3 you", "a <b> c", "<> empty", "x <00:01.00" })
    {
        const auto result = import (juce::String ("[00:01.00]") + text, LyricFileFormat::Lrc);
        ASSERT_EQ (result.lines.size(), 1u) << text;
        EXPECT_EQ (result.lines[0].text, text);
        EXPECT_EQ (result.lines[0].timingLevel, TimingLevel::Line) << text;
        EXPECT_TRUE (result.lines[0].words.empty());
    }
}

TEST (LyricImport, SrtCuesWithNumbersJoinedTextAndStyling)
{
    const auto result = import ("1\n00:00:01,000 --> 00:00:02,500\nFirst <i>line</i>\nsecond line\n\n"
                                "2\r\n00:00:03.000 --> 00:00:04,000 X1:10 X2:20\r\n{\\an8}<font color=\"#fff\">Top</font>\r\n",
                                LyricFileFormat::Srt);
    ASSERT_EQ (result.lines.size(), 2u);
    EXPECT_EQ (result.lines[0].text, "First line second line");
    EXPECT_EQ (result.lines[0].startSample, at (1.0));
    EXPECT_EQ (result.lines[0].endSample, at (2.5));
    EXPECT_EQ (result.lines[0].timingLevel, TimingLevel::Line);
    EXPECT_EQ (result.lines[1].text, "Top");
    EXPECT_EQ (result.lines[1].endSample, at (4.0));
}

TEST (LyricImport, SubtitleTimestampsAndBrokenCues)
{
    struct Case
    {
        const char* timing;
        std::optional<double> start;
        std::optional<double> end;
    };
    for (const auto& c : { Case { "00:01.000 --> 00:02.000 align:start", 1.0, 2.0 },
                           Case { "01:02.500 --> 01:03,000", 62.5, 63.0 },
                           Case { "1:2:3.5 --> 1:2:4", 3723.5, 3724.0 },
                           Case { "00:00:05,000 --> 00:00:04,000", 5.0, std::nullopt },  // ends before it starts: no end
                           Case { "00:00:-1,000 --> 00:00:02,000", std::nullopt, std::nullopt },
                           Case { "-01:00:00,000 --> 00:00:02,000", std::nullopt, std::nullopt },
                           Case { "99999999999:00:00,000 --> 00:00:02,000", std::nullopt, std::nullopt },
                           Case { "101:00:00,000 --> 102:00:00,000", std::nullopt, std::nullopt },
                           Case { "00:00:01,000 --> soon", std::nullopt, std::nullopt },
                           Case { "--> 00:00:01,000", std::nullopt, std::nullopt } })
    {
        const auto result = import (juce::String (c.timing) + "\ntext\n", LyricFileFormat::Srt);
        if (! c.start)
        {
            EXPECT_TRUE (result.lines.empty()) << c.timing;
            continue;
        }
        ASSERT_EQ (result.lines.size(), 1u) << c.timing;
        EXPECT_EQ (result.lines[0].startSample, at (*c.start)) << c.timing;
        EXPECT_EQ (result.lines[0].endSample, c.end ? std::optional<int64_t> (at (*c.end)) : std::nullopt) << c.timing;
    }
}

TEST (LyricImport, WebVttHeaderIdentifiersVoicesAndReferences)
{
    const auto result = import ("WEBVTT Kind: captions\n\nNOTE a comment\n\ncue-1\n00:01.000 --> 00:02.000 line:0 align:end\n"
                                "<v Roger Bingham>We &amp; you</v>\n\n00:00:03.000 --> 00:00:04.000\n"
                                "<c.yellow>Sing</c> <00:00:03.500><b>now</b> &lt;3 &#x1F3B5;\n",
                                LyricFileFormat::Detect, ".vtt");
    EXPECT_EQ (result.format, LyricFileFormat::Vtt);
    ASSERT_EQ (result.lines.size(), 2u);
    EXPECT_EQ (result.lines[0].text, "We & you");
    EXPECT_EQ (result.lines[0].startSample, at (1.0));
    EXPECT_EQ (result.lines[1].text, utf8 ("Sing now <3 \xF0\x9F\x8E\xB5"));
}

TEST (LyricImport, PlainTextKeepsEveryNonEmptyLineUntimed)
{
    const auto result = import ("\n  [Verse]  \n\tfirst\t\n\n\nsecond\n   \n", LyricFileFormat::PlainText);
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "[Verse]", "first", "second" }));
    for (const auto& line : result.lines)
    {
        EXPECT_EQ (line.timingLevel, TimingLevel::Untimed);
        EXPECT_FALSE (line.startSample.has_value());
        EXPECT_EQ (line.provenance, Provenance::Imported);
    }
    EXPECT_TRUE (import ("", LyricFileFormat::PlainText).lines.empty());
}

TEST (LyricImport, UnusableSampleRatesMean44100)
{
    for (double unusable : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        const auto result = LyricFormats::importFromText ("[00:02.00]x", unusable, LyricFileFormat::Lrc, {});
        EXPECT_EQ (result.lines.at (0).startSample, 88200);
    }
    const auto huge = LyricFormats::importFromText ("[00:02.00]<00:02.00>x\n00:00:01,000 --> 00:00:02,000", 1.0e300,
                                                    LyricFileFormat::Lrc, {});
    EXPECT_EQ (huge.lines.at (0).startSample, std::numeric_limits<int64_t>::max());
}

TEST (LyricImport, GarbageInEveryFormatGivesValidTextAndNoCrash)
{
    std::mt19937 random (20240611);
    std::uniform_int_distribution<int> byte (1, 255);
    // Random bytes with the characters the readers look for sprinkled in.
    const std::string alphabet = "[]<>:.,-->\n\r 0123456789WEBVTT&;{}\\";
    for (int round = 0; round < 200; ++round)
    {
        std::string bytes;
        const int length = 1 + round * 7;
        for (int i = 0; i < length; ++i)
            bytes.push_back (random() % 3 == 0 ? static_cast<char> (byte (random)) : alphabet[random() % alphabet.size()]);
        // As the framework builds strings from outside bytes (constructing one
        // from invalid UTF-8 through a bare pointer is not safe in JUCE).
        const auto text = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
        for (auto format : { LyricFileFormat::Detect, LyricFileFormat::PlainText, LyricFileFormat::Lrc, LyricFileFormat::Srt,
                             LyricFileFormat::Vtt })
        {
            const auto result = LyricFormats::importFromText (text, rate, format, {});
            EXPECT_TRUE (result.success);
            test::expectValidUtf8 (result.lines);
            for (const auto& line : result.lines)
            {
                for (const auto& word : line.words)
                {
                    if (word.charStart)
                    {
                        EXPECT_TRUE (isValidWordCharRange (line.text, word));
                    }
                }
            }
        }
    }
}

TEST (LyricImport, OneHugeLineIsReadInLinearTime)
{
    // Each of these would take hours if a reader searched the rest of the line
    // once per tag or bracket.
    const auto repeat = [] (const std::string& piece, size_t bytes)
    {
        std::string out;
        out.reserve (bytes + piece.size());
        while (out.size() < bytes)
            out += piece;
        return juce::String::fromUTF8 (out.data(), static_cast<int> (out.size()));
    };
    constexpr size_t fourMegabytes = 4 * 1024 * 1024;  // the largest lyric file that is read

    // 160,000 words on one line (the words themselves make this the slowest case).
    constexpr size_t twoMegabytes = 2 * 1024 * 1024;
    const auto words = LyricFormats::importFromText ("[00:01.00]" + repeat ("<00:01.00>la ", twoMegabytes), rate, LyricFileFormat::Lrc, {});
    ASSERT_EQ (words.lines.size(), 1u);
    EXPECT_EQ (words.lines[0].words.size(), twoMegabytes / 13 + 1);
    EXPECT_EQ (words.lines[0].words.back().charEnd, words.lines[0].words.size() * 3 - 1);

    EXPECT_EQ (LyricFormats::importFromText (repeat ("[00:01.00]", fourMegabytes / 4), rate, LyricFileFormat::Lrc, {}).lines.size(),
               fourMegabytes / 40 + 1);
    for (const char* piece : { "[", "<", "<i", "&", "{\\", "-->", "a" })
        for (auto format : { LyricFileFormat::Lrc, LyricFileFormat::Srt, LyricFileFormat::Vtt, LyricFileFormat::PlainText })
            EXPECT_TRUE (LyricFormats::importFromText ("00:01.000 --> 00:02.000\n" + repeat (piece, fourMegabytes), rate, format, {}).success);
}
} // namespace
} // namespace cvt::tunewright
