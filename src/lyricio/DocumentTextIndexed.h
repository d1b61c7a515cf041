// The text a system-wide search indexer extracted from a file, the last
// resort for Pages documents that carry neither a preview PDF nor an
// index.xml. Linux desktops have no indexer with such an interface, so on
// this platform the answer is always nothing; a build for a system that has
// one swaps this file. Used by the lyric document importer.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright::DocumentText
{

std::optional<juce::String> indexedTextContent (const juce::File& file);

} // namespace cvt::tunewright::DocumentText
