// Files a second start of the program hands to the copy already running: the
// second start leaves a request in a folder and ends; the running one takes
// the requests in the order they came and opens their files.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace cvt::tunewright::openrequests
{

// "open-requests" in the program's settings folder.
juce::File defaultFolder();

// One request with these paths (none: just come to the front). The file
// appears whole or not at all. False when it could not be written.
bool post (const juce::File& folder, const juce::StringArray& paths);

// Every waiting request, oldest first; each is removed as it is taken.
std::vector<juce::StringArray> takeAll (const juce::File& folder);

} // namespace cvt::tunewright::openrequests
