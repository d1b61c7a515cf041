#include "audio/AudioFileLoader.h"

#include "audio/AudioFormats.h"
#include "audio/AudioHeaderCheck.h"
#include "audio/AudioLoadMessages.h"
#include "audio/AudioStreamState.h"
#include "audio/RegularFileCheck.h"
#include "audio/SampleBounds.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
// How the progress bar is shared out: the header walk is quick, the hash reads
// every byte, opening the decoder reads every byte again for MP3 (its scan)
// and little for the others, and the first pages are decoded last.
constexpr float headerDone = 0.02f;
constexpr float hashDone = 0.80f;
constexpr float decoderOpen = 0.95f;

AudioLoadResult failure (juce::String message)
{
    AudioLoadResult result;
    result.error = std::move (message);
    return result;
}

// The caller's control, if any: progress only moves forward.
class Watch
{
public:
    explicit Watch (AudioLoadControl* c) : control (c) {}

    bool cancelled() const noexcept { return control != nullptr && control->cancelled.load(); }

    void reached (float fraction) noexcept
    {
        if (control != nullptr && fraction > control->progress.load())
            control->progress.store (std::min (fraction, 1.0f));
    }

    // Reports `fraction` of the stage from `from` to `to`; false once cancelled.
    bool stage (float from, float to, double fraction) noexcept
    {
        reached (from + (to - from) * (float) std::clamp (fraction, 0.0, 1.0));
        return ! cancelled();
    }

private:
    AudioLoadControl* control;
};

// The file as the decoder reads it while it opens: a cancelled load ends its
// reads (a decoder scanning a long MP3 stops at once), and how far it has read
// is the progress.
class WatchedFileStream final : public juce::InputStream
{
public:
    WatchedFileStream (const juce::File& file, Watch& w) : source (file), watch (w) {}

    bool openedOk() const noexcept { return source.openedOk(); }
    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }
    bool isExhausted() override { return stopped || source.isExhausted(); }

    int read (void* destination, int bytes) override
    {
        if (stopped)
            return 0;
        const int got = source.read (destination, bytes);
        const auto total = source.getTotalLength();
        stopped = ! watch.stage (hashDone, decoderOpen, total > 0 ? (double) source.getPosition() / (double) total : 1.0);
        return got;
    }

private:
    juce::FileInputStream source;
    Watch& watch;
    bool stopped = false;
};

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
    Watch watch (control);
    const auto name = file.getFileName();

    if (! file.exists())
        return failure ("File does not exist: " + file.getFullPathName());
    if (auto problem = regularFileProblem (file); problem.isNotEmpty())
        return failure (problem);

    // Nothing the header says reaches a decoder, or costs a read of the whole
    // file, before it has been checked against the file's real size.
    AudioHeaderFacts facts;
    {
        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            return failure (loadMessages::cannotOpen (name));
        const auto check = checkAudioHeader (stream, name, [&] (double f) { return watch.stage (0.0f, headerDone, f); });
        if (check.stopped || watch.cancelled())
            return failure (cancelledMessage);
        if (! check.ok())
            return failure (check.problem);
        facts = check.facts;
    }

    auto record = std::make_shared<AudioFileData>();
    record->path = file.getFullPathName();
    record->fileName = name;
    record->contentHash = juce::String (platform::sha256OfFile (file, [&] (int64_t done, int64_t total) {
        return watch.stage (headerDone, hashDone, total > 0 ? (double) done / (double) total : 1.0);
    }));
    if (watch.cancelled())
        return failure (cancelledMessage);
    if (record->contentHash.isEmpty())
        return failure (loadMessages::unreadableToTheEnd (name));

    auto stream = std::make_unique<WatchedFileStream> (file, watch);
    if (! stream->openedOk())
        return failure (loadMessages::cannotOpen (name));
    auto reader = createCheckedReader (std::move (stream), facts);
    if (watch.cancelled())
        return failure (cancelledMessage);
    if (reader == nullptr)
        return failure (loadMessages::undecodable (name, facts.formatName));
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return failure (loadMessages::emptyOrInvalid());

    // The decoder's own figures pass the same checks as the header's.
    const auto channels = (int) reader->numChannels;
    if (channels <= 0 || channels > 256)
        return failure (loadMessages::damagedChannels (name, channels));
    if (channels > 2)
        return failure (loadMessages::unsupportedChannels (channels));
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        return failure (loadMessages::sampleRate (name, reader->sampleRate));
    if (auto problem = lengthProblem (facts, reader->lengthInSamples, name); problem.isNotEmpty())
        return failure (problem);

    record->sampleRate = reader->sampleRate;
    record->numChannels = channels;
    record->numSamples = playableFrames (facts, reader->lengthInSamples);
    reader.reset();
    watch.reached (decoderOpen);

    record->stream = std::make_shared<AudioFileData::StreamState> (file, record->sampleRate, channels, record->numSamples);
    record->stream->loadPageIntoSlot (0, 0);
    if (record->numSamples > AudioFileData::pageLength && ! watch.cancelled())
        record->stream->loadPageIntoSlot (1, 1);
    if (watch.cancelled())
        return failure (cancelledMessage);
    record->stream->startThread (juce::Thread::Priority::normal);
    watch.reached (1.0f);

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
    for (size_t i = 0; i < n; ++i)
    {
        if (left != nullptr)
            record->left[i] = boundedSample (left[i]);
        if (right != nullptr)
            record->right[i] = boundedSample (right[i]);
        else if (left != nullptr)
            record->right[i] = record->left[i];
    }

    fillMemoryOverview (*record);
    return record;
}

} // namespace cvt::tunewright
