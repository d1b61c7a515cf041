#include "platform/BundleLayout.h"

#include <cstdlib>

namespace cvt::tunewright::platform
{
namespace
{
// The running program's own file. JUCE works it out from the name the program
// was started by, which for a link on the PATH ("tunewright" in /usr/bin) is
// the link's name and leads nowhere; the kernel knows the real file.
juce::File runningExecutable()
{
#if JUCE_LINUX
    const juce::File self ("/proc/self/exe");
    if (self.isSymbolicLink())
        if (const auto target = self.getLinkedTarget(); target.existsAsFile())
            return target;
#endif
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::File fromEnvironmentOr (const char* variable, const juce::String& relativeToExecutable)
{
    if (const char* value = std::getenv (variable); value != nullptr && *value != 0)
        return juce::File (juce::String::fromUTF8 (value));
    return runningExecutable().getParentDirectory().getChildFile (relativeToExecutable);
}
} // namespace

juce::File bundledLibraryDirectory()
{
    return fromEnvironmentOr ("TUNEWRIGHT_LIB_DIR", "../lib");
}

juce::File bundledResourcesDirectory()
{
    return fromEnvironmentOr ("TUNEWRIGHT_RESOURCES_DIR", "../share/tunewright");
}

} // namespace cvt::tunewright::platform
