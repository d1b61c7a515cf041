// Decimated mono reading for ChromaChordRecogniser.
#include "analysis/ChromaChordSignal.h"

#include "analysis/ChromaChordScoring.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::chords
{

namespace
{
// Beyond this the filter grows long for no gain; such rates are not music files.
constexpr int largestFactor = 64;

// Transition width of a Blackman-windowed sinc, in multiples of the sample rate
// over the tap count; its stop band lies about 74 dB down.
constexpr double blackmanTransitionWidth = 5.5;
} // namespace

int decimationFactor (double sampleRate)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 1;
    return (int) std::clamp (std::round (sampleRate / targetAnalysisRate), 1.0, (double) largestFactor);
}

std::vector<float> buildDecimationFilter (int factor, double sampleRate)
{
    if (factor <= 1)
        return { 1.0f };

    // Cut off at the new Nyquist frequency, with the transition spread so that
    // everything up to the top of the chroma band passes and everything that
    // would fold back onto it is stopped.
    const double analysisRate = sampleRate / factor;
    const double transition = std::max (analysisRate - 2.0 * highestChromaHz, 0.1 * analysisRate);
    int count = (int) std::ceil (blackmanTransitionWidth * sampleRate / transition);
    count |= 1;
    const double cutoff = 0.5 / factor;  // cycles per song sample
    const double middle = (count - 1) / 2.0;
    const double pi = juce::MathConstants<double>::pi;

    std::vector<double> raw ((size_t) count);
    double sum = 0.0;
    for (int n = 0; n < count; ++n)
    {
        const double x = n - middle;
        const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * x) / (pi * x);
        const double phase = 2.0 * pi * n / (count - 1);
        const double blackman = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
        raw[(size_t) n] = sinc * blackman;
        sum += raw[(size_t) n];
    }

    std::vector<float> taps ((size_t) count);
    for (size_t n = 0; n < taps.size(); ++n)
        taps[n] = (float) (raw[n] / sum);
    return taps;
}

DecimatedMonoReader::DecimatedMonoReader (const AudioFileData& audioToRead, int factor)
    : audio (audioToRead),
      decimation (std::max (1, factor)),
      taps (buildDecimationFilter (decimation, audioToRead.sampleRate)),
      halfTaps ((int64_t) taps.size() / 2),
      analysisLength ((std::max<int64_t> (0, audioToRead.numSamples) + decimation - 1) / decimation)
{
}

bool DecimatedMonoReader::fetch (int64_t start, int64_t end, const float*& samples)
{
    if (start < analysisStart)
    {
        // Not needed by the frame loop, whose starts only grow; read afresh.
        song.clear();
        songStart = songEnd = std::max<int64_t> (0, start * decimation - halfTaps);
    }
    if (start < analysisStart || start > analysisEnd)
    {
        analysis.clear();
        analysisStart = analysisEnd = start;
    }

    if (end > analysisEnd)
    {
        analysis.erase (analysis.begin(), analysis.begin() + (ptrdiff_t) (start - analysisStart));
        analysisStart = start;
        const int64_t chunk = std::max<int64_t> (1, AudioFileData::pageLength / decimation);
        computeUpTo (std::min (analysisLength, std::max (end, analysisEnd + chunk)));
    }

    samples = analysis.data() + (start - analysisStart);
    return songRangeReadable (start * decimation - halfTaps, (end - 1) * decimation + halfTaps + 1);
}

void DecimatedMonoReader::computeUpTo (int64_t end)
{
    const int64_t first = analysisEnd;
    readSongUpTo (std::min (audio.numSamples, (end - 1) * decimation + halfTaps + 1));
    analysis.resize (analysis.size() + (size_t) (end - first));
    float* out = analysis.data() + (first - analysisStart);

    const auto tapCount = (int64_t) taps.size();
    for (int64_t m = first; m < end; ++m)
    {
        const int64_t lo = m * decimation - halfTaps;
        double sum = 0.0;
        if (lo >= songStart && lo + tapCount <= songEnd)
        {
            const float* x = song.data() + (lo - songStart);
            for (int64_t j = 0; j < tapCount; ++j)
                sum += (double) taps[(size_t) j] * (double) x[j];
        }
        else
        {
            // Near the song's ends: outside it the song is silent.
            for (int64_t j = 0; j < tapCount; ++j)
                if (const int64_t at = lo + j; at >= songStart && at < songEnd)
                    sum += (double) taps[(size_t) j] * (double) song[(size_t) (at - songStart)];
        }
        *out++ = (float) sum;
    }
    analysisEnd = end;
}

void DecimatedMonoReader::readSongUpTo (int64_t target)
{
    if (target <= songEnd)
        return;

    // Song samples before the first one the next analysis sample needs are done with.
    const int64_t keepFrom = std::max<int64_t> (0, analysisEnd * decimation - halfTaps);
    if (keepFrom >= songEnd)
    {
        song.clear();
        songStart = songEnd = keepFrom;
    }
    else if (keepFrom > songStart)
    {
        song.erase (song.begin(), song.begin() + (ptrdiff_t) (keepFrom - songStart));
        songStart = keepFrom;
    }

    const int64_t readEnd = std::min (audio.numSamples, std::max (target, songEnd + AudioFileData::pageLength));
    const int64_t count = readEnd - songEnd;
    if (count <= 0)
        return;
    if (! audio.readMonoRange (songEnd, count, scratch) || (int64_t) scratch.size() != count)
    {
        failedSongRanges.push_back ({ songEnd, readEnd });
        scratch.assign ((size_t) count, 0.0f);
    }
    song.insert (song.end(), scratch.begin(), scratch.end());
    songEnd = readEnd;
}

bool DecimatedMonoReader::songRangeReadable (int64_t rangeStart, int64_t rangeEnd)
{
    while (! failedSongRanges.empty() && failedSongRanges.front().second <= rangeStart)
        failedSongRanges.erase (failedSongRanges.begin());
    return std::none_of (failedSongRanges.begin(), failedSongRanges.end(), [rangeStart, rangeEnd] (const auto& range)
                         { return range.first < rangeEnd && rangeStart < range.second; });
}

} // namespace cvt::tunewright::chords
