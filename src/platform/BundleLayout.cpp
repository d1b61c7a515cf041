#include "platform/BundleLayout.h"

#include <cstdlib>

namespace cvt::tunewright::platform
{
namespace
{
juce::File fromEnvironmentOr (const char* variable, const juce::String& relativeToExecutable)
{
    if (const char* value = std::getenv (variable); value != nullptr && *value != 0)
        return juce::File (juce::String::fromUTF8 (value));
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile (relativeToExecutable);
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
