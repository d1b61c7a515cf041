// Whole-file text reading with a size limit for the persistence loaders.
#include "persistence/SessionFileText.h"

namespace cvt::tunewright::persistence
{

juce::String persistedTextFromBytes (std::string_view bytes)
{
    return juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
}

platform::RegularFileRead readPersistedText (const juce::File& file, int64_t maxBytes, juce::String& text)
{
    auto read = platform::readRegularFile (file, maxBytes);
    if (read.status == platform::RegularFileStatus::ok)
    {
        text = persistedTextFromBytes (read.bytes);
        read.bytes = {};
    }
    return read;
}

bool readSessionFileText (const juce::File& file, juce::String& text, juce::String& error)
{
    const auto read = readPersistedText (file, maxSessionFileBytes, text);
    switch (read.status)
    {
        case platform::RegularFileStatus::ok:
            return true;
        case platform::RegularFileStatus::missing:
            error = "Session file not found.";
            return false;
        default:
            break;
    }
    error = platform::refusalSentence (file.getFullPathName(), read, "a session file", maxSessionFileBytes);
    return false;
}

} // namespace cvt::tunewright::persistence
