// One lyric line cut into tokens, each with its alignable spelling in the
// acoustic model's alphabet. Used by the sheet builders and by line building,
// which must cut a line exactly the way the sheet was cut.
#pragma once

#include <string>
#include <vector>

namespace cvt::tunewright::align
{

struct Token
{
    std::string text;     // as written in the line (UTF-8)
    std::string letters;  // upper-case A-Z and "'" only; may be empty (e.g. "1999")
};

// Splits on ASCII white space and no-break spaces, drops pieces without any
// letter, digit or non-punctuation character, and transliterates the rest.
std::vector<Token> tokenizeLine (const std::string& line);

} // namespace cvt::tunewright::align
