#include "audio/AudioFileLoader.h"

#include "audio/AudioStreamState.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
AudioLoadResult failure (juce::String message)
{
    AudioLoadResult result;
    result.error = std::move (message);
    return result;
}

void fillMemoryOverview (AudioFileData& record)
{
    record.overviewPeaks.assign ((size_t) AudioFileData::overviewBins, 0.0f);
    const int64_t n = record.numSamples;
    if (n <= 0)
        return;

    const double binWidth = (double) n * (1.0 / 2048.0);
    for (int bin = 0; bin < AudioFileData::overviewBins; ++bin)
    {
        const auto start = (int64_t) (binWidth * bin);
        const auto end = std::min (n, std::max (start + 1, (int64_t) (binWidth * (bin + 1))));
        float peak = 0.0f;
        for (int64_t i = start; i < end; ++i)
            peak = std::max ({ peak, std::abs (record.left[(size_t) i]), std::abs (record.right[(size_t) i]) });
        record.overviewPeaks[(size_t) bin] = std::min (peak, 1.0f);
    }
}
} // namespace

AudioLoadResult AudioFileLoader::loadFromFile (const juce::File& file, AudioLoadControl* control)
{
    const auto cancelled = [control] { return control != nullptr && control->cancelled.load(); };
    const auto reached = [control] (float fraction) {
        if (control != nullptr)
            control->progress.store (fraction);
    };

    if (! file.exists())
        return failure ("File does not exist: " + file.getFullPathName());

    auto reader = createBasicFormatReader (file);
    if (reader == nullptr)
        return failure ("Unsupported or unreadable audio format: " + file.getFileName());

    if (reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return failure ("Audio file is empty or has an invalid header.");

    const auto channels = (int) reader->numChannels;
    if (channels != 1 && channels != 2)
        return failure ("Unsupported channel count (" + juce::String (channels)
                        + "). Only mono and stereo files are supported.");

    auto record = std::make_shared<AudioFileData>();
    record->path = file.getFullPathName();
    record->fileName = file.getFileName();
    reached (0.05f);
    record->contentHash = juce::String (platform::sha256OfFile (file));
    if (cancelled())
        return failure (cancelledMessage);
    reached (0.9f);
    record->sampleRate = reader->sampleRate;
    record->numChannels = channels;
    record->numSamples = reader->lengthInSamples;
    reader.reset();

    record->stream = std::make_shared<AudioFileData::StreamState> (file, record->sampleRate, channels, record->numSamples);
    record->stream->loadPageIntoSlot (0, 0);
    if (record->numSamples > AudioFileData::pageLength)
        record->stream->loadPageIntoSlot (1, 1);
    record->stream->startThread (juce::Thread::Priority::normal);
    reached (1.0f);

    AudioLoadResult result;
    result.ok = true;
    result.data = std::move (record);
    return result;
}

AudioFileDataPtr AudioFileLoader::createFromMemory (const float* left, const float* right, int64_t numSamples,
                                                    double sampleRate, const juce::String& name)
{
    auto record = std::make_shared<AudioFileData>();
    record->fileName = name;
    record->sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    record->numChannels = right != nullptr ? 2 : 1;
    record->numSamples = std::max<int64_t> (0, numSamples);

    const auto n = (size_t) record->numSamples;
    record->left.assign (n, 0.0f);
    record->right.assign (n, 0.0f);
    auto clean = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
    for (size_t i = 0; i < n; ++i)
    {
        if (left != nullptr)
            record->left[i] = clean (left[i]);
        if (right != nullptr)
            record->right[i] = clean (right[i]);
        else if (left != nullptr)
            record->right[i] = record->left[i];
    }

    fillMemoryOverview (*record);
    return record;
}

} // namespace cvt::tunewright
