// Whether a path names something a song can be read from: a regular file, or a
// symbolic link to one. Opening a named pipe waits for a writer that may never
// come, and libFLAC reads a folder's metadata in a loop, so nothing else is
// opened. Called by AudioFileLoader and the reader factory (AudioFormats.h).
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

// Empty for a regular file; otherwise the sentence to show (a folder, a pipe,
// a device, a socket).
juce::String regularFileProblem (const juce::File& file);

} // namespace cvt::tunewright
