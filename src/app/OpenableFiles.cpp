#include "app/OpenableFiles.h"

#include "audio/AudioFormats.h"

namespace cvt::tunewright
{
namespace
{
juce::StringArray extensionsOfRegisteredFormats()
{
    juce::AudioFormatManager formats;
    registerProgramFormats (formats);
    juce::StringArray extensions;
    for (auto* format : formats)
    {
        for (const auto& extension : format->getFileExtensions())
        {
            extensions.addIfNotAlreadyThere (extension.toLowerCase());
            // JUCE's AIFF reader reads AIFF-C but names only .aiff and .aif.
            if (extension.equalsIgnoreCase (".aif"))
                extensions.addIfNotAlreadyThere (".aifc");
        }
    }
    return extensions;
}
} // namespace

const juce::StringArray& openableAudioExtensions()
{
    static const juce::StringArray extensions = extensionsOfRegisteredFormats();
    return extensions;
}

bool hasOpenableAudioExtension (const juce::File& file)
{
    return openableAudioExtensions().contains (file.getFileExtension().toLowerCase());
}

juce::String openableAudioPatterns()
{
    juce::StringArray patterns;
    for (const auto& extension : openableAudioExtensions())
        patterns.add ("*" + extension);
    return patterns.joinIntoString (";");
}

juce::String openableAudioExtensionList()
{
    return openableAudioExtensions().joinIntoString (", ");
}

} // namespace cvt::tunewright
