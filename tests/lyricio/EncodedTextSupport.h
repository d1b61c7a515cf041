// Text in a legacy encoding for the tests of the readers that decode it,
// made by the tests' own iconv call (the other way round from the readers').
#pragma once

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace cvt::tunewright::test
{

// text (UTF-8 unless told otherwise) in encoding, as iconv names it.
inline std::string inEncoding (const std::string& text, const char* encoding, const char* from = "UTF-8")
{
    const auto cd = iconv_open (encoding, from);
    if (cd == reinterpret_cast<iconv_t> (-1))
    {
        ADD_FAILURE() << "iconv cannot write " << encoding;
        return {};
    }
    std::string out (text.size() * 4 + 16, '\0');
    auto* in = const_cast<char*> (text.data());
    size_t inLeft = text.size();
    auto* next = out.data();
    size_t room = out.size();
    const auto converted = iconv (cd, &in, &inLeft, &next, &room);
    iconv_close (cd);
    EXPECT_NE (converted, static_cast<size_t> (-1)) << "the text does not fit " << encoding;
    out.resize (out.size() - room);
    return out;
}

} // namespace cvt::tunewright::test
