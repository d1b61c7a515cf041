/*
 * Turns lyric text into the aligner's sheet: ordered lines plus a flat word list whose entries
 * point back to their line by index. parseSheet reads plain text line by line, turning bracketed
 * lines into section labels that tag the lines after them. planFromLines takes document lines,
 * skips labels and instrumental or empty lines, and records for each kept line its index in the
 * input. Both builders cut lines with tokenizeLine and add words through addWords, so they agree
 * on what counts as a word.
 */
#include "align/LyricSheet.h"

#include "align/LyricTokens.h"

#include <string_view>

namespace cvt::tunewright::align
{
namespace
{
    bool isAsciiSpace (char c) noexcept
    {
        // Space plus the ASCII control characters tab through carriage return (9–13).
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // Document lines are trimmed of the white space an editor leaves behind.
    bool isLineSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    template <typename IsSpace>
    std::string_view trimmed (std::string_view text, IsSpace isSpace) noexcept
    {
        while (! text.empty() && isSpace (text.front()))
            text.remove_prefix (1);
        while (! text.empty() && isSpace (text.back()))
            text.remove_suffix (1);
        return text;
    }

    // "[]" qualifies and gives an empty section name. A lone "[" does not qualify.
    bool isBracketed (std::string_view text) noexcept
    {
        return text.size() > 1 && text.front() == '[' && text.back() == ']';
    }

    // Tokens with no alignable letters, such as digits, stay out of the word list, although their
    // line is still kept.
    void addWords (Sheet& sheet, const std::vector<Token>& tokens, int lineIndex)
    {
        for (const auto& token : tokens)
            if (! token.letters.empty())
                sheet.words.push_back ({ token.text, lineIndex, token.letters });
    }
} // namespace

// Unlike planFromLines, this keeps label lines and lines whose tokens add no words. Lines before
// the first label get an empty section.
Sheet parseSheet (const std::string& text)
{
    Sheet sheet;
    std::string section;
    std::string_view rest (text);

    while (true)
    {
        const auto newline = rest.find ('\n');
        const auto line = trimmed (rest.substr (0, newline), isAsciiSpace);

        if (! line.empty())
        {
            if (isBracketed (line))
            {
                // The label's name without its brackets becomes the section of every following
                // line up to the next label.
                section = std::string (line.substr (1, line.size() - 2));
                sheet.lines.push_back ({ true, std::string (line), section });
            }
            else
            {
                // The index counts every stored line, labels included, which is what
                // SheetWord::lineIndex refers to.
                const auto lineIndex = static_cast<int> (sheet.lines.size());
                sheet.lines.push_back ({ false, std::string (line), section });
                addWords (sheet, tokenizeLine (std::string (line)), lineIndex);
            }
        }

        // The last line is handled even without a trailing newline. Empty input gives an empty
        // sheet.
        if (newline == std::string_view::npos)
            break;
        rest.remove_prefix (newline + 1);
    }
    return sheet;
}

AlignPlan planFromLines (const std::vector<LyricLine>& lines)
{
    AlignPlan plan;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (line.isInstrumental)
            continue;

        // Stored untrimmed. Only the bracket test uses a trimmed view.
        const auto text = line.text.toStdString();
        if (isBracketed (trimmed (text, isLineSpace)))
            continue;

        const auto tokens = tokenizeLine (text);
        if (tokens.empty())
            continue;

        // No labels are added here, so sheet.lines and sourceLine stay parallel: entry k of each
        // describes the same line.
        const auto lineIndex = static_cast<int> (plan.sheet.lines.size());
        plan.sheet.lines.push_back ({ false, text, line.sectionLabel.toStdString() });
        plan.sourceLine.push_back (static_cast<int32_t> (i));
        addWords (plan.sheet, tokens, lineIndex);
    }
    return plan;
}

bool sheetLooksUnspaced (const Sheet& sheet)
{
    if (sheet.words.empty())
        return false;

    size_t longWords = 0;
    for (const auto& word : sheet.words)
        if (word.letters.size() > 17)
            ++longWords;

    // Example: of 8 words, 2 over 17 letters gives 4 × 2 = 8 ≥ 8, so the sheet counts as unspaced.
    // An empty sheet never does.
    return 4 * longWords >= sheet.words.size();
}

} // namespace cvt::tunewright::align
