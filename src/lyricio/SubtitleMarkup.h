// Cleaning the text of SRT and WebVTT cues: subtitle programs write styling
// (<i>, <b>, <font color=...>, {\an8}) and WebVTT adds voice and class spans,
// inline time stamps and character references. Lyric lines hold only the
// words a singer sings, so the subtitle reader removes them here.
#pragma once

#include <string>
#include <string_view>

namespace cvt::tunewright
{

// Removes the known formatting tags (b, i, u, s, c, v, lang, ruby, rt with
// its annotation text, font, span, br) and inline time stamps, and "{\...}"
// override blocks; with decodeReferences also turns "&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;", "&nbsp;", "&lrm;", "&rlm;" and numeric references into
// characters. A "<" that starts no such tag ("I <3 you") is kept. Runs of
// spaces left behind collapse to one and the result is trimmed.
std::string cleanSubtitleText (std::string_view text, bool decodeReferences);

// The text with "&", "<" and ">" written as references, for WebVTT cues.
std::string escapeWebVttText (std::string_view text);

} // namespace cvt::tunewright
