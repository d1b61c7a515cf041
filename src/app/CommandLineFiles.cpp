#include "app/CommandLineFiles.h"

namespace cvt::tunewright
{

juce::StringArray filesFromCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    juce::StringArray files;
    for (auto argument : arguments)
    {
        argument = argument.unquoted();
        if (argument.isEmpty() || argument.startsWithChar ('-'))
            continue;
        // A desktop may hand over a file:// address instead of a path.
        if (argument.startsWithIgnoreCase ("file://"))
            argument = juce::URL (argument).getLocalFile().getFullPathName();
        const auto file = workingDirectory.getChildFile (argument);
        if (file.exists())
            files.add (file.getFullPathName());
    }
    return files;
}

} // namespace cvt::tunewright
