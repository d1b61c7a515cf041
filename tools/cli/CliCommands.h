// The commands of tunewright-cli. Each takes the arguments after its name and
// returns the process exit status: 0 on success, 2 when the input could not be
// used (the reason is printed on stderr), 1 for wrong usage.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::cli
{

inline constexpr int exitOk = 0;
inline constexpr int exitUsage = 1;
inline constexpr int exitInputError = 2;

int runInfo (const juce::StringArray& args);

// Writes text and a newline to stdout / stderr.
void printOut (const juce::String& text);
void printError (const juce::String& text);

} // namespace cvt::tunewright::cli
