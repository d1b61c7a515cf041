// Where the program's own libraries and resources are, relative to the
// executable: "<exe>/../lib" and "<exe>/../share/tunewright" (the Linux form of an
// application bundle's Frameworks and Resources folders). Tests point them
// elsewhere with TUNEWRIGHT_LIB_DIR and TUNEWRIGHT_RESOURCES_DIR.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::platform
{

juce::File bundledLibraryDirectory();
juce::File bundledResourcesDirectory();

} // namespace cvt::tunewright::platform
