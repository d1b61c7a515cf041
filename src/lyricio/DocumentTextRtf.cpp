// RTF to plain text; see DocumentTextRtf.h.
#include "lyricio/DocumentTextRtf.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/DocumentTextCodePages.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <map>
#include <vector>

namespace cvt::tunewright::DocumentText
{

namespace
{
// Groups whose text is not part of the body.
constexpr std::string_view skippedDestinations[] {
    "annotation", "atnauthor", "atnid", "author", "bkmkend", "bkmkstart", "blipuid", "colorschememapping",
    "colortbl", "comment", "company", "datastore", "docvar", "doccomm", "expandedcolortbl", "falt",
    "fchars", "filetbl", "fldinst", "footer", "footerf", "footerl", "footerr", "footnote",
    "formfield", "generator", "header", "headerf", "headerl", "headerr", "info", "keywords",
    "latentstyles", "lchars", "leveltext", "levelnumbers", "listoverridetable", "listtable", "listtext", "mmathPr",
    "nonshppict", "objclass", "objdata", "operator", "panose", "passwordhash", "pgdsctbl", "pict",
    "pntext", "pntxta", "pntxtb", "protusertbl", "revtbl", "rsidtbl", "shpinst", "sn",
    "stylesheet", "subject", "sv", "template", "themedata", "title", "userprops", "xmlnstbl"
};

// This is a linear, case-sensitive search of the table, made for each control word that no earlier
// branch of controlWord handles.
bool isSkippedDestination (std::string_view word)
{
    return std::find (std::begin (skippedDestinations), std::end (skippedDestinations), word) != std::end (skippedDestinations);
}

// Deeper nesting than this is not from a word processor; it is only counted.
constexpr size_t maxGroupDepth = 4096;

struct GroupState
{
    int unicodeFallbackLength = 1;  // \ucN: characters that follow \uN for readers without Unicode
    std::string codePage = "WINDOWS-1252";
    bool skip = false;              // a group whose text is not body text
    bool fontTable = false;
};

// Reads the bytes in one pass. Text arrives either as code-page bytes, which are buffered and
// decoded in runs, or as code points, and it collects as UTF-8 in out.
class RtfReader
{
public:
    explicit RtfReader (std::string_view bytes) : in (bytes) {}

    // The loop ends at the end of input or when the document's own group closes; anything after
    // that closing brace is ignored.
    juce::String read()
    {
        while (pos < in.size())
        {
            const char c = in[pos];
            if (c == '{')
                openGroup();
            else if (c == '}')
            {
                // rtfText starts reading just after the document's opening brace, so the stack is
                // empty at the document level and its matching '}' ends the read.
                if (! closeGroup())
                    break;
            }
            else if (c == '\\')
                readControl();
            else
            {
                ++pos;
                // Line ends in the file are formatting; \par makes paragraphs.
                if (c != '\r' && c != '\n')
                    fallbackOr ([&] { emitByte (static_cast<unsigned char> (c)); });
            }
        }
        // Pending bytes are decoded and a high surrogate still waiting becomes U+FFFD, in that
        // order.
        flushBytes();
        flushSurrogate();
        return stringFromValidUtf8 (out);
    }

private:
    std::string_view in;
    size_t pos = 0;
    GroupState state;
    std::vector<GroupState> stack;
    // Past maxGroupDepth, braces only move this count and leave state as it is, so the stack never
    // holds more than 4096 entries.
    size_t uncountedDepth = 0;
    // Font number to code page, filled from \fcharset inside the font table.
    std::map<int, std::string> fontCodePages;
    std::string documentCodePage = "WINDOWS-1252";
    // The font most recently named by \f inside the font table, which \fcharset attaches to; -1
    // until the first one.
    int tableFont = -1;
    int pendingFallback = 0;
    // Zero means no high surrogate is waiting.
    uint32_t pendingHighSurrogate = 0;
    // Bytes in a code page wait for the character they end: the two bytes of
    // a Japanese or Chinese character often come as two \'hh escapes.
    std::string pendingBytes;
    // The code page that pendingBytes are in.
    std::string pendingCodePage;
    std::string out;

    void openGroup()
    {
        ++pos;
        // A brace ends any fallback still being counted, so fallback characters never reach across
        // a group boundary.
        pendingFallback = 0;
        if (stack.size() >= maxGroupDepth)
        {
            ++uncountedDepth;
            return;
        }
        stack.push_back (state);
    }

    bool closeGroup()
    {
        ++pos;
        pendingFallback = 0;
        // The counted depth is unwound first, so each extra '}' matches an uncounted '{' before
        // any saved state is restored.
        if (uncountedDepth > 0)
        {
            --uncountedDepth;
            return true;
        }
        if (stack.empty())
            return false;  // the document's own group has ended
        state = stack.back();
        stack.pop_back();
        return true;
    }

