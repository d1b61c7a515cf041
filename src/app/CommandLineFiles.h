// The files named on the command line ("Open with Tunewright", or a path typed
// after the program's name), resolved against the folder it was started in.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

// Every argument that is not an option (options start with '-') and names an
// existing file or folder, as an absolute path, in the order given.
juce::StringArray filesFromCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

} // namespace cvt::tunewright
