#include "app/PluginProcessor.h"

namespace cvt::tunewright
{
namespace
{
TunewrightAudioProcessor::EditorFactory& editorFactory()
{
    static TunewrightAudioProcessor::EditorFactory factory;
    return factory;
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
    document.setChordAnalyserId (chordAnalyserId);

    document.onChange = [this] (DocumentChangeKind kind) { markMetadataDirty (kind); };
    engine.onMixChanged = [this] { markMetadataDirty (DocumentChangeKind::UserEdit); };
}

TunewrightAudioProcessor::~TunewrightAudioProcessor()
{
    stopTimer();
    aliveToken->store (false);
    document.onChange = nullptr;
    engine.onMixChanged = nullptr;
}

void TunewrightAudioProcessor::newSessionIdentity()
{
    sessionUuid = juce::Uuid().toDashedString();
    createdIso8601 = juce::Time::getCurrentTime().toISO8601 (true);
}

void TunewrightAudioProcessor::resetLyricBookkeeping()
{
    lyricAnalysis.status = "none";
    lyricAnalysis.cacheKey.clear();
    lyricAnalysis.lyricAnalysisStemSlot.reset();
    ++lyricsEpoch;
    autoLyricsRevision.reset();
    resolvedSourceMessage.clear();
    autoLyricsPromptDeclined = false;
}

//==============================================================================
bool TunewrightAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TunewrightAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    engine.prepare (sampleRate, maximumBlockSize, getTotalNumOutputChannels());
}

void TunewrightAudioProcessor::releaseResources()
{
    engine.reset();
}

void TunewrightAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    engine.processBlock (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), isNonRealtime());
}

juce::AudioProcessorEditor* TunewrightAudioProcessor::createEditor()
{
    if (auto& factory = editorFactory())
        return factory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
juce::String TunewrightAudioProcessor::getCurrentSongName() const
{
    auto song = engine.getSong();
    return song != nullptr ? song->fileName : juce::String();
}

bool TunewrightAudioProcessor::hasLoadedSessionContent() const
{
    const auto& state = document.getState();
    if (engine.getSong() != nullptr || pendingRelink.active || ! state.lines.empty() || ! state.chords.empty()
        || savedRevision.load() < dirtyRevision.load())
        return true;
    return hasUnsavedUserEdits.load();
}

void TunewrightAudioProcessor::markMetadataDirty (DocumentChangeKind kind)
{
    if (suppressDirty)
        return;
    if (kind == DocumentChangeKind::UserEdit)
        hasUnsavedUserEdits = true;
    ++dirtyRevision;
}

//==============================================================================
ResolvedLyricAnalysisSource TunewrightAudioProcessor::getResolvedLyricAnalysisSource() const
{
    return resolveLyricAnalysisSource (lyricAnalysis.lyricAnalysisStemSlot, engine.getStemSet(), engine.getSong(),
                                       document.getState().sourceSampleRate);
}

void TunewrightAudioProcessor::invalidateLyricAnalysisSource()
{
    ++lyricsEpoch;
    resolvedSourceMessage.clear();
    lyricAnalysis.cacheKey.clear();
    lyricAnalysis.status = "source-changed";
}

//==============================================================================
void TunewrightAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree state ("TunewrightState");
    state.setProperty ("schemaVersion", 2, nullptr);
    // Until sessions are serialised here, the song travels in the older flat
    // form, which the reader below understands.
    state.setProperty ("songPath", songPath, nullptr);
    state.setProperty ("speed", engine.getSpeed(), nullptr);
    state.setProperty ("gain", engine.getOutputGainLinear(), nullptr);
    const auto snapshot = engine.getSnapshot();
    state.setProperty ("loopStart", (juce::int64) snapshot.loopStartSample, nullptr);
    state.setProperty ("loopEnd", (juce::int64) snapshot.loopEndSample, nullptr);
    state.setProperty ("loopEnabled", snapshot.loopEnabled, nullptr);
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
    engine.setSpeed ((double) state.getProperty ("speed", 1.0));
    engine.setOutputGainLinear ((float) (double) state.getProperty ("gain", 1.0));
    if (path.isEmpty())
        return;

    const juce::File file (path);
    juce::String error;
    const auto loopStart = (int64_t) (juce::int64) state.getProperty ("loopStart", 0);
    const auto loopEnd = (int64_t) (juce::int64) state.getProperty ("loopEnd", 0);
    const bool loopEnabled = (bool) state.getProperty ("loopEnabled", false);
    if (loadSongFile (file, error, false))
    {
        if (loopStart < loopEnd)
        {
            engine.setLoopA (loopStart);
            engine.setLoopB (loopEnd);
            engine.setLoopEnabled (loopEnabled);
        }
        return;
    }

    pendingRelink = {};
    pendingRelink.active = true;
    pendingRelink.loopStartSample = loopStart;
    pendingRelink.loopEndSample = loopEnd;
    pendingRelink.loopEnabled = loopEnabled;
    pendingRelink.originalFileName = file.getFileName();
    songPath = path;
}

} // namespace cvt::tunewright

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new cvt::tunewright::TunewrightAudioProcessor();
}
