// The per-frame half of chord recognition: the 24 triad templates, the
// analysis window, the map from FFT bins to pitch classes, and the scoring of
// one 4,096-sample frame against the 26 decoder states. ChromaChordRecogniser
// runs it once per frame; its tests call the pieces directly.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

namespace cvt::tunewright::chords
{

inline constexpr int pitchClassCount = 12;
inline constexpr int templateCount = 24;    // major and minor triad on each root
inline constexpr int stateCount = 26;       // the templates, then silence and "no chord fits"
inline constexpr int silenceState = 24;
inline constexpr int unknownState = 25;

inline constexpr int fftOrder = 12;
inline constexpr int frameLength = 1 << fftOrder;  // 4,096 samples, centred on the frame's sample

// Below the lowest bass notes and above the fundamentals of most accompaniment;
// outside this band partials and drums say little about the chord.
inline constexpr double lowestChromaHz = 55.0;
inline constexpr double highestChromaHz = 2000.0;

inline constexpr double silenceRmsThreshold = 1.0e-4;
inline constexpr double minimumChromaLength = 1.0e-6;

// A frame whose best triad scores below this fits no triad; "Unknown" then
// outscores every template. Above it "Unknown" trails the best triad.
inline constexpr double unknownThreshold = 0.45;
inline constexpr double unknownScoreWhenNothingFits = 0.65;
inline constexpr double unknownMarginBelowBest = 0.15;

// Scores of states a frame rules out. -10 is far below any path gain, so no
// decoded path stays in such a state through the frame.
inline constexpr double excludedScore = -10.0;
inline constexpr double silentFrameSilenceScore = 1.0;
inline constexpr double emptyChromaUnknownScore = 0.8;
inline constexpr double musicFrameSilenceScore = -1.0;

struct ChordTemplate
{
    juce::String name;                         // "C", "C#m", ...
    std::array<float, pitchClassCount> weights {};  // C..B, unit Euclidean length
};

using Chroma = std::array<double, pitchClassCount>;
using ChordScoreRow = std::array<double, stateCount>;

// Root names by pitch class, with the spellings the chord views show.
const juce::StringArray& rootNames();

// The 24 templates: for each root C..B its major triad, then its minor triad;
// template i is decoder state i.
std::vector<ChordTemplate> buildChordTemplates();

// "C", "Cm", ... for states 0..23, "N.C." for silence, "Unknown" otherwise.
juce::String chordStateLabel (int state);

// The symmetric 4,096-point Hann window, 0 at both ends.
std::vector<float> buildAnalysisWindow();

// Pitch class (0 = C) of FFT bins 0..2047 at this sample rate, -1 for bins
// that do not count (DC and bins outside the chroma band).
std::vector<int> buildPitchClassMap (double sampleRate);

// The row of a frame without music (nothing read, or too quiet).
ChordScoreRow silentFrameRow();

// The row of a frame with this (unnormalised) chroma: cosine similarity with
// each template, "Unknown" by the threshold rule, silence ruled out. A chroma
// of (almost) no length rules out everything but "Unknown".
ChordScoreRow scoreChroma (const Chroma& chroma, const std::vector<ChordTemplate>& templates);

// Turns 4,096 time-domain samples into a score row. Holds the FFT and its
// scratch space so that frames cost no allocation; one per analysis call.
class ChromaFrameScorer
{
public:
    explicit ChromaFrameScorer (double sampleRate);
    ~ChromaFrameScorer();
    ChromaFrameScorer (const ChromaFrameScorer&) = delete;
    ChromaFrameScorer& operator= (const ChromaFrameScorer&) = delete;

    // `frame` holds frameLength samples, unwindowed.
    ChordScoreRow scoreFrame (const float* frame);

    // The chroma of a frame with music (windowed magnitude spectrum folded
    // onto pitch classes); exposed for tests and diagnostics.
    Chroma chromaOf (const float* frame);

private:
    std::vector<ChordTemplate> templates;
    std::vector<float> window;
    std::vector<int> pitchClassOfBin;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> fftData;  // 2 x frameLength floats, as JUCE's real transform needs
};

} // namespace cvt::tunewright::chords
