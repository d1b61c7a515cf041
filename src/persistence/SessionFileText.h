// Reading the whole text of a session, settings or cache file with a size
// limit, through the platform's bounded reader: only a regular file is read
// (a link to /dev/zero, a pipe or a folder is refused at once), and never more
// than its limit, so that a huge or foreign file chosen by mistake cannot
// block the program or exhaust memory when it is parsed. Used by the session
// and settings loaders and the analysis cache.
#pragma once

#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence
{

// The largest session the reader accepts. Set by what reading costs
// (bench/persistence/SessionReadBench): any file of this size that keeps the
// bounds of JsonShape.h is read in well under 2 s of CPU and 512 MB, and a
// realistic session of this size holds some 6,000 word-timed lines, far more
// than any song (a long song with every word timed is under 1 MB).
inline constexpr int64_t maxSessionFileBytes = 16 * 1024 * 1024;

// The settings file holds a handful of values and the audio device's state.
inline constexpr int64_t maxSettingsFileBytes = 1024 * 1024;

// A cache entry holds one analysis of one song: far less than a session.
inline constexpr int64_t maxCacheEntryBytes = maxSessionFileBytes;

// The file's bytes as text, as they are decoded from a stored file: UTF-8
// (invalid bytes kept as the framework reads them), or UTF-16 with a
// byte-order mark; a UTF-8 byte-order mark is skipped.
juce::String persistedTextFromBytes (std::string_view bytes);

// The file's text; the result's status says why there is none (its bytes are
// dropped once decoded).
platform::RegularFileRead readPersistedText (const juce::File& file, int64_t maxBytes, juce::String& text);

// The session loaders' sentences for the failures: "Session file not found."
// for a missing file, else the platform's sentence naming the file by its full
// path ("/dev/zero is a device, not a session file."). All count as a damaged
// file, which the loader with recovery replaces by the backup.
bool readSessionFileText (const juce::File& file, juce::String& text, juce::String& error);

} // namespace cvt::tunewright::persistence
