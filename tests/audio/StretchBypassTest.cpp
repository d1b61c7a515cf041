// Speed 1.0 with no transpose plays the source itself: sample for sample after
// the declared latency, with the stretcher at rest, and leaving 1.0 and coming
// back hands over without a click or a jump in time. Stretching keeps the
// stereo image of a band mix as recorded.
#include "EngineTestSupport.h"
#include "audio/RubberBandStretchEngine.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::renderBlocks;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

struct RealEngine
{
    RealEngine()
    {
        auto owned = std::make_unique<RubberBandStretchEngine>();
        stretcher = owned.get();
        engine = std::make_unique<PracticeEngine> (std::move (owned));
        engine->prepare (rate, blockSize, 2);
    }

    void load (AudioFileDataPtr song)
    {
        engine->setSong (std::move (song), PracticeEngine::StemPolicy::clearStems);
        renderBlocks (*engine, 1);
    }

    std::unique_ptr<PracticeEngine> engine;
    RubberBandStretchEngine* stretcher = nullptr;
};

// Tones and a little noise, different on the two sides: any resampling,
// stretching or misalignment changes some sample.
test::StereoFunction richMaterial()
{
    return [] (int channel, int64_t i) {
        const double t = (double) i / rate;
        const auto hash = (uint32_t) (i * 2654435761u + (uint32_t) channel * 40503u);
        return 0.25f * (float) std::sin (twoPi * (channel == 0 ? 220.0 : 277.2) * t)
               + 0.2f * (float) std::sin (twoPi * 1234.5 * t + channel)
               + 0.02f * ((float) (hash >> 8) / 16777216.0f - 0.5f);
    };
}

TEST (StretchBypass, AtSpeedOneTheOutputIsTheSourceSampleForSample)
{
    const auto material = richMaterial();
    const int64_t frames = (int64_t) (4 * rate);
    RealEngine e;
    const auto song = test::makeSong (frames, rate, material);
    e.load (song);
    e.engine->play();
    const auto out = renderBlocks (*e.engine, (int) (3 * rate / blockSize));

    // After the start (the first 5 ms of a run rise from silence) every block is
    // the song from where the published playhead says.
    int compared = 0;
    for (size_t k = 20; k < out.snapshots.size(); ++k)
    {
        ASSERT_TRUE (out.snapshots[k].stretcherBypassed) << k;
        const int64_t heard = out.snapshots[k].playheadSample;
        for (int i = 0; i < blockSize; ++i)
        {
            const size_t at = k * blockSize + (size_t) i;
            ASSERT_EQ (out.left[at], song->left[(size_t) (heard + i)]) << "block " << k << " frame " << i;
            ASSERT_EQ (out.right[at], song->right[(size_t) (heard + i)]) << "block " << k << " frame " << i;
            ++compared;
        }
    }
    EXPECT_GT (compared, (int) rate);
    EXPECT_EQ (e.stretcher->handOversToStretcher(), 0);
}

struct HandOverCase
{
    const char* name;
    double awaySpeed;
    int awaySemitones;
};

