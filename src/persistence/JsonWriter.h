// JSON text of a juce::var tree for every persistence file (sessions,
// settings, cache entries): multi-line with CR LF line breaks (an object of
// plain values on one line), keys in the order they were set, text as UTF-8
// with only the escapes JSON needs, numbers with at most 15 significant digits
// and non-finite numbers as null so the output always parses again. Written directly into one buffer: JUCE's
// writer builds a String per character, several times slower for a session.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence
{

juce::String formatJson (const juce::var& value);

} // namespace cvt::tunewright::persistence
