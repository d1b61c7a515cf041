// Reading the whole text of a session or settings file with a size limit, so
// that a huge or foreign file chosen by mistake cannot exhaust memory when it
// is parsed. Used by the session and settings loaders.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence
{

// Far above any real session (a long song with every word timed is a few MB).
inline constexpr juce::int64 maxPersistedTextBytes = 64 * 1024 * 1024;

enum class TextFileRead
{
    ok,
    unreadable,  // could not be opened or read
    tooLarge
};

// The file's text as UTF-8 (a byte-order mark is skipped).
TextFileRead readPersistedText (const juce::File& file, juce::String& text);

// The session loaders' sentences for the two failures; both count as a
// damaged file, which the loader with recovery replaces by the backup.
bool readSessionFileText (const juce::File& file, juce::String& text, juce::String& error);

} // namespace cvt::tunewright::persistence