TEST (StretchBypass, LeavingSpeedOneAndComingBackNeitherClicksNorJumps)
{
    const auto material = test::twoTones (rate);
    const auto source = test::sampled (material, (int64_t) (30 * rate));

    const HandOverCase cases[] = { { "speed", 0.9, 0 }, { "transpose", 1.0, 1 }, { "both", 1.1, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RealEngine e;
        e.load (test::makeSong ((int64_t) source.size(), rate, material));
        e.engine->play();
        test::Rendered out;
        renderBlocks (*e.engine, 40, out);
        for (int round = 0; round < 3; ++round)
        {
            e.engine->setSpeed (c.awaySpeed);
            e.engine->setTranspose (c.awaySemitones, 0.0);
            renderBlocks (*e.engine, 60, out);
            e.engine->setSpeed (1.0);
            e.engine->setTranspose (0, 0.0);
            renderBlocks (*e.engine, 60, out);
            EXPECT_TRUE (out.snapshots.back().stretcherBypassed);
        }
        EXPECT_EQ (e.stretcher->handOversToStretcher(), 3);
        EXPECT_EQ (e.stretcher->underrunFrames(), 0);

        // No step larger than the material's own, as in the loop test.
        EXPECT_LT (test::largestStep (out.left, 30 * blockSize), test::largestStep (source) * 1.25f);

        // The heard position moves on by the speed every block: a hand-over that
        // found the other path elsewhere in time would repeat or skip.
        double worstJump = 0.0;
        for (size_t k = 31; k < out.snapshots.size(); ++k)
        {
            const double expected = blockSize * 0.5 * (out.snapshots[k].speed + out.snapshots[k - 1].speed);
            const auto moved = (double) (out.snapshots[k].playheadSample - out.snapshots[k - 1].playheadSample);
            worstJump = std::max (worstJump, std::abs (moved - expected));
        }
        EXPECT_LT (worstJump / rate * 1000.0, 2.0) << "ms";
    }
}

// Pearson correlation of left and right over [from, to).
double stereoCorrelation (const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to)
{
    double ll = 0.0, rr = 0.0, lr = 0.0, ml = 0.0, mr = 0.0;
    const auto count = (double) (to - from);
    for (size_t i = from; i < to; ++i)
    {
        ml += left[i];
        mr += right[i];
    }
    ml /= count;
    mr /= count;
    for (size_t i = from; i < to; ++i)
    {
        ll += (left[i] - ml) * (left[i] - ml);
        rr += (right[i] - mr) * (right[i] - mr);
        lr += (left[i] - ml) * (right[i] - mr);
    }
    return lr / std::sqrt (ll * rr);
}

// A band in stereo: bass and a voice in the centre, a guitar and a piano panned
// to either side, a shaker far right.
std::vector<std::array<float, 2>> bandMix (int64_t frames)
{
    struct Part
    {
        double pan; // 0 left ... 1 right
        std::function<double (int64_t)> play;
    };
    const auto note = [] (double frequency, int harmonics, double period, double decay) {
        return [=] (int64_t i) {
            const double t = (double) i / rate;
            const double local = std::fmod (t, period);
            const double step = std::floor (t / period);
            const double f = frequency * std::exp2 ((double) ((int64_t) step * 5 % 12) / 12.0);
            double v = 0.0;
            for (int h = 1; h <= harmonics; ++h)
                v += std::sin (twoPi * f * h * t) / h;
            return v * std::exp (-local / decay);
        };
    };
    juce::Random random (5);
    std::vector<float> shaker ((size_t) frames);
    for (auto& s : shaker)
        s = random.nextFloat() - 0.5f;
    const Part parts[] = {
        { 0.5, note (55.0, 6, 0.5, 0.4) },
        { 0.5, note (220.0, 4, 0.75, 1.0) },
        { 0.2, note (146.8, 8, 0.25, 0.2) },
        { 0.8, note (261.6, 5, 0.375, 0.3) },
        { 0.9, [&] (int64_t i) { return shaker[(size_t) i] * std::exp (-std::fmod ((double) i / rate, 0.125) / 0.02); } },
    };
    std::vector<std::array<float, 2>> mix ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
    {
        double l = 0.0, r = 0.0;
        for (const auto& part : parts)
        {
            const double v = 0.12 * part.play (i);
            l += v * std::cos (part.pan * juce::MathConstants<double>::halfPi);
            r += v * std::sin (part.pan * juce::MathConstants<double>::halfPi);
        }
        mix[(size_t) i] = { (float) l, (float) r };
    }
    return mix;
}

TEST (StretchBypass, StretchingKeepsTheStereoImageOfABandMix)
{
    const int64_t frames = (int64_t) (8 * rate);
    const auto mix = bandMix (frames);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (size_t i = 0; i < mix.size(); ++i)
    {
        left[i] = mix[i][0];
        right[i] = mix[i][1];
    }
    ASSERT_LT (stereoCorrelation (left, right, 0, (size_t) frames), 0.95); // a real image, not near-mono
    const auto song = AudioFileLoader::createFromMemory (left.data(), right.data(), frames, rate, "band");

    for (const double speed : { 0.5, 0.75, 1.25, 1.5 })
    {
        SCOPED_TRACE (speed);
        RealEngine e;
        e.load (song);
        e.engine->setSpeed (speed);
        e.engine->play();
        const auto out = renderBlocks (*e.engine, (int) (5.0 * rate / blockSize));

        // The same stretch of the song as was heard, from the end of the first second.
        const size_t firstBlock = (size_t) (rate / blockSize);
        const auto heardFrom = (size_t) out.snapshots[firstBlock].playheadSample;
        const auto heardTo = (size_t) out.snapshots.back().playheadSample;
        const double found = stereoCorrelation (out.left, out.right, firstBlock * blockSize, out.left.size());
        EXPECT_NEAR (found, stereoCorrelation (left, right, heardFrom, heardTo), 0.02);
    }
}

} // namespace
} // namespace cvt::tunewright
