// Helpers shared by the document reader tests.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace cvt::tunewright::test
{

inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The lines of a reader's text that hold something, trimmed.
inline std::vector<juce::String> nonEmptyLines (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    lines.trim();
    lines.removeEmptyStrings();
    return { lines.begin(), lines.end() };
}

} // namespace cvt::tunewright::test
