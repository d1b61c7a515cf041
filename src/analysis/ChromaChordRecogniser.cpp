// ChromaChordRecogniser: the frame grid, the reading of the song and the
// hand-over from the chroma pass to the decoder.
#include "analysis/ChromaChordRecogniser.h"

#include "analysis/ChromaChordDecoding.h"
#include "analysis/ChromaChordScoring.h"
#include "analysis/ChromaChordSignal.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

namespace
{
constexpr double hopSeconds = 0.1;
constexpr int64_t minimumHop = 512;
constexpr int64_t halfFrame = chords::frameLength / 2;
constexpr int64_t progressEveryFrames = 32;
constexpr float chromaShareOfProgress = 0.8f;

void report (const ChordProgressCallback& progress, float fraction, const char* message)
{
    if (progress)
        progress (fraction, message);
}
} // namespace

int64_t ChromaChordRecogniser::hopLength (double sampleRate, int64_t numSamples)
{
    // Any hop of at least the song's length gives the same single frame, so
    // capping there keeps absurd sample rates from overflowing the integer.
    const int64_t longest = std::max (minimumHop, numSamples);
    const double hop = std::round (hopSeconds * sampleRate);
    if (! (hop < (double) longest))
        return longest;
    return std::max (minimumHop, (int64_t) hop);
}

ChordAnalysisResult ChromaChordRecogniser::analyse (const AudioFileData& audio, const std::atomic<bool>& cancel,
                                                    const ChordProgressCallback& progress)
{
    ChordAnalysisResult result;
    const int64_t length = audio.numSamples;
    if (length < 1 || ! (audio.sampleRate > 0.0) || ! std::isfinite (audio.sampleRate))
    {
        result.error = "No audio loaded.";
        return result;
    }

    const int64_t hop = hopLength (audio.sampleRate, length);
    const int64_t frameCount = std::max<int64_t> (1, (length + hop - 1) / hop);

    const int decimation = chords::decimationFactor (audio.sampleRate);
    chords::DecimatedMonoReader reader (audio, decimation);
    chords::ChromaFrameScorer scorer (audio.sampleRate / decimation);
    std::vector<float> frame ((size_t) chords::frameLength);
    std::vector<chords::ChordScoreRow> rows;
    rows.reserve ((size_t) frameCount);

    for (int64_t t = 0; t < frameCount; ++t)
    {
        if (cancel.load())
        {
            result.cancelled = true;
            return result;
        }
        if (t % progressEveryFrames == 0)
            report (progress, chromaShareOfProgress * (float) ((double) t / (double) frameCount), "Extracting chroma");

        // The frame is centred on its song sample (to the nearest analysis
        // sample); outside the song it is zero-padded.
        const int64_t centre = (t * hop + decimation / 2) / decimation;
        const int64_t readStart = std::max<int64_t> (0, centre - halfFrame);
        const int64_t readEnd = std::min (centre + halfFrame, reader.length());
        const float* samples = nullptr;
        if (! reader.fetch (readStart, readEnd, samples))
        {
            rows.push_back (chords::silentFrameRow());
            continue;
        }

        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy (samples, samples + (readEnd - readStart), frame.begin() + (ptrdiff_t) (readStart - (centre - halfFrame)));
        rows.push_back (scorer.scoreFrame (frame.data()));
    }

    report (progress, 0.85f, "Smoothing chord sequence");
    result.segments = chords::buildChordSegments (chords::decodeChordStates (rows), hop, length);
    report (progress, 1.0f, "Chords ready");
    result.success = true;
    return result;
}

} // namespace cvt::tunewright
