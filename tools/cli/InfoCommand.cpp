// tunewright-cli info FILE: loads the file the way the program does and prints
// its facts and the 2,048-bin overview as one JSON object.
#include "CliCommands.h"

#include "audio/AudioFileLoader.h"

namespace cvt::tunewright::cli
{

namespace
{
int runInfo (const juce::StringArray& args)
{
    if (args.size() != 1)
    {
        printError ("usage: tunewright-cli info FILE");
        return exitUsage;
    }

    const juce::File file = argumentFile (args[0]);
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
    {
        printError (loaded.error);
        return exitInputError;
    }
    const auto& song = *loaded.data;

    // The overview is built by the stream thread; it finishes at decoding speed.
    // A file whose reader cannot be reopened never completes, so give up eventually.
    const auto deadline = juce::Time::getMillisecondCounter() + 600'000u;
    while (! song.isOverviewReady() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    auto* object = new juce::DynamicObject();
    object->setProperty ("fileName", song.fileName);
    object->setProperty ("sampleRate", song.sampleRate);
    object->setProperty ("numChannels", song.numChannels);
    object->setProperty ("numSamples", (juce::int64) song.numSamples);
    object->setProperty ("contentHash", song.contentHash);
    object->setProperty ("overviewReady", song.isOverviewReady());
    if (song.isOverviewReady())
    {
        juce::Array<juce::var> peaks;
        peaks.ensureStorageAllocated (AudioFileData::overviewBins);
        for (int bin = 0; bin < AudioFileData::overviewBins; ++bin)
            peaks.add (std::round (song.getOverviewPeak (bin) * 1.0e6) / 1.0e6);
        object->setProperty ("overviewPeaks", peaks);
    }

    printOut (juce::JSON::toString (juce::var (object), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::singleLine)));
    return exitOk;
}

const CommandRegistration registration { "info", "info FILE                 audio file facts and waveform overview as JSON", runInfo };
} // namespace
} // namespace cvt::tunewright::cli
