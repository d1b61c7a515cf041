#include "audio/OfflineRender.h"

#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"
#include "audio/RubberBandStretchEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
// The block a device would ask for: the stretcher is tuned for such blocks.
constexpr int blockFrames = 512;
// A range that ends inside the music (a selection, a loop) fades out over this
// long instead of stopping on a click.
constexpr double endFadeSeconds = 0.01;

double songRate (const RenderSettings& settings)
{
    return settings.song != nullptr && settings.song->sampleRate > 0.0 ? settings.song->sampleRate : 44100.0;
}

bool endsInsideTheMusic (const RenderSettings& settings)
{
    return settings.loop || settings.outputFrames > 0
           || (settings.endSample > 0 && settings.endSample < settings.song->numSamples);
}

// Keeps the pages the engine reads next cached before each block. The engine
// reads ahead of what it plays by the stretcher's latency, well under a page;
// priming the page of the frame heard now and the next one covers that, so a
// source is primed again only when the frame heard moves to another page.
class PagePrimer
{
public:
    explicit PagePrimer (const RenderSettings& s) : settings (s) { lastPage.fill (-1); }

    void prime (double heard)
    {
        if (settings.stems.mode == AudioSourceMode::original)
        {
            primeAt (*settings.song, (int64_t) std::floor (heard), stemSlotCount);
            return;
        }
        const double rate = songRate (settings);
        for (int k = 0; k < stemSlotCount; ++k)
        {
            const auto& stem = settings.stems.stems[(size_t) k];
            if (stem.audio == nullptr || stem.audio->numSamples <= 0 || stem.muted)
                continue;
            const double ratio = stem.audio->sampleRate > 0.0 ? stem.audio->sampleRate / rate : 1.0;
            const auto at = (int64_t) std::floor (ratio * (heard - (double) stem.offsetSamples));
            primeAt (*stem.audio, std::clamp<int64_t> (at, 0, stem.audio->numSamples - 1), k);
        }
    }

private:
    void primeAt (const AudioFileData& audio, int64_t sample, int index)
    {
        const int64_t page = std::max<int64_t> (sample, 0) / AudioFileData::pageLength;
        if (! audio.isFileRecord() || lastPage[(size_t) index] == page)
            return;
        audio.primeSampleBlocking (sample);
        lastPage[(size_t) index] = page;
    }

    const RenderSettings& settings;
    std::array<int64_t, stemSlotCount + 1> lastPage {};
};

// Hands a block on `shift` frames later in the stream (dropping them) or, for
// a negative shift, earlier (playing the last ones again), crossfading from
// the stream as it ran so that the seam never steps.
class ShiftingCrossfade
{
public:
    static constexpr int step = 8;
    static constexpr int fade = 256;

    ShiftingCrossfade()
        : outLeft ((size_t) (blockFrames + step)), outRight ((size_t) (blockFrames + step)), tailLeft ((size_t) step),
          tailRight ((size_t) step)
    {
    }

    // Returns the frames now in left() and right(): n - shift.
    int apply (const float* l, const float* r, int n, int shift)
    {
        const int count = n - shift;
        for (int i = 0; i < count; ++i)
        {
            const int j = i + shift;
            float shiftedL = j >= 0 ? l[j] : tailLeft[(size_t) (step + j)];
            float shiftedR = j >= 0 ? r[j] : tailRight[(size_t) (step + j)];
            if (shift != 0 && i < fade)
            {
                const float w = (float) (i + 1) / (float) fade;
                shiftedL = (1.0f - w) * l[i] + w * shiftedL;
                shiftedR = (1.0f - w) * r[i] + w * shiftedR;
            }
            outLeft[(size_t) i] = shiftedL;
            outRight[(size_t) i] = shiftedR;
        }
        std::copy (l + n - step, l + n, tailLeft.begin());
        std::copy (r + n - step, r + n, tailRight.begin());
        return count;
    }

    float* left() noexcept { return outLeft.data(); }
    float* right() noexcept { return outRight.data(); }

private:
    std::vector<float> outLeft, outRight, tailLeft, tailRight;
};

