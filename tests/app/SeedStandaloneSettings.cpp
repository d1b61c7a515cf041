// Test tool: writes the standalone application's settings file with a stored
// processor state that holds SONG, as the application itself leaves it on quit,
// so that a launched application comes up with that song loaded.
// Usage: tunewright_test_seed_settings SONG SETTINGS_FILE
#include "app/PluginProcessor.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: tunewright_test_seed_settings SONG SETTINGS_FILE\n";
        return 1;
    }
    const juce::ScopedJuceInitialiser_GUI juce;

    cvt::tunewright::TunewrightAudioProcessor processor;
    juce::String error;
    if (! processor.loadSongFile (juce::File (juce::String::fromUTF8 (argv[1])), error, false))
    {
        std::cerr << error << "\n";
        return 2;
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::PropertiesFile::Options options;
    options.applicationName = "Tunewright";
    options.filenameSuffix = ".settings";
    juce::PropertiesFile settings (juce::File (juce::String::fromUTF8 (argv[2])), options);
    settings.setValue ("filterState", state.toBase64Encoding());
    return settings.save() ? 0 : 2;
}
