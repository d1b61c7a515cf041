#include "audio/AudioFileData.h"

#include "audio/AudioStreamState.h"

#include <algorithm>

namespace cvt::tunewright
{

bool AudioFileData::readSampleLockFree (int64_t sample, float& outLeft, float& outRight) const noexcept
{
    if (stream != nullptr)
        return stream->readSampleLockFree (sample, outLeft, outRight);

    outLeft = outRight = 0.0f;
    if (sample < 0 || sample >= numSamples)
        return true;
    if ((size_t) sample >= left.size() || (size_t) sample >= right.size())
        return false;

    outLeft = left[(size_t) sample];
    outRight = right[(size_t) sample];
    return true;
}

int64_t AudioFileData::readRangeLockFree (int64_t start, int64_t count, float* outLeft, float* outRight) const noexcept
{
    if (stream != nullptr)
        return stream->readRangeLockFree (start, count, outLeft, outRight);

    for (int64_t i = 0; i < count; ++i)
        if (! readSampleLockFree (start + i, outLeft[i], outRight[i]))
            return i;
    return std::max<int64_t> (count, 0);
}

void AudioFileData::requestPrefetch (int64_t sample) const noexcept
{
    if (stream != nullptr)
        stream->requestPrefetch (sample);
}

void AudioFileData::setLoopPrefetch (int64_t loopStartSample, bool enabled) const
{
    if (stream != nullptr)
        stream->setLoopPrefetch (loopStartSample, enabled);
}

void AudioFileData::primeSampleBlocking (int64_t sample) const
{
    if (stream != nullptr)
        stream->primeSampleBlocking (sample);
}

bool AudioFileData::readMonoRange (int64_t start, int64_t count, std::vector<float>& out) const
{
    if (start < 0 || count <= 0 || start >= numSamples)
    {
        out.clear();
        return false;
    }

    if (stream != nullptr)
        return stream->readMonoRange (start, count, out);

    const int64_t n = std::min (count, numSamples - start);
    out.resize ((size_t) n);
    for (int64_t k = 0; k < n; ++k)
        out[(size_t) k] = (left[(size_t) (start + k)] + right[(size_t) (start + k)]) * 0.5f;
    return true;
}

float AudioFileData::getOverviewPeak (int bin) const noexcept
{
    if (stream != nullptr)
        return stream->getOverviewPeak (bin);
    if ((unsigned) bin >= (unsigned) overviewPeaks.size())
        return 0.0f;
    return overviewPeaks[(size_t) bin];
}

bool AudioFileData::isOverviewReady() const noexcept
{
    return stream != nullptr ? stream->isOverviewReady() : ! overviewPeaks.empty();
}

} // namespace cvt::tunewright