// The message thread's part of what the CLI and the player do before playing.
juce::String configure (PracticeEngine& engine, const RenderSettings& settings)
{
    engine.prepare (settings.outputRate, blockFrames, 2);
    engine.setSong (settings.song, PracticeEngine::StemPolicy::clearStems);
    for (int k = 0; k < stemSlotCount; ++k)
    {
        const auto& stem = settings.stems.stems[(size_t) k];
        if (stem.audio == nullptr)
            continue;
        engine.setStemName (k, stem.name);
        engine.setStemAudio (k, stem.audio);
        engine.setStemMuted (k, stem.muted);
        engine.setStemSolo (k, stem.solo);
        engine.setStemGain (k, stem.gain);
        engine.setStemOffsetSamples (k, stem.offsetSamples);
    }
    engine.setSourceMode (settings.stems.mode);
    engine.setSpeed (settings.speed);
    engine.setTranspose (settings.semitones, settings.cents);
    engine.setFormantPreserved (settings.formantPreserved);
    engine.setOutputGainLinear (settings.outputGain);

    engine.seekToSample (settings.loop ? settings.loopStart : settings.startSample);
    if (settings.loop
        && (! engine.setLoopA (settings.loopStart) || ! engine.setLoopB (settings.loopEnd)
            || ! engine.setLoopEnabled (true)))
        return "The loop must be at least a quarter of a second long and lie inside the song.";
    engine.play();
    return {};
}
} // namespace

RenderSettings renderSettingsOf (const PracticeEngine& engine)
{
    RenderSettings settings;
    settings.song = engine.getSong();
    settings.stems = engine.getStemSet();
    settings.speed = engine.getSpeed();
    settings.semitones = engine.getTransposeSemitones();
    settings.cents = engine.getTransposeCents();
    settings.formantPreserved = engine.isFormantPreserved();
    settings.outputGain = engine.getOutputGainLinear();
    const auto snapshot = engine.getSnapshot();
    settings.loopStart = snapshot.loopStartSample;
    settings.loopEnd = snapshot.loopEndSample;
    if (settings.song != nullptr)
        settings.outputRate = settings.song->sampleRate;
    return settings;
}

int64_t renderLength (const RenderSettings& settings)
{
    if (settings.outputFrames > 0)
        return settings.outputFrames;
    if (settings.song == nullptr || settings.speed <= 0.0)
        return 0;
    const double framesPerSample = settings.outputRate / (songRate (settings) * settings.speed);
    if (settings.loop)
        return (int64_t) std::llround ((double) (settings.loopEnd - settings.loopStart)
                                       * (double) std::max (settings.repeats, 1) * framesPerSample);
    const int64_t length = settings.song->numSamples;
    const int64_t end = settings.endSample > 0 ? std::min (settings.endSample, length) : length;
    return std::max<int64_t> (0, (int64_t) std::llround ((double) (end - settings.startSample) * framesPerSample));
}

bool useOwnStreams (RenderSettings& settings, juce::String& error)
{
    const auto reopen = [&error] (AudioFileDataPtr& record) {
        if (record == nullptr || ! record->isFileRecord())
            return true;
        auto loaded = AudioFileLoader::loadFromFile (juce::File (record->path));
        if (! loaded.ok)
        {
            error = loaded.error;
            return false;
        }
        record = loaded.data;
        return true;
    };
    if (! reopen (settings.song))
        return false;
    for (auto& stem : settings.stems.stems)
        if (! reopen (stem.audio))
            return false;
    return true;
}

