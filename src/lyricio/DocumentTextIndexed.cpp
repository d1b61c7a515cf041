// No system indexer here; see DocumentTextIndexed.h.
#include "lyricio/DocumentTextIndexed.h"

namespace cvt::tunewright::DocumentText
{

std::optional<juce::String> indexedTextContent (const juce::File&)
{
    return std::nullopt;
}

} // namespace cvt::tunewright::DocumentText
