/*
 * Checks how lyric text becomes alignment input: per-byte symbol ids, splitting a line into tokens
 * with their original text and folded letters, and parsing a whole sheet into lines and words.
 * parseSheet turns raw text into sheet lines, and planFromLines does the same from LyricLine
 * records. Both keep only words that have letters, and each word points back to its line by index.
 * planFromLines also records, for each kept line, where it came from. sheetLooksUnspaced is judged
 * on a parsed sheet.
 */
#include "align/LyricSheet.h"
#include "align/LyricTokens.h"
#include "align/Vocabulary.h"

#include <gtest/gtest.h>

namespace cvt::tunewright::align
{
namespace
{
    // Builds a LyricLine from UTF-8 bytes; with the defaults it is a sung line with no section
    // label.
    LyricLine lineWithText (const char* utf8Text, const char* section = "", bool instrumental = false)
    {
        LyricLine line;
        line.text = juce::String::fromUTF8 (utf8Text);
        line.sectionLabel = section;
        line.isInstrumental = instrumental;
        return line;
    }

    // Projects tokens onto their letters, so a whole line's result compares with one EXPECT_EQ and
    // a failure shows both vectors.
    std::vector<std::string> lettersOf (const std::vector<Token>& tokens)
    {
        std::vector<std::string> letters;
        for (const auto& token : tokens)
            letters.push_back (token.letters);
        return letters;
    }

    // The same projection onto each token's original text.
    std::vector<std::string> textsOf (const std::vector<Token>& tokens)
    {
        std::vector<std::string> texts;
        for (const auto& token : tokens)
            texts.push_back (token.text);
        return texts;
    }
} // namespace

// The symbol at index i must map to id i + 5. For example, 'E' maps to 5 and 'Z', at index 26,
// maps to 31, the last id below kVocabSize.
TEST (Vocabulary, EverySymbolHasTheModelsId)
{
    // The model's character vocabulary from id 5 on.
    const std::string symbols = "ETAONIHSRDLUMWCFGYPBVK'XJQZ";
    for (size_t i = 0; i < symbols.size(); ++i)
        EXPECT_EQ (tokenIdFor (symbols[i]), static_cast<int> (i) + 5) << symbols[i];

    EXPECT_EQ (kDelimId, 4);
    EXPECT_EQ (kBlankId, 0);
    EXPECT_EQ (kVocabSize, 32);
}

TEST (Vocabulary, LowerCaseMapsToUpperCaseAndEverythingElseHasNoId)
{
    // Every lower-case letter must share the id of its upper-case form.
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ (tokenIdFor (c), tokenIdFor (static_cast<char> (c - 'a' + 'A'))) << c;

    // Digits, space, '|' and other punctuation have no id, although the apostrophe does (it is in
    // the vocabulary above).
    for (const char c : std::string ("0123456789 |-_.,!?\"`@[]\t\n"))
        EXPECT_EQ (tokenIdFor (c), -1) << static_cast<int> (c);
    // Bytes of 0x80 and above, which UTF-8 uses only inside multi-byte sequences, have no id;
    // neither does NUL.
    EXPECT_EQ (tokenIdFor (static_cast<char> (0xC3)), -1);
    EXPECT_EQ (tokenIdFor (static_cast<char> (0x80)), -1);
    EXPECT_EQ (tokenIdFor ('\0'), -1);
}

TEST (LyricTokens, LineCases)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> texts;
        std::vector<std::string> letters;
    };
    // Each case gives the raw line, the token texts with their original spelling and punctuation,
    // and the letters, upper-cased and limited to vocabulary symbols. "1999" keeps a token with
    // empty letters while "..." yields no token, so empty letters alone do not decide whether a
    // token exists. Hyphens vanish from the letters (OHOHOH) and apostrophes stay (ROCK'N'ROLL).
    // Tabs, CR, LF, vertical tab, form feed and the two-byte sequence in the no/break/space case
    // all separate words.
    const std::vector<Case> cases = {
        { "Don\xE2\x80\x99t stop", { "Don\xE2\x80\x99t", "stop" }, { "DON'T", "STOP" } },
        { "\xE2\x80\x98" "Cause I said", { "\xE2\x80\x98" "Cause", "I", "said" }, { "'CAUSE", "I", "SAID" } },
        { "Caf\xC3\xA9 au lait", { "Caf\xC3\xA9", "au", "lait" }, { "CAFE", "AU", "LAIT" } },
        { "Stra\xC3\x9F" "e", { "Stra\xC3\x9F" "e" }, { "STRASSE" } },
        { "\xC3\x86ther \xC3\xBE\xC3\xB3r \xC3\x90" "e", { "\xC3\x86ther", "\xC3\xBE\xC3\xB3r", "\xC3\x90" "e" }, { "AETHER", "THOR", "DE" } },
        { "na\xC3\xAFve voil\xC3\xA0 se\xC3\xB1or", { "na\xC3\xAFve", "voil\xC3\xA0", "se\xC3\xB1or" }, { "NAIVE", "VOILA", "SENOR" } },
        { "1999", { "1999" }, { "" } },
        { "2 \xC3\x97 3", { "2", "\xC3\x97", "3" }, { "", "", "" } },
        { "rock'n'roll", { "rock'n'roll" }, { "ROCK'N'ROLL" } },
        { "...", {}, {} },
        { "\xE2\x80\x94 & !! ... \xE2\x80\x9C\xE2\x80\x9D", {}, {} },
        { "\xE2\x80\x9CHello,\xE2\x80\x9D she said!", { "\xE2\x80\x9CHello,\xE2\x80\x9D", "she", "said!" }, { "HELLO", "SHE", "SAID" } },
        { "  one\t\ttwo\r\n\x0B" "three\x0C", { "one", "two", "three" }, { "ONE", "TWO", "THREE" } },
        { "no\xC2\xA0" "break\xC2\xA0\xC2\xA0space", { "no", "break", "space" }, { "NO", "BREAK", "SPACE" } },
        { "\xD0\x9B\xD1\x8E\xD0\xB1\xD0\xBE\xD0\xB2\xD1\x8C", { "\xD0\x9B\xD1\x8E\xD0\xB1\xD0\xBE\xD0\xB2\xD1\x8C" }, { "" } },
        { "oh-oh-oh", { "oh-oh-oh" }, { "OHOHOH" } },
        { "", {}, {} },
        { " \t ", {}, {} },
    };

    for (const auto& c : cases)
    {
        // Streaming the line into each expectation labels a failure with the case that caused it.
        const auto tokens = tokenizeLine (c.line);
        EXPECT_EQ (textsOf (tokens), c.texts) << c.line;
        EXPECT_EQ (lettersOf (tokens), c.letters) << c.line;
    }
}