RenderOutcome renderOffline (const RenderSettings& settings, const RenderSink& sink, const std::atomic<bool>* cancel,
                             std::atomic<float>* progress)
{
    RenderOutcome outcome;
    if (settings.song == nullptr || settings.song->numSamples <= 0)
    {
        outcome.error = "There is no song to render.";
        return outcome;
    }

    auto stretcherOwned = std::make_unique<RubberBandStretchEngine>();
    const auto* stretcher = stretcherOwned.get();
    PracticeEngine engine (std::move (stretcherOwned));
    if (const auto problem = configure (engine, settings); problem.isNotEmpty())
    {
        outcome.error = problem;
        return outcome;
    }

    const int64_t total = renderLength (settings);
    const auto fadeFrames = endsInsideTheMusic (settings)
                                ? std::min<int64_t> (total, (int64_t) std::llround (endFadeSeconds * settings.outputRate))
                                : 0;
    PagePrimer primer (settings);
    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[2] = { left.data(), right.data() };

    const auto emit = [&] (float* l, float* r, int64_t count) {
        const int n = (int) std::min<int64_t> (count, total - outcome.frames);
        for (int i = 0; i < n; ++i)
        {
            const int64_t remaining = total - (outcome.frames + i);
            if (remaining <= fadeFrames)
            {
                const auto gain = (float) (remaining - 1) / (float) fadeFrames;
                l[i] *= gain;
                r[i] *= gain;
            }
        }
        if (n > 0 && ! sink (l, r, n))
            return false;
        outcome.frames += n;
        return true;
    };

    // Output frame j of the engine came from input frame S + (j - first frame
    // of its block) x speed, S being sourceFrameOfLastBlock() of that block
    // (negative while the stretcher fills). The frame that came from input
    // frame 0 starts the file; until the stretcher reports it, the blocks are
    // held. While the stretcher settles its buffer it falls behind by a few
    // ms, and may later gain some back; the render follows by dropping or
    // repeating a few frames at a time under a crossfade.
    std::vector<float> heldLeft, heldRight;
    int64_t heldStart = 0, dropped = 0;
    bool started = false;
    const int64_t maxHeld = 64 * blockFrames;
    double drift = 0.0;
    ShiftingCrossfade shifter;
    const int64_t blockLimit = total / blockFrames + 4096;

    for (int64_t block = 0; outcome.frames < total; ++block)
    {
        if (cancel != nullptr && cancel->load())
        {
            outcome.cancelled = true;
            return outcome;
        }
        if (block > blockLimit)
        {
            outcome.error = "The render did not reach the end of the range.";
            return outcome;
        }
        primer.prime ((double) engine.getSnapshot().playheadSample);
        engine.processBlock (channels, 2, blockFrames, false);
        const double source = stretcher->sourceFrameOfLastBlock();
        const double startFrame = (double) (block * blockFrames) - source / settings.speed;

        if (! started)
        {
            heldLeft.insert (heldLeft.end(), left.begin(), left.end());
            heldRight.insert (heldRight.end(), right.begin(), right.end());
            if ((int64_t) heldLeft.size() > maxHeld)
            {
                heldLeft.erase (heldLeft.begin(), heldLeft.begin() + blockFrames);
                heldRight.erase (heldRight.begin(), heldRight.begin() + blockFrames);
                heldStart += blockFrames;
            }
            if (source < 0.0)
                continue;
            started = true;
            dropped = std::llround (startFrame);
            const auto from = (size_t) std::clamp<int64_t> (dropped - heldStart, 0, (int64_t) heldLeft.size());
            if (! emit (heldLeft.data() + from, heldRight.data() + from, (int64_t) (heldLeft.size() - from)))
                break;
            heldLeft = {};
            heldRight = {};
            continue;
        }

        // The stretcher's report moves in hops: follow its average.
        drift += (startFrame - (double) dropped - drift) * 0.1;
        int shift = 0;
        if (std::abs (drift) >= (double) ShiftingCrossfade::step)
        {
            shift = drift > 0.0 ? ShiftingCrossfade::step : -ShiftingCrossfade::step;
            dropped += shift;
            drift -= shift;
        }
        const int count = shifter.apply (left.data(), right.data(), blockFrames, shift);
        if (! emit (shifter.left(), shifter.right(), count))
            break;
        if (progress != nullptr)
            progress->store ((float) outcome.frames / (float) std::max<int64_t> (total, 1));
    }
    if (outcome.frames < total)
    {
        outcome.error = "The rendered audio could not be written.";
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace cvt::tunewright
