// Chord recognition for the loaded song: taken from the analysis cache when
// the same recording was analysed before, otherwise run on the chord worker,
// and merged into the document's chords (the user's own chords stay). The
// same job finds the song's tempo, which the count-in may follow.
#include "app/PluginProcessor.h"

#include "app/LyricAnalysisRules.h"

namespace cvt::tunewright
{

void TunewrightAudioProcessor::startChordAnalysis()
{
    JUCE_ASSERT_MESSAGE_THREAD
    applySongTempo (0.0);
    auto song = engine.getSong();
    if (song == nullptr || song->numSamples <= 0)
        return;

    const auto key = makeAnalysisCacheKey (song->contentHash, document.getState().chordAnalyserId);
    std::vector<ChordSegment> cached;
    std::optional<double> cachedTempo;
    // An entry from before tempos were found is analysed again, for its tempo.
    if (key.isNotEmpty() && analysisCache.loadChordAnalysis (key, cached, &cachedTempo) && cachedTempo.has_value())
    {
        applyChordAnalysis (key, cached);
        applySongTempo (*cachedTempo);
        return;
    }

    const auto clearEpoch = analysisCache.getClearEpoch();
    analysisManager.startChordAnalysis (std::move (song), songGeneration,
                                        [this, alive = aliveToken, key, clearEpoch] (uint64_t token, std::vector<ChordSegment> segments, double tempoBpm) {
                                            if (! alive->load() || token != songGeneration)
                                                return;
                                            if (key.isNotEmpty())
                                                analysisCache.storeChordAnalysisIfEpoch (key, segments, clearEpoch, tempoBpm);
                                            applyChordAnalysis (key, segments);
                                            applySongTempo (tempoBpm);
                                        });
}

void TunewrightAudioProcessor::applyChordAnalysis (const juce::String&, const std::vector<ChordSegment>& segments)
{
    // The chords belong to the document; the lyric-analysis record (status and
    // cache key) describes lyric analysis only, so that a chord result never
    // reads as finished lyrics (that would stop automatic lyrics and the model
    // download offer for this song).
    document.setChordAnalyserId (chordAnalyserId);
    document.mergeAutoChords (segments);
}

void TunewrightAudioProcessor::applySongTempo (double bpm)
{
    songTempoBpm = bpm > 0.0 ? bpm : 0.0;
    engine.setSongTempo (songTempoBpm);
}

} // namespace cvt::tunewright