    // The characters after \uN stand in for it in older readers: skip them.
    template <typename Emit>
    void fallbackOr (Emit&& emit)
    {
        if (pendingFallback > 0)
        {
            --pendingFallback;
            return;
        }
        emit();
    }

    void readControl()
    {
        ++pos;
        if (pos >= in.size())
            return;
        const char c = in[pos];
        if (std::isalpha (static_cast<unsigned char> (c)))
        {
            const size_t start = pos;
            // A run of more than 32 letters is cut there; the letters after the cut are read as
            // text.
            while (pos < in.size() && pos - start < 32 && std::isalpha (static_cast<unsigned char> (in[pos])))
                ++pos;
            const auto word = in.substr (start, pos - start);

            bool hasParameter = false;
            bool negative = false;
            long parameter = 0;
            if (pos < in.size() && in[pos] == '-')
            {
                negative = true;
                ++pos;
            }
            const size_t digitsStart = pos;
            while (pos < in.size() && std::isdigit (static_cast<unsigned char> (in[pos])))
            {
                // Only the first ten digits are accumulated; any further digits are consumed and
                // dropped.
                if (pos - digitsStart < 10)
                    parameter = parameter * 10 + (in[pos] - '0');
                ++pos;
            }
            hasParameter = pos > digitsStart;
            if (negative)
                parameter = -parameter;
            if (pos < in.size() && in[pos] == ' ')
                ++pos;
            controlWord (word, hasParameter, parameter);
            return;
        }

        ++pos;
        switch (c)
        {
            case '\'':
            {
                // A \' escape cut short at the end of input gives -1. A non-hex digit gives a
                // negative sum: "\'4g" gives 4*16 - 256 = -192, so no byte is emitted, but it
                // still uses up a fallback character.
                const auto hex = in.substr (pos, 2);
                pos = std::min (in.size(), pos + 2);
                const int value = hex.size() == 2 ? hexValue (hex[0]) * 16 + hexValue (hex[1]) : -1;
                fallbackOr ([&] {
                    if (value >= 0)
                        emitByte (static_cast<unsigned char> (value));
                });
                return;
            }
            case '\\': case '{': case '}': fallbackOr ([&] { emitCodePoint (static_cast<unsigned char> (c)); }); return;
            case '~': fallbackOr ([&] { emitCodePoint (' '); }); return;  // non-breaking space
            case '_': fallbackOr ([&] { emitCodePoint ('-'); }); return;  // non-breaking hyphen
            // Whatever the destination turns out to be, the current group is skipped from here to
            // its closing brace.
            case '*': state.skip = true; return;  // an optional destination this reader does not know
            // A backslash before a raw line end acts like \par.
            case '\r': case '\n': fallbackOr ([&] { newLine(); }); return;  // same as \par
            case '\t': fallbackOr ([&] { emitCodePoint ('\t'); }); return;
            default: return;  // \- optional hyphen, \| and other formula and index marks
        }
    }

    static int hexValue (char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // This keeps any pair negative: the largest sum with one bad digit is -256 + 15, or
        // -256*16 + 15 when the first is bad.
        return -16 * 16;  // makes the pair negative: not a byte
    }

