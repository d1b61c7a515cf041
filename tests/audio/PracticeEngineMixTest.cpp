// The mix and its meters through the practice engine with its real stretcher,
// at speed 1 (where the source plays untouched) and while stretching: a stem's
// gain scales it by exactly its decibels, an offset moves it by exactly its
// length, and the output and per-stem meters read the level of a known tone.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::renderBlocks;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int64_t songFrames = (int64_t) (4 * rate);

std::unique_ptr<PracticeEngine> stemEngine (double speed)
{
    auto engine = std::make_unique<PracticeEngine>();
    engine->prepare (rate, blockSize, 2);
    engine->setSong (test::makeSong (songFrames, rate, test::constant (0.0f, 0.0f)), PracticeEngine::StemPolicy::clearStems);
    engine->setSourceMode (AudioSourceMode::stems);
    engine->setSpeed (speed);
    return engine;
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

TEST (PracticeEngineMix, StemGainScalesTheStemByItsDecibels)
{
    struct Case
    {
        double gainDecibels;
        float gain;
    };
    const Case cases[] = {
        { 0.0, 1.0f },
        { -6.0, (float) std::pow (10.0, -6.0 / 20.0) }, // half the amplitude
        { 6.0, PracticeEngine::maxOfferedStemGain },
        { -20.0, 0.1f },
    };
    for (const double speed : { 1.0, 0.75 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ("speed ") + juce::String (speed) + ", " + juce::String (c.gainDecibels) + " dB");
            // The stem under test at 440 Hz, a reference stem at 660 Hz at unity:
            // the ratio of the two tones in the output is the gain, stretched or not.
            auto engine = stemEngine (speed);
            engine->setStemAudio (0, test::makeSong (songFrames, rate, test::sine (440.0, rate, 0.2f)));
            engine->setStemAudio (1, test::makeSong (songFrames, rate, test::sine (660.0, rate, 0.2f)));
            engine->setStemGain (0, c.gain);
            renderBlocks (*engine, 1);
            engine->play();
            const auto out = renderBlocks (*engine, (int) (2.0 * rate / blockSize));

            const float* middle = out.left.data() + (size_t) rate;
            const double measured = test::toneLevel (middle, 16384, 440.0, rate);
            const double reference = test::toneLevel (middle, 16384, 660.0, rate);
            EXPECT_NEAR (decibels (measured / reference), c.gainDecibels, 0.1);
        }
    }

    // Silence is the bottom of the range.
    auto engine = stemEngine (1.0);
    engine->setStemAudio (0, test::makeSong (songFrames, rate, test::sine (440.0, rate, 0.2f)));
    engine->setStemGain (0, 0.0f);
    renderBlocks (*engine, 1);
    engine->play();
    const auto out = renderBlocks (*engine, 40);
    EXPECT_EQ (test::largestStep (out.left), 0.0f);
}

TEST (PracticeEngineMix, OffsetMovesTheStemByItsLength)
{
    // One burst, centred one second into the stem.
    test::Marks mark;
    mark.first = (int64_t) rate;
    mark.period = songFrames * 4;
    const auto stem = test::makeSong (songFrames, rate, [&] (int, int64_t i) { return mark.value (i); });

    for (const double speed : { 1.0, 0.5 })
    {
        for (const double offsetMs : { 250.0, -250.0, 0.0 })
        {
            SCOPED_TRACE (juce::String ("speed ") + juce::String (speed) + ", offset " + juce::String (offsetMs) + " ms");
            auto engine = stemEngine (speed);
            engine->setStemAudio (2, stem);
            engine->setStemOffsetSamples (2, (int64_t) std::llround (offsetMs / 1000.0 * rate));
            renderBlocks (*engine, 1);
            engine->play();
            const auto out = renderBlocks (*engine, (int) (2.0 / speed * rate / blockSize));

            // Where the burst is heard, in song time, from the published playhead.
            const auto centres = test::burstCentroids (out.left);
            ASSERT_EQ (centres.size(), 1u);
            const auto block = (size_t) (centres[0] / blockSize);
            const double heard = (double) out.snapshots[block].playheadSample + (centres[0] - (double) (block * blockSize)) * speed;
            EXPECT_NEAR ((heard / rate - 1.0) * 1000.0, offsetMs, 1.0);
        }
    }
}

TEST (PracticeEngineMix, MetersReadTheLevelOfAKnownTone)
{
    struct Case
    {
        double speed;
        float stemGain;
        float outputGain;
    };
    const Case cases[] = { { 1.0, 1.0f, 1.0f }, { 1.0, 0.5f, 1.5f }, { 0.75, 0.5f, 0.8f }, { 1.25, 1.0f, 0.5f } };
    constexpr float amplitude = 0.4f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + ", stem gain " + juce::String (c.stemGain)
                      + ", output gain " + juce::String (c.outputGain));
        auto engine = stemEngine (c.speed);
        engine->setStemAudio (3, test::makeSong (songFrames, rate, test::sine (440.0, rate, amplitude)));
        engine->setStemAudio (5, test::makeSong (songFrames, rate, test::sine (660.0, rate, amplitude)));
        engine->setStemMuted (5, true);
        engine->setStemGain (3, c.stemGain);
        engine->setOutputGainLinear (c.outputGain);
        renderBlocks (*engine, 1);
        engine->play();
        const auto out = renderBlocks (*engine, (int) (1.5 * rate / blockSize));

        // Over the last half second every block's meters read the tone.
        for (size_t k = out.snapshots.size() - (size_t) (0.5 * rate / blockSize); k < out.snapshots.size(); ++k)
        {
            const auto& s = out.snapshots[k];
            ASSERT_NEAR (decibels (s.peakLeft / (amplitude * c.stemGain * c.outputGain)), 0.0, 0.5) << k;
            ASSERT_NEAR (decibels (s.peakRight / (amplitude * c.stemGain * c.outputGain)), 0.0, 0.5) << k;
            ASSERT_NEAR (decibels (s.stemPeaks[3] / (amplitude * c.stemGain)), 0.0, 0.5) << k;
            ASSERT_EQ (s.stemPeaks[5], 0.0f) << "a muted stem reads silence";
            ASSERT_EQ (s.stemPeaks[0], 0.0f) << "an empty slot reads silence";
            ASSERT_FALSE (s.clipped);
        }
    }
}

} // namespace
} // namespace cvt::tunewright
