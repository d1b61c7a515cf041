// A small RTF reader: the plain text of an RTF document (what TextEdit,
// WordPad and word processors save), with paragraphs as lines. It knows
// Unicode escapes, the common code pages of \'hh escapes, the special
// characters, and skips font tables, styles, pictures, headers, footers,
// field instructions and other groups that are not body text. Used by the
// rich document reader.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

// Nothing when the bytes are not RTF (they must begin with "{\rtf").
std::optional<juce::String> rtfText (std::string_view bytes);

} // namespace cvt::tunewright::DocumentText