    void controlWord (std::string_view word, bool hasParameter, long parameter)
    {
        if (word == "bin")
        {
            // Raw binary data of the given length follows.
            const auto length = hasParameter && parameter > 0 ? static_cast<size_t> (parameter) : 0;
            pos = std::min (in.size(), pos + length);
            return;
        }
        if (word == "u" && hasParameter)
        {
            // RTF writes units above 32767 as negative numbers: -10179 + 65536 = 55357 (0xD83D), a
            // high surrogate.
            unicodeUnit (static_cast<uint32_t> (parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF);
            pendingFallback = state.unicodeFallbackLength;
            return;
        }
        if (pendingFallback > 0)
        {
            --pendingFallback;
            return;
        }

        if (word == "uc")
            state.unicodeFallbackLength = std::clamp (static_cast<int> (parameter), 0, 16);
        else if (word == "ansicpg")
            setDocumentCodePage (codePageFromNumber (static_cast<int> (parameter)).value_or ("WINDOWS-1252"));
        else if (word == "mac")
            setDocumentCodePage ("MACINTOSH");
        else if (word == "ansi" || word == "pc" || word == "pca")
            setDocumentCodePage ("WINDOWS-1252");
        else if (word == "fonttbl")
        {
            // The table's text is skipped, but the fontTable flag lets \f and \fcharset fill
            // fontCodePages until the group closes.
            state.fontTable = true;
            state.skip = true;
        }
        else if (word == "f")
            selectFont (static_cast<int> (parameter));
        else if (word == "fcharset")
        {
            // \fcharset counts only inside the font table and after an \f has named the font.
            if (state.fontTable && tableFont >= 0)
                if (const auto page = codePageFromRtfCharset (static_cast<int> (parameter)))
                    fontCodePages[tableFont] = *page;
        }
        else if (isSkippedDestination (word))
            state.skip = true;
        else if (word == "par" || word == "sect" || word == "page" || word == "line" || word == "row" || word == "lbr")
            newLine();
        else if (word == "tab" || word == "cell")
            emitCodePoint ('\t');
        else if (word == "emdash")
            emitCodePoint (0x2014);
        else if (word == "endash")
            emitCodePoint (0x2013);
        else if (word == "lquote")
            emitCodePoint (0x2018);
        else if (word == "rquote")
            emitCodePoint (0x2019);
        else if (word == "ldblquote")
            emitCodePoint (0x201C);
        else if (word == "rdblquote")
            emitCodePoint (0x201D);
        else if (word == "bullet")
            emitCodePoint (0x2022);
        else if (word == "emspace" || word == "enspace" || word == "qmspace")
            emitCodePoint (' ');
    }

    void setDocumentCodePage (const std::string& page)
    {
        documentCodePage = page;
        state.codePage = page;
    }

    // Outside the table, \fN switches the group's code page to that font's, or to the document's
    // when the font has no known charset.
    void selectFont (int font)
    {
        if (state.fontTable)
        {
            tableFont = font;
            return;
        }
        const auto found = fontCodePages.find (font);
        state.codePage = found != fontCodePages.end() ? found->second : documentCodePage;
    }

    void unicodeUnit (uint32_t unit)
    {
        if (state.skip)
            return;
        flushBytes();
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            flushSurrogate();
            pendingHighSurrogate = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            if (pendingHighSurrogate != 0)
            {
                const uint32_t cp = 0x10000 + ((pendingHighSurrogate - 0xD800) << 10) + (unit - 0xDC00);
                pendingHighSurrogate = 0;
                emitCodePoint (cp);
            }
            else
                emitCodePoint (replacementCharacter);
            return;
        }
        emitCodePoint (unit);
    }

    // Bytes collect while the code page stays the same; a change flushes the earlier run in its
    // own page first. A waiting high surrogate becomes U+FFFD.
    void emitByte (unsigned char byte)
    {
        if (state.skip)
            return;
        flushSurrogate();
        if (pendingCodePage != state.codePage)
        {
            flushBytes();
            pendingCodePage = state.codePage;
        }
        pendingBytes.push_back (static_cast<char> (byte));
    }

    void flushBytes()
    {
        if (pendingBytes.empty())
            return;
        // The whole run is decoded at once, so a two-byte character split over two \'hh escapes
        // decodes as one character.
        const auto text = decodeCodePage (pendingBytes, pendingCodePage);
        const auto decoded = decodeUtf8CodePoints (std::string_view (text));
        pendingBytes.clear();
        for (auto cp : decoded.codePoints)
            appendCodePoint (cp);
    }

    void flushSurrogate()
    {
        if (pendingHighSurrogate == 0)
            return;
        pendingHighSurrogate = 0;
        // This goes straight to out, past the filtering in appendCodePoint.
        appendUtf8 (out, replacementCharacter);
    }

    void emitCodePoint (uint32_t cp)
    {
        if (state.skip)
            return;
        flushBytes();
        flushSurrogate();
        appendCodePoint (cp);
    }

    void appendCodePoint (uint32_t cp)
    {
        // A no-break space from any source becomes a plain space.
        if (cp == 0xA0)
            cp = ' ';
        // Other controls below 0x20 are dropped, including a carriage return from decoded bytes;
        // only tab and line feed pass.
        if (cp < 0x20 && cp != '\t' && cp != '\n')
            return;
        appendUtf8 (out, cp);
    }

    void newLine()
    {
        if (state.skip)
            return;
        flushBytes();
        flushSurrogate();
        // Paragraph ends are written directly as line feeds, so they are the only line breaks in
        // the output.
        out.push_back ('\n');
    }
};
} // namespace

std::optional<juce::String> rtfText (std::string_view bytes)
{
    // Leading whitespace is allowed before "{\rtf"; without that start, the bytes are not RTF.
    const auto start = bytes.find_first_not_of (" \t\r\n");
    if (start == std::string_view::npos || bytes.substr (start, 5) != "{\\rtf")
        return std::nullopt;
    // The document's own group: its first brace opens the outermost state.
    return RtfReader (bytes.substr (start + 1)).read();
}

} // namespace cvt::tunewright::DocumentText
