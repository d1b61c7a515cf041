// A small HTML reader: the text a browser shows for a web page, with block
// elements and line breaks as lines, white space collapsed as a browser
// does, character references decoded, and scripts, styles, the title and
// comments left out. The page's encoding comes from its byte-order mark, its
// declared charset, or the bytes themselves (UTF-16 by its zero bytes, UTF-8
// with any damaged byte as U+FFFD, else Windows-1252).
// Also finds the page inside a Safari web archive. Used by the rich
// document reader.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

juce::String htmlText (std::string_view bytes);

// Whether the bytes begin like a web page ("<!DOCTYPE html", "<html", or
// another tag after leading white space), in UTF-8 or UTF-16.
bool looksLikeHtml (std::string_view bytes);

// The main page of a Safari web archive (a binary property list that holds
// the page's bytes as they were loaded); nothing when the bytes are not a
// web archive or hold no page.
std::optional<std::string_view> webArchiveHtml (std::string_view bytes);

} // namespace cvt::tunewright::DocumentText
