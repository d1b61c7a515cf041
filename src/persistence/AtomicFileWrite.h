// Atomic replacement of a file: the new content goes to a temporary file in the
// same folder, is flushed to the disk, and takes the target's name with one
// rename, so the target always holds either the old or the new complete
// content. Session files, the settings file and analysis cache entries are
// written this way.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

// Writes text as UTF-8 without a byte-order mark with CR LF line breaks,
// creating the target's folder (and its parents) when missing. The temporary
// file is "." + name + ".tmp." + eight hex digits of a random UUID. On failure
// the target is untouched, the temporary file is removed, and error holds one of
// "Failed to create directory: ", "Failed to write temporary file: " or
// "Failed atomic rename to: " followed by the path concerned.
bool writeTextFileAtomically (const juce::File& file, const juce::String& text, juce::String& error);

// The same for bytes written as they are (a file kept aside byte for byte).
bool writeFileAtomically (const juce::File& file, const void* data, size_t size, juce::String& error);

namespace persistence
{
enum class AtomicWriteResult
{
    written,
    temporaryExists,      // another writer's (or a dead writer's) file has that name
    temporaryNotWritten,  // could not be created, written, flushed or closed
    notRenamed
};

// The step after naming: writes bytes into temporary (which must not exist),
// flushes them to the disk, renames it onto target with one rename call and
// flushes the folder. Deletes temporary on every failure. The target's folder
// must exist. A target that exists keeps its permission bits.
AtomicWriteResult replaceFileAtomically (const juce::File& target, const juce::File& temporary,
                                         const void* data, size_t size);

// The system calls of one atomic write, in order.
enum class AtomicWriteStep
{
    open,         // creating the temporary file
    writeHalf,    // the first half of the bytes
    writeRest,
    flush,        // fsync of the temporary file
    close,
    rename,
    flushFolder,  // fsync of the folder (a failure is not reported: the rename stands)
    done
};

// The fault-injection seam of the crash and full-disk tests, in the manner
// of SQLite's: when set, it is called before each step, may end the process
// there (a crash), and returning false makes that step fail as its system
// call would (a full disk, a read-only folder, a refused rename). Never set
// outside tests; nullptr removes it.
using AtomicWriteFaults = bool (*) (AtomicWriteStep step);
void setAtomicWriteFaultsForTests (AtomicWriteFaults faults);

// Every line break (CR LF, LF or a lone CR) as CR LF.
juce::String withCrLfLineBreaks (const juce::String& text);
} // namespace persistence

} // namespace cvt::tunewright
