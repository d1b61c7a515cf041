// Templates, window, bin map and per-frame scoring for ChromaChordRecogniser.
#include "analysis/ChromaChordScoring.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::chords
{

namespace
{
// Weights of the triad tones before normalisation: the root counts most, the
// fifth nearly as much (it is also the root's strongest overtone after the
// octave), the third slightly less.
constexpr float rootWeight = 1.0f;
constexpr float thirdWeight = 0.85f;
constexpr float fifthWeight = 0.9f;

ChordTemplate makeTemplate (const juce::String& name, int root, int thirdInterval)
{
    ChordTemplate t;
    t.name = name;
    t.weights[(size_t) root] = rootWeight;
    t.weights[(size_t) ((root + thirdInterval) % pitchClassCount)] = thirdWeight;
    t.weights[(size_t) ((root + 7) % pitchClassCount)] = fifthWeight;

    double squares = 0.0;
    for (float w : t.weights)
        squares += (double) w * (double) w;
    const auto length = (float) std::sqrt (squares);
    for (float& w : t.weights)
        w /= length;
    return t;
}
} // namespace

const juce::StringArray& rootNames()
{
    static const juce::StringArray names { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    return names;
}

std::vector<ChordTemplate> buildChordTemplates()
{
    std::vector<ChordTemplate> templates;
    templates.reserve (templateCount);
    for (int root = 0; root < pitchClassCount; ++root)
    {
        templates.push_back (makeTemplate (rootNames()[root], root, 4));
        templates.push_back (makeTemplate (rootNames()[root] + "m", root, 3));
    }
    return templates;
}

juce::String chordStateLabel (int state)
{
    if (state >= 0 && state < templateCount)
        return rootNames()[state / 2] + (state % 2 == 0 ? "" : "m");
    if (state == silenceState)
        return "N.C.";
    return "Unknown";
}

std::vector<float> buildAnalysisWindow()
{
    std::vector<float> window ((size_t) frameLength);
    for (int n = 0; n < frameLength; ++n)
        window[(size_t) n] = (float) (0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * n / (frameLength - 1))));
    return window;
}

std::vector<int> buildPitchClassMap (double sampleRate)
{
    std::vector<int> map ((size_t) (frameLength / 2), -1);
    for (int bin = 1; bin < frameLength / 2; ++bin)
    {
        const double frequency = bin * sampleRate / frameLength;
        if (frequency < lowestChromaHz || frequency > highestChromaHz)
            continue;
        const auto midiNote = (long long) std::llround (69.0 + 12.0 * std::log2 (frequency / 440.0));
        map[(size_t) bin] = (int) (midiNote % pitchClassCount);  // at least 33 (55 Hz), never negative
    }
    return map;
}

ChordScoreRow silentFrameRow()
{
    ChordScoreRow row;
    row.fill (excludedScore);
    row[silenceState] = silentFrameSilenceScore;
    return row;
}

ChordScoreRow scoreChroma (const Chroma& chroma, const std::vector<ChordTemplate>& templates)
{
    ChordScoreRow row;
    row.fill (excludedScore);

    double squares = 0.0;
    for (double c : chroma)
        squares += c * c;
    const double length = std::sqrt (squares);
    if (! (length >= minimumChromaLength))
    {
        row[unknownState] = emptyChromaUnknownScore;
        return row;
    }

    Chroma unit;
    for (size_t k = 0; k < chroma.size(); ++k)
        unit[k] = chroma[k] / length;

    double best = -1.0e9;
    for (size_t i = 0; i < templates.size() && i < (size_t) templateCount; ++i)
    {
        double dot = 0.0;
        for (size_t k = 0; k < unit.size(); ++k)
            dot += unit[k] * (double) templates[i].weights[k];
        row[i] = dot;
        best = std::max (best, dot);
    }

    row[silenceState] = musicFrameSilenceScore;
    row[unknownState] = best < unknownThreshold ? unknownScoreWhenNothingFits : best - unknownMarginBelowBest;
    return row;
}

ChromaFrameScorer::ChromaFrameScorer (double sampleRate)
    : templates (buildChordTemplates()),
      window (buildAnalysisWindow()),
      pitchClassOfBin (buildPitchClassMap (sampleRate)),
      fft (std::make_unique<juce::dsp::FFT> (fftOrder)),
      fftData ((size_t) (2 * frameLength))
{
}

ChromaFrameScorer::~ChromaFrameScorer() = default;

Chroma ChromaFrameScorer::chromaOf (const float* frame)
{
    // The transform reads only the first frameLength floats; the rest is its output space.
    juce::FloatVectorOperations::multiply (fftData.data(), frame, window.data(), frameLength);
    fft->performFrequencyOnlyForwardTransform (fftData.data(), true);

    Chroma chroma {};
    for (size_t bin = 1; bin < pitchClassOfBin.size(); ++bin)
        if (const int pitchClass = pitchClassOfBin[bin]; pitchClass >= 0)
            chroma[(size_t) pitchClass] += (double) fftData[bin];
    return chroma;
}

ChordScoreRow ChromaFrameScorer::scoreFrame (const float* frame)
{
    double squares = 0.0;
    for (int n = 0; n < frameLength; ++n)
        squares += (double) frame[n] * (double) frame[n];
    if (! (std::sqrt (squares / frameLength) >= silenceRmsThreshold))
        return silentFrameRow();

    return scoreChroma (chromaOf (frame), templates);
}

} // namespace cvt::tunewright::chords
