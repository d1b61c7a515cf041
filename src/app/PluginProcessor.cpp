#include "app/PluginProcessor.h"

#include "audio/AudioFileLoader.h"

namespace cvt::tunewright
{
namespace
{
TunewrightAudioProcessor::EditorFactory& editorFactory()
{
    static TunewrightAudioProcessor::EditorFactory factory;
    return factory;
}

juce::String sampleRateText (double rate)
{
    return juce::String (juce::roundToInt (rate));
}
} // namespace

void TunewrightAudioProcessor::setEditorFactory (EditorFactory factory)
{
    editorFactory() = std::move (factory);
}

TunewrightAudioProcessor::TunewrightAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    newSessionIdentity();
}

TunewrightAudioProcessor::~TunewrightAudioProcessor()
{
    stopTimer();
    aliveToken->store (false);
}

void TunewrightAudioProcessor::newSessionIdentity()
{
    sessionUuid = juce::Uuid().toDashedString();
    createdIso8601 = juce::Time::getCurrentTime().toISO8601 (true);
}

//==============================================================================
bool TunewrightAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TunewrightAudioProcessor::prepareToPlay (double, int) {}

void TunewrightAudioProcessor::releaseResources() {}

void TunewrightAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* TunewrightAudioProcessor::createEditor()
{
    if (auto& factory = editorFactory())
        return factory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
bool TunewrightAudioProcessor::loadSongFile (const juce::File& file, juce::String& error, bool /*preserveRecovery*/)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
    {
        error = loaded.error;
        return false;
    }

    ++songGeneration;
    newSessionIdentity();

    songPath = file.getFullPathName();
    currentSessionFile = juce::File();
    pendingRelink = {};
    for (auto& path : stemPaths)
        path.clear();

    currentSong = loaded.data;

    hasUnsavedUserEdits = false;
    savedRevision = dirtyRevision;

    if (onSongChanged)
        onSongChanged();
    return true;
}

int32_t TunewrightAudioProcessor::relinkSongFileChecked (const juce::File& file, juce::String& error)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
    {
        error = loaded.error;
        return couldNotLoad;
    }
    const auto& record = *loaded.data;

    const double expectedRate = pendingRelink.sampleRate > 0.0 ? pendingRelink.sampleRate
                                : currentSong != nullptr   ? currentSong->sampleRate
                                                           : 0.0;
    if (expectedRate > 0.0 && std::abs (expectedRate - record.sampleRate) > 1.0)
    {
        error = "Sample rate mismatch on relink (expected " + sampleRateText (expectedRate) + " Hz, got "
                + sampleRateText (record.sampleRate) + " Hz).";
        return notExpectedRecording;
    }
    if (pendingRelink.contentHash.isNotEmpty() && pendingRelink.contentHash != record.contentHash)
    {
        error = "Source content hash mismatch: selected file differs from the original recording.";
        return notExpectedRecording;
    }
    if (pendingRelink.numSamples > 0 && pendingRelink.numSamples != record.numSamples)
    {
        error = "Source duration mismatch on relink (expected " + juce::String (pendingRelink.numSamples)
                + " samples, got " + juce::String (record.numSamples) + " samples).";
        return notExpectedRecording;
    }
    if (pendingRelink.numChannels > 0 && pendingRelink.numChannels != record.numChannels)
    {
        error = "Channel count mismatch on relink (expected " + juce::String (pendingRelink.numChannels)
                + ", got " + juce::String (record.numChannels) + ").";
        return notExpectedRecording;
    }

    ++songGeneration;
    songPath = file.getFullPathName();
    currentSong = loaded.data;
    pendingRelink = {};
    if (onSongChanged)
        onSongChanged();
    return relinked;
}

bool TunewrightAudioProcessor::relinkSongFile (const juce::File& file, juce::String& error)
{
    return relinkSongFileChecked (file, error) == relinked;
}

juce::String TunewrightAudioProcessor::getCurrentSongName() const
{
    return currentSong != nullptr ? currentSong->fileName : juce::String();
}

bool TunewrightAudioProcessor::hasLoadedSessionContent() const
{
    if (currentSong != nullptr || pendingRelink.active || savedRevision < dirtyRevision)
        return true;
    return hasUnsavedUserEdits.load();
}

//==============================================================================
void TunewrightAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree state ("TunewrightState");
    state.setProperty ("schemaVersion", 2, nullptr);
    // Until sessions are serialised, the song travels in the older flat form,
    // which the reader below understands.
    state.setProperty ("songPath", songPath, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void TunewrightAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;
    auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    const juce::String path = state.getProperty ("songPath", juce::String()).toString();
    if (path.isEmpty())
        return;

    juce::String error;
    const juce::File file (path);
    if (! loadSongFile (file, error, false))
    {
        pendingRelink = {};
        pendingRelink.active = true;
        pendingRelink.originalFileName = file.getFileName();
        songPath = path;
    }
}

} // namespace cvt::tunewright

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new cvt::tunewright::TunewrightAudioProcessor();
}