TEST (LyricTokens, BrokenUtf8NeverSwallowsASpaceOrAWord)
{
    // A lead byte cut short by a space, and a stray continuation byte: each
    // stays a piece of its own, and the words around it survive.
    const auto tokens = tokenizeLine ("love\xE2 me \x80 tender");
    // The cut-short byte stays in the text of "love" but adds nothing to its letters. The stray
    // byte becomes a token of its own with empty letters.
    EXPECT_EQ (textsOf (tokens), (std::vector<std::string> { "love\xE2", "me", "\x80", "tender" }));
    EXPECT_EQ (lettersOf (tokens), (std::vector<std::string> { "LOVE", "ME", "", "TENDER" }));
}

TEST (LyricSheet, ParseSheetFollowsSectionsAndSkipsEmptyLines)
{
    // The label is trimmed, CRLF ends a line, and the empty and whitespace-only lines are dropped.
    // That leaves five lines: the label, "Hello 1999 world", "...", the second label and "La la".
    const auto sheet = parseSheet ("  [Verse 2]  \r\nHello 1999 world\n\n   \n...\n[Chorus]\nLa la\n");

    ASSERT_EQ (sheet.lines.size(), 5u);
    EXPECT_TRUE (sheet.lines[0].isSection);
    EXPECT_EQ (sheet.lines[0].text, "[Verse 2]");
    EXPECT_EQ (sheet.lines[0].section, "Verse 2");
    EXPECT_FALSE (sheet.lines[1].isSection);
    EXPECT_EQ (sheet.lines[1].text, "Hello 1999 world");
    // A label passes its name, without brackets, to itself and to each following line until the
    // next label.
    EXPECT_EQ (sheet.lines[1].section, "Verse 2");
    // A line of punctuation is still a sheet line, only without words.
    EXPECT_EQ (sheet.lines[2].text, "...");
    EXPECT_TRUE (sheet.lines[3].isSection);
    EXPECT_EQ (sheet.lines[4].section, "Chorus");

    ASSERT_EQ (sheet.words.size(), 4u);
    EXPECT_EQ (sheet.words[0].text, "Hello");
    EXPECT_EQ (sheet.words[0].lineIndex, 1);
    EXPECT_EQ (sheet.words[1].letters, "WORLD");
    EXPECT_EQ (sheet.words[1].lineIndex, 1);
    EXPECT_EQ (sheet.words[2].letters, "LA");
    EXPECT_EQ (sheet.words[2].lineIndex, 4);
    EXPECT_EQ (sheet.words[3].lineIndex, 4);
}

