#include "audio/Resample16k.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cvt::tunewright
{
namespace
{
constexpr double targetRate = 16000.0;
constexpr int phaseCount = 2048;
constexpr int64_t readBlockLength = 1048576;
constexpr int64_t cancelInterval = 262144;

// One row of `taps` coefficients for each fractional phase of the output
// position between two input samples.
struct PolyphaseKernel
{
    int halfWidth = 0;  // ceil (w): input samples on each side of the output position
    int taps = 0;       // 2 × halfWidth
    std::vector<float> rows;

    const float* row (int phase) const noexcept { return rows.data() + (size_t) phase * (size_t) taps; }
};

double sinc (double y)
{
    const double piY = std::numbers::pi * y;
    return std::abs (piY) < 1.0e-12 ? 1.0 : std::sin (piY) / piY;
}

PolyphaseKernel makeKernel (double sampleRate)
{
    const double pi = std::numbers::pi;
    // A windowed sinc is 6 dB down at its cutoff and needs a transition band
    // on both sides of it. A cutoff of 7700 Hz with a half-width of 28 / h
    // keeps the band up to 7 kHz flat within 0.01 dB and everything above
    // 8.6 kHz (all that would fold back to 7.4 kHz or below) 75 dB down; the
    // shorter 7400 Hz / 14 / h kernel lost 2 dB at 7 kHz and let 8.6 kHz through
    // at -49 dB.
    const double cutoff = std::min (0.98 * sampleRate / 2.0, 7700.0);
    const double h = 2.0 * cutoff / sampleRate;
    const double w = 28.0 / h;

    PolyphaseKernel kernel;
    kernel.halfWidth = (int) std::ceil (w);
    kernel.taps = 2 * kernel.halfWidth;
    kernel.rows.resize ((size_t) phaseCount * (size_t) kernel.taps);

    std::vector<double> row ((size_t) kernel.taps);
    for (int j = 0; j < phaseCount; ++j)
    {
        double sum = 0.0;
        for (int k = 0; k < kernel.taps; ++k)
        {
            const double x = (double) (k + 1 - kernel.halfWidth) - (double) j / phaseCount;
            double c = 0.0;
            if (std::abs (x) < w)
                c = h * sinc (h * x) * (0.42 + 0.5 * std::cos (pi * x / w) + 0.08 * std::cos (2.0 * pi * x / w));
            row[(size_t) k] = c;
            sum += c;
        }
        auto* out = kernel.rows.data() + (size_t) j * (size_t) kernel.taps;
        for (int k = 0; k < kernel.taps; ++k)
            out[k] = (float) (sum != 0.0 ? row[(size_t) k] / sum : 0.0);
    }
    return kernel;
}

// Eight independent sums, so that the compiler can keep them in one vector
// register: the filter is most of the conversion's cost.
float dot (const float* a, const float* b, int n) noexcept
{
    float lanes[8] = {};
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int lane = 0; lane < 8; ++lane)
            lanes[lane] += a[k + lane] * b[k + lane];
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

// The source read in large blocks; the block in hand is kept until a later
// output needs samples past it.
class BlockSource
{
public:
    BlockSource (const MonoRangeReader& readerToUse, int64_t length) : reader (readerToUse), numSamples (length) {}

    // Pointer to the samples [from, to), or nullptr when they cannot be read.
    const float* range (int64_t from, int64_t to)
    {
        if (from < blockStart || to > blockStart + (int64_t) block.size())
        {
            blockStart = from;
            const int64_t wanted = std::min (std::max (readBlockLength, to - from), numSamples - from);
            if (! reader (from, wanted, block) || (int64_t) block.size() < to - from)
            {
                block.clear();
                return nullptr;
            }
        }
        return block.data() + (from - blockStart);
    }

private:
    const MonoRangeReader& reader;
    int64_t numSamples;
    int64_t blockStart = 0;
    std::vector<float> block;
};

std::vector<float> passThrough (const MonoRangeReader& read, int64_t numSamples)
{
    std::vector<float> samples;
    if (! read (0, numSamples, samples) || (int64_t) samples.size() < numSamples)
        return {};
    samples.resize ((size_t) numSamples);
    return samples;
}
} // namespace

std::vector<float> resampleTo16k (const MonoRangeReader& read, int64_t numSamples, double sampleRate,
                                  const ResampleCancelTest& shouldCancel)
{
    if (numSamples < 1 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || ! read)
        return {};
    if (std::abs (sampleRate - targetRate) < 1.0e-6)
    {
        if (shouldCancel && shouldCancel())
            return {};
        return passThrough (read, numSamples);
    }

    const double lengthOut = std::round ((double) numSamples * targetRate / sampleRate);
    if (! (lengthOut >= 1.0) || lengthOut > (double) std::numeric_limits<int32_t>::max())
        return {};
    const auto m = (int64_t) lengthOut;

    const auto kernel = makeKernel (sampleRate);
    const double step = sampleRate / targetRate;
    BlockSource source (read, numSamples);
    std::vector<float> out ((size_t) m);

    for (int64_t i = 0; i < m; ++i)
    {
        if (i % cancelInterval == 0 && shouldCancel && shouldCancel())
            return {};

        const double t = step * (double) i;
        const double u = std::floor (t);
        const int phase = std::min (phaseCount - 1, (int) ((t - u) * phaseCount + 0.5));
        const auto centre = (int64_t) u;
        const int64_t from = std::max<int64_t> (0, centre - kernel.halfWidth + 1);
        const int64_t to = std::min<int64_t> (numSamples, centre + kernel.halfWidth);
        if (to <= from)
        {
            out[(size_t) i] = 0.0f;
            continue;
        }

        const float* input = source.range (from, to);
        if (input == nullptr)
            return {};
        const int firstTap = (int) (from - centre - 1 + kernel.halfWidth);
        out[(size_t) i] = dot (input, kernel.row (phase) + firstTap, (int) (to - from));
    }
    return out;
}

} // namespace cvt::tunewright
