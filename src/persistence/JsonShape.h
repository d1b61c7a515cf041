// The bounds a JSON text must keep before JUCE's parser sees it, so that no
// stored file, however damaged, costs more than a bounded time and memory to
// read: the parser recurses once per nesting level (a few kilobytes of "[[[["
// exhaust the stack), looks up every key of an object in a list (an object
// with a million keys takes minutes), interns every distinct key for the
// program's lifetime, and spends about a hundred bytes on each value however
// short its text ("{}," is three bytes). Real session, settings and cache
// files stay far inside these bounds. Used by parseJsonObject.
#pragma once

#include <cstdint>
#include <string_view>

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence
{

struct JsonShapeLimits
{
    int maxNesting = 256;           // real files nest six levels at most
    int maxKeysPerObject = 1024;    // a session's largest object has about twenty
    int maxDistinctKeys = 4096;     // a session uses about eighty key names
    int64_t maxElements = 1000000;  // values in arrays and objects; a realistic 16 MB session has about 700,000
};

// Empty when the text keeps the limits, else the reason as the end of a
// sentence ("nesting is deeper than 256 levels."). Follows JUCE's parser
// closely enough to count what it would build: strings open with either
// quote (JUCE accepts single quotes) and a backslash hides the next
// character. Text past a syntax error may be miscounted, but the parser stops
// there anyway.
juce::String jsonShapeProblem (std::string_view text, const JsonShapeLimits& limits = {});

} // namespace cvt::tunewright::persistence