TEST (LyricSheet, ParseSheetOfNothing)
{
    // Empty input and input of only blank or whitespace lines give no lines at all.
    EXPECT_TRUE (parseSheet ("").lines.empty());
    EXPECT_TRUE (parseSheet ("\n \n\t\n").lines.empty());
}

TEST (LyricSheet, PlanFromLinesKeepsOnlySungLinesAndRemembersTheirSource)
{
    const std::vector<LyricLine> lines = {
        lineWithText ("[Verse 2]"),                       // 0: label, skipped
        lineWithText ("  Hello 1999 world ", "Verse 2"),  // 1
        lineWithText ("Guitar solo", "", true),           // 2: instrumental, skipped
        lineWithText ("..."),                             // 3: no tokens, skipped
        lineWithText ("1999"),                            // 4: a sheet line without words
        lineWithText ("\t[Chorus]\r\n"),                  // 5: label after trimming, skipped
        lineWithText ("[x"),                              // 6: not a label
        lineWithText ("["),                               // 7: not a label, but no tokens either
        lineWithText ("Caf\xC3\xA9 au lait", "Chorus"),   // 8
    };

    const auto plan = planFromLines (lines);
    // sourceLine holds, for each kept line, its index in the input vector.
    EXPECT_EQ (plan.sourceLine, (std::vector<int32_t> { 1, 4, 6, 8 }));
    ASSERT_EQ (plan.sheet.lines.size(), 4u);
    for (const auto& line : plan.sheet.lines)
        EXPECT_FALSE (line.isSection);
    // Text is kept untrimmed, and the section comes from the LyricLine's sectionLabel, not from a
    // preceding label line.
    EXPECT_EQ (plan.sheet.lines[0].text, "  Hello 1999 world ");
    EXPECT_EQ (plan.sheet.lines[0].section, "Verse 2");
    EXPECT_EQ (plan.sheet.lines[1].text, "1999");
    EXPECT_EQ (plan.sheet.lines[3].text, "Caf\xC3\xA9 au lait");
    EXPECT_EQ (plan.sheet.lines[3].section, "Chorus");

    struct Expected
    {
        const char* letters;
        int lineIndex;
    };
    const std::vector<Expected> expected = { { "HELLO", 0 }, { "WORLD", 0 }, { "X", 2 }, { "CAFE", 3 }, { "AU", 3 }, { "LAIT", 3 } };
    ASSERT_EQ (plan.sheet.words.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (plan.sheet.words[i].letters, expected[i].letters);
        EXPECT_EQ (plan.sheet.words[i].lineIndex, expected[i].lineIndex);
    }
    // A word's text keeps the original UTF-8 while its letters are folded to CAFE.
    EXPECT_EQ (plan.sheet.words[3].text, "Caf\xC3\xA9");
}

TEST (LyricSheet, PlanFromNothingSingable)
{
    // One line for each reason to skip (a label, no tokens, instrumental), so all three outputs
    // are empty.
    const auto plan = planFromLines ({ lineWithText ("[Intro]"), lineWithText ("..."), lineWithText ("Solo", "", true) });
    EXPECT_TRUE (plan.sheet.lines.empty());
    EXPECT_TRUE (plan.sheet.words.empty());
    EXPECT_TRUE (plan.sourceLine.empty());
}

TEST (LyricSheet, UnspacedLyrics)
{
    struct Case
    {
        const char* text;
        bool unspaced;
    };
    // A sheet with no lines or no words counts as spaced.
    const std::vector<Case> cases = {
        { "", false },
        { "...\n1999", false },
        { "Iwannaholdyourhandnow\nandifeelsoaliveinside", true },
        // 18 letters is long, 17 is not.
        { "abcdefghijklmnopqr b c d", true },
        { "abcdefghijklmnopq b c d", false },
        // One long word in four is a quarter; one in five is not.
        { "abcdefghijklmnopqr b c d e", false },
        { "Hello there my friend\nhow are you", false },
    };
    // The text is parsed first, so blank lines and wordless tokens follow parseSheet's rules
    // before the check.
    for (const auto& c : cases)
        EXPECT_EQ (sheetLooksUnspaced (parseSheet (c.text)), c.unspaced) << c.text;
}

} // namespace cvt::tunewright::align
