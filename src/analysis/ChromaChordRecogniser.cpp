// ChromaChordRecogniser: the frame grid, the reading of the song and the
// hand-over from the chroma pass to the decoder.
#include "analysis/ChromaChordRecogniser.h"

#include "analysis/ChromaChordDecoding.h"
#include "analysis/ChromaChordScoring.h"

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

// Frames ask for overlapping, ever later ranges. Reading each frame's range on
// its own would make file records seek before every frame, which compressed
// formats answer by decoding again from a seek point; this reader instead
// walks the song once, in pages, and keeps only what later frames still need.
class SequentialMonoReader
{
public:
    explicit SequentialMonoReader (const AudioFileData& audioToRead) : audio (audioToRead) {}

    // Points `samples` at [start, end); false when any of it could not be read.
    bool fetch (int64_t start, int64_t end, const float*& samples)
    {
        if (start < cacheStart || start >= cacheEnd)
        {
            cache.clear();
            cacheStart = cacheEnd = start;
        }

        if (end > cacheEnd)
        {
            cache.erase (cache.begin(), cache.begin() + (ptrdiff_t) (start - cacheStart));
            cacheStart = start;

            const int64_t readEnd = std::min (audio.numSamples, std::max (end, cacheEnd + AudioFileData::pageLength));
            const int64_t count = readEnd - cacheEnd;
            if (! audio.readMonoRange (cacheEnd, count, scratch) || (int64_t) scratch.size() != count)
            {
                failedRanges.push_back ({ cacheEnd, readEnd });
                scratch.assign ((size_t) count, 0.0f);
            }
            cache.insert (cache.end(), scratch.begin(), scratch.end());
            cacheEnd = readEnd;
        }

        while (! failedRanges.empty() && failedRanges.front().second <= start)
            failedRanges.erase (failedRanges.begin());

        samples = cache.data() + (start - cacheStart);
        return std::none_of (failedRanges.begin(), failedRanges.end(),
                             [start, end] (const auto& range) { return range.first < end && start < range.second; });
    }

private:
    const AudioFileData& audio;
    std::vector<float> cache;
    std::vector<float> scratch;
    int64_t cacheStart = 0;
    int64_t cacheEnd = 0;
    std::vector<std::pair<int64_t, int64_t>> failedRanges;  // in order, only those still ahead
};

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

    chords::ChromaFrameScorer scorer (audio.sampleRate);
    SequentialMonoReader reader (audio);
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

        // The frame is centred on its sample; outside the song it is zero-padded.
        const int64_t centre = t * hop;
        const int64_t readStart = std::max<int64_t> (0, centre - halfFrame);
        const int64_t readEnd = std::min (centre + halfFrame, length);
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
