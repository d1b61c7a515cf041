// Helpers for the lyric format tests: the committed fixture files, seconds at
// the test sample rate, and a short view of imported lines for messages.
#pragma once

#include "document/Utf8CodePoints.h"
#include "lyricio/LyricFileFormat.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace cvt::tunewright::test
{

inline constexpr double rate = 44100.0;

inline int64_t at (double seconds)
{
    return static_cast<int64_t> (std::llround (seconds * rate));
}

inline juce::File lyricFixture (const char* name)
{
    return juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getParentDirectory().getChildFile ("lyricio/fixtures").getChildFile (name);
}

inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

inline std::vector<juce::String> textsOf (const std::vector<LyricLine>& lines)
{
    std::vector<juce::String> texts;
    for (const auto& line : lines)
        texts.push_back (line.text);
    return texts;
}

inline std::vector<std::optional<int64_t>> startsOf (const std::vector<LyricLine>& lines)
{
    std::vector<std::optional<int64_t>> starts;
    for (const auto& line : lines)
        starts.push_back (line.startSample);
    return starts;
}

// Every text an import produced must be valid UTF-8, whatever came in.
inline void expectValidUtf8 (const std::vector<LyricLine>& lines)
{
    for (const auto& line : lines)
    {
        EXPECT_TRUE (isValidUtf8 (utf8Bytes (line.text)));
        for (const auto& word : line.words)
            EXPECT_TRUE (isValidUtf8 (utf8Bytes (word.text)));
    }
}

} // namespace cvt::tunewright::test
