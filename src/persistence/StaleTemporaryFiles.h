// Leftovers of writes that never finished: a writer killed between creating
// its temporary file and renaming it (a crash, a power cut, a kill during an
// autosave) leaves the temporary file beside the target, and nothing else
// would ever remove it. Only names this program gives its own temporary files
// are touched, and only files older than the running copy, so a write in
// progress is never disturbed. The processor calls this at start-up for the
// autosave and settings files; saving a session calls it for that session.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence
{

// When this running copy of the program started.
juce::Time runningCopyStartTime();

// Whether name is a temporary file of a write of targetName: "." + targetName
// + ".tmp." + eight hex digits (AtomicFileWrite), or targetName + ".tmp." and
// digits (the analysis cache's entries).
bool isTemporaryNameOf (const juce::String& name, const juce::String& targetName);

// Removes the temporary files of writes of file, of its ".bak" backup and of
// the copies kept aside from a newer Tunewright, last modified before
// `before`. Returns how many were removed.
int removeStaleTemporaryFiles (const juce::File& file, juce::Time before = runningCopyStartTime());

} // namespace cvt::tunewright::persistence
