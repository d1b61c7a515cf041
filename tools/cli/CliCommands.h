// The commands of tunewright-cli. Each lives in a file of its own and registers
// itself with a CommandRegistration; it takes the arguments after its name and
// returns the process exit status.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::cli
{

inline constexpr int exitOk = 0;
inline constexpr int exitUsage = 1;       // wrong arguments
inline constexpr int exitInputError = 2;  // the input could not be used; the reason is on stderr

using CommandFunction = int (*) (const juce::StringArray& args);

struct Command
{
    juce::String name;
    juce::String usage;   // "info FILE   what it does"
    CommandFunction run = nullptr;
};

// Registers a command at static initialisation: one per command file.
struct CommandRegistration
{
    CommandRegistration (const char* name, const char* usage, CommandFunction run);
};

const std::vector<Command>& registeredCommands();

// A path from the command line, relative to the folder the command runs in.
juce::File argumentFile (const juce::String& path);

// Writes text and a newline to stdout / stderr.
void printOut (const juce::String& text);
void printError (const juce::String& text);

} // namespace cvt::tunewright::cli
