// Construction and destruction, the audio processor duties and the host state.
#include "app/PluginProcessor.h"

#include "align/CtcLyricTranscriber.h"
#include "persistence/SessionSerializer.h"

namespace cvt::tunewright
{
namespace
{
TunewrightAudioProcessor::EditorFactory& editorFactory()
{
    static TunewrightAudioProcessor::EditorFactory factory;
    return factory;
}

// The analysis layer takes whatever transcriber it is given; the choice of the
// forced aligner, which holds Whisper for plain transcription, is the application's.
std::unique_ptr<ILyricTranscriber> orDefaultTranscriber (std::unique_ptr<ILyricTranscriber> transcriber)
{
    if (transcriber != nullptr)
        return transcriber;
    return std::make_unique<CtcLyricTranscriber>();
}
} // namespace

void TunewrightAudioProcessor::setEditorFactory (EditorFactory factory)
{
    editorFactory() = std::move (factory);
}

TunewrightAudioProcessor::TunewrightAudioProcessor (std::unique_ptr<ILyricTranscriber> transcriber,
                                                    std::unique_ptr<ChromaChordRecogniser> chordRecogniser)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      analysisManager (orDefaultTranscriber (std::move (transcriber)), std::move (chordRecogniser))
{
    newSessionIdentity();
    document.setChordAnalyserId (chordAnalyserId);
    alignmentLogWriter = defaultAlignmentLogWriter();
    loadUserSettings (getEffectiveUserSettingsFile());

    document.onChange = [this] (DocumentChangeKind kind) { markMetadataDirty (kind); };
    engine.onMixChanged = [this] { markMetadataDirty (DocumentChangeKind::UserEdit); };
}

TunewrightAudioProcessor::~TunewrightAudioProcessor()
{
    aliveToken->store (false);
    cancelAllAnalysis();

    // Whatever changed since the last write goes to the autosave file, so that
    // the next start can offer it when the user did not save.
    autosave.flushAndShutdown();

    document.onChange = nullptr;
    engine.onMixChanged = nullptr;
}

void TunewrightAudioProcessor::newSessionIdentity()
{
    sessionUuid = juce::Uuid().toDashedString();
    createdIso8601 = juce::Time::getCurrentTime().toISO8601 (true);
}

void TunewrightAudioProcessor::cancelAllAnalysis()
{
    analysisManager.cancelAll();
}

void TunewrightAudioProcessor::resetLyricBookkeeping()
{
    lyricAnalysis.status = LyricAnalysisStatus::none;
    lyricAnalysis.cacheKey.clear();
    lyricAnalysis.lyricAnalysisStemSlot.reset();
    lyricJobs.startOver();
    lyricJobs.fullMixResultRevision = 0;
    lyricTextFile = juce::File();
    lyricTextEncoding.clear();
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
        || autosave.hasUnwrittenChanges())
        return true;
    return autosave.hasUnsavedUserEdits();
}

//==============================================================================
void TunewrightAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree state ("TunewrightState");
    state.setProperty ("schemaVersion", currentSessionSchemaVersion, nullptr);
    state.setProperty ("sessionJson", SessionSerializer::toJson (buildSessionSnapshot()), nullptr);
    if (const auto& baseline = sessionFiles.getCleanBaseline(); baseline.has_value())
        state.setProperty ("cleanBaselineJson", SessionSerializer::toJson (*baseline), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void TunewrightAudioProcessor::noteHostStateRestore (int64_t savedAtEpochMs)
{
    // The standalone holder restores what the application stored at its last
    // quit; startup recovery compares that with the autosave. A plug-in host's
    // state is the host's own and always wins.
    if (wrapperType == wrapperType_Standalone)
    {
        restoredFromHostStore = true;
        restoredSnapshotSavedAtMs = savedAtEpochMs;
    }
    else
    {
        hostStateApplied = true;
    }
}

void TunewrightAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;
    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    std::optional<SessionSnapshotData> candidateBaseline;
    if (state.hasProperty ("cleanBaselineJson"))
    {
        SessionSnapshotData baseline;
        juce::String ignored;
        if (SessionSerializer::fromJson (state.getProperty ("cleanBaselineJson").toString(), baseline, ignored))
            candidateBaseline = std::move (baseline);
    }

    if (state.hasProperty ("sessionJson"))
    {
        SessionSnapshotData snapshot;
        juce::String ignored;
        // A session this build cannot read (damaged, or from a newer build) is
        // not the older flat form either: the current session stays as it is.
        if (! SessionSerializer::fromJson (state.getProperty ("sessionJson").toString(), snapshot, ignored))
            return;

        noteHostStateRestore (snapshot.savedAtEpochMs);
        applySessionSnapshot (snapshot, nullptr);
        if (! candidateBaseline.has_value() && ! snapshot.hasUnsavedUserEdits
            && (snapshot.songPath.isNotEmpty() || ! snapshot.document.lines.empty() || ! snapshot.document.chords.empty()))
            candidateBaseline = snapshot;
        sessionFiles.setCleanBaseline (std::move (candidateBaseline));
        return;
    }

    // The older flat form: transport values beside the song path.
    noteHostStateRestore (0);
    SessionSnapshotData snapshot;
    snapshot.speed = (double) state.getProperty ("speed", 1.0);
    snapshot.outputGain = (float) (double) state.getProperty ("gain", 1.0);
    snapshot.songPath = state.getProperty ("songPath", juce::String()).toString();
    snapshot.loopStartSample = (int64_t) (juce::int64) state.getProperty ("loopStart", 0);
    snapshot.loopEndSample = (int64_t) (juce::int64) state.getProperty ("loopEnd", 0);
    snapshot.loopEnabled = (bool) state.getProperty ("loopEnabled", false);
    // That form recorded nothing about the song's audio: any rate is its own.
    snapshot.sampleRate = 0.0;
    applySessionSnapshot (snapshot, nullptr);
    sessionFiles.setCleanBaseline (std::move (candidateBaseline));
}

} // namespace cvt::tunewright

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new cvt::tunewright::TunewrightAudioProcessor();
}
