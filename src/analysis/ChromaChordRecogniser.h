// Automatic chord recognition: turns a song's audio into chord segments
// (major and minor triads, "N.C." for silence, "Unknown" where no triad fits)
// from a chroma vector every 0.1 s decoded with a Viterbi smoother. The
// chroma comes from the mono mix decimated to about 11 kHz (ChromaChordSignal.h
// says why), scored per frame by ChromaChordScoring.h and decoded by
// ChromaChordDecoding.h. The analysis manager's chord worker runs it on its
// own thread; tunewright-cli chords runs it for scripts.
#pragma once

#include "audio/AudioFileData.h"
#include "document/ChordSegment.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace cvt::tunewright
{

struct ChordAnalysisResult
{
    bool success = false;
    bool cancelled = false;  // the cancel flag stopped the analysis; no segments
    std::vector<ChordSegment> segments;
    juce::String analyserId = "ChromaViterbiBaseline-v1";
    juce::String error;  // a user-facing sentence; empty unless the analysis failed
};

// Called with a fraction 0..1 and a short text saying what runs.
using ChordProgressCallback = std::function<void (float fraction, const juce::String& message)>;

class ChromaChordRecogniser
{
public:
    virtual ~ChromaChordRecogniser() = default;

    // Blocking; call it on a worker thread. The cancel flag is read once per
    // frame while the chroma is extracted; once smoothing has begun the call
    // runs to the end. `progress` may be empty. Holds no state between calls,
    // so one recogniser may serve one call at a time from any thread.
    virtual ChordAnalysisResult analyse (const AudioFileData& audio, const std::atomic<bool>& cancel,
                                         const ChordProgressCallback& progress);

    // Samples between frame centres: 0.1 s, but at least 512 samples.
    static int64_t hopLength (double sampleRate, int64_t numSamples);
};

} // namespace cvt::tunewright
