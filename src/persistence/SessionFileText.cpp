// Whole-file text reading with a size limit for the persistence loaders.
#include "persistence/SessionFileText.h"

namespace cvt::tunewright::persistence
{

TextFileRead readPersistedText (const juce::File& file, juce::String& text)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return TextFileRead::unreadable;
    if (in.getTotalLength() > maxPersistedTextBytes)
        return TextFileRead::tooLarge;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    if (in.getStatus().failed())
        return TextFileRead::unreadable;
    text = juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));
    return TextFileRead::ok;
}

bool readSessionFileText (const juce::File& file, juce::String& text, juce::String& error)
{
    switch (readPersistedText (file, text))
    {
        case TextFileRead::ok:
            return true;
        case TextFileRead::tooLarge:
            error = "Invalid session JSON: the file is larger than "
                    + juce::String (maxPersistedTextBytes / (1024 * 1024)) + " MB.";
            return false;
        case TextFileRead::unreadable:
            break;
    }
    error = "Could not read the session file " + file.getFullPathName() + ".";
    return false;
}

} // namespace cvt::tunewright::persistence
