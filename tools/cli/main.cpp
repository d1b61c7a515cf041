// tunewright-cli: the program's core without its window, for scripts and tests.
#include "CliCommands.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>

namespace cvt::tunewright::cli
{

void printOut (const juce::String& text)
{
    std::cout << text.toStdString() << '\n';
    // Each line is flushed at once so a script reading stdout sees it immediately.
    std::cout.flush();
}

juce::File argumentFile (const juce::String& path)
{
    // Relative paths are taken from the current working directory; an absolute path is returned as
    // given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

void printError (const juce::String& text)
{
    std::cerr << text.toStdString() << '\n';
}

namespace
{
std::vector<Command>& commandTable()
{
    // A function-local static, so the table exists whenever a registration in another file runs
    // during static initialisation, in whatever order those files are initialised.
    static std::vector<Command> table;
    return table;
}

void printUsage()
{
    juce::String text = "usage: tunewright-cli COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& command : registeredCommands())
        text << "  " << command.usage << "\n";
    printError (text.trimEnd());
}
} // namespace

CommandRegistration::CommandRegistration (const char* name, const char* usage, CommandFunction run)
{
    auto& table = commandTable();
    table.push_back ({ name, usage, run });
    // Re-sorting after every insert keeps the usage list alphabetical regardless of registration
    // order.
    std::sort (table.begin(), table.end(), [] (const Command& a, const Command& b) { return a.name < b.name; });
}

const std::vector<Command>& registeredCommands()
{
    return commandTable();
}
} // namespace cvt::tunewright::cli

int main (int argc, char* argv[])
{
    using namespace cvt::tunewright::cli;
    const juce::ScopedJuceInitialiser_GUI juce;  // message manager for JUCE's threads and timers

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        printUsage();
        // No arguments is a usage error, while an explicit --help or -h succeeds.
        return args.isEmpty() ? exitUsage : exitOk;
    }

    // The first command whose name matches the first argument runs, and it receives the remaining
    // arguments without the command name.
    for (const auto& command : registeredCommands())
        if (args[0] == command.name)
        {
            args.remove (0);
            return command.run (args);
        }

    printError ("Unknown command: " + args[0]);
    printUsage();
    return exitUsage;
}
