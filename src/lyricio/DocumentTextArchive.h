// Reading the parts of ZIP-based documents (DOCX, ODT, Pages) safely: an
// entry is read only up to a size limit, so a small archive that unpacks to
// gigabytes is refused instead of filling memory, and XML is parsed only when
// its nesting is shallow enough for the recursive parser. Used by the
// document text readers and the document importer's ZIP fallbacks.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

// The text parts of real documents are a few megabytes at most.
inline constexpr size_t maxArchiveEntryBytes = 64 * 1024 * 1024;

// Real documents nest their XML a few dozen levels deep.
inline constexpr int maxXmlDepth = 1000;

// The bytes of entry index; nothing when it cannot be read or holds more
// than maxBytes.
std::optional<std::string> readArchiveEntry (juce::ZipFile& zip, int index, size_t maxBytes = maxArchiveEntryBytes);

// The entry called name (exact case or not); nothing when there is none or
// it cannot be read.
std::optional<std::string> readArchiveEntry (juce::ZipFile& zip, const juce::String& name, bool ignoreCase,
                                             size_t maxBytes = maxArchiveEntryBytes);

// Parses XML bytes (UTF-8, or UTF-16 with a byte-order mark), keeping text
// nodes that are only white space (a space between two runs of a word
// processor is one). Nothing when the bytes are not XML, declare entities
// (which the parser would expand without limit) or nest deeper than
// maxXmlDepth.
std::unique_ptr<juce::XmlElement> parseDocumentXml (std::string_view bytes);

} // namespace cvt::tunewright::DocumentText
