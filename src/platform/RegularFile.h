// Reading a stored file whose name may point at anything: only a regular file
// (through symbolic links) is read, never a folder, pipe, socket or device;
// opening never waits (a pipe without a writer would block forever), and no
// more than a limit is read, bounded by the size the file has when opened
// (/dev/zero and a growing file end there). Every reader of a file the user or
// a previous run left on disk uses it: sessions, settings, the analysis cache,
// lyric files and documents.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

namespace cvt::tunewright::platform
{

enum class RegularFileStatus
{
    ok,
    missing,
    folder,
    pipe,
    socket,
    device,
    tooLarge,
    unreadable  // permission, an I/O error, or a file that changed kind while being opened
};

struct RegularFileRead
{
    RegularFileStatus status = RegularFileStatus::unreadable;
    std::string bytes;      // the content when ok
    int64_t size = 0;       // the file's size when it was opened (also when tooLarge)
    int systemError = 0;    // errno of an unreadable file
};

// The whole file, when it is regular and holds at most maxBytes.
RegularFileRead readRegularFile (const juce::File& file, int64_t maxBytes);

// The file opened for reading (an InputStream over the checked descriptor,
// seekable, whose length is the size at opening), or nothing with the reason
// in status. For archives (ZIP documents) that are read entry by entry.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, int64_t maxBytes, RegularFileRead& status);

// A sentence for a refusal: shownName (the caller quotes or not) and what the
// file should have been ("a session file"), e.g. "/dev/zero is a device, not
// a session file." or "\"a.lrc\" is too large for a lyric file (70.2 MB; at
// most 4.0 MB)."
juce::String refusalSentence (const juce::String& shownName, const RegularFileRead& read, const juce::String& expectedKind,
                              int64_t maxBytes);

// "70.2 MB": sizes in the sentences of the readers.
juce::String megabytesText (int64_t bytes);

} // namespace cvt::tunewright::platform
