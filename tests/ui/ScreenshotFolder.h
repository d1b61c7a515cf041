// Where the tests that paint pictures for judging by eye write them: the
// folder TUNEWRIGHT_SCREENSHOT_DIR names, or none (the tests then skip).
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::test
{

inline juce::File screenshotFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TUNEWRIGHT_SCREENSHOT_DIR", {});
    return path.isEmpty() ? juce::File() : juce::File (path);
}

} // namespace cvt::tunewright::test
