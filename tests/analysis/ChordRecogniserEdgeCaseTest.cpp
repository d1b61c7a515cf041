// The chord recogniser at its edges: silence, songs shorter than a hop, no
// audio, cancellation at each stage, progress, a sound that fits no triad,
// audio that cannot be read, and the decimating reader against a plain
// whole-song computation.
#include "analysis/ChromaChordRecogniser.h"
#include "analysis/ChromaChordSignal.h"
#include "audio/AudioFileLoader.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace cvt::tunewright
{
namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Sines at these frequencies, 0.2 each, as a mono memory record.
AudioFileDataPtr tones (std::initializer_list<double> frequencies, int64_t length, double sampleRate = 44100.0)
{
    std::vector<float> samples ((size_t) length);
    for (int64_t n = 0; n < length; ++n)
        for (double f : frequencies)
            samples[(size_t) n] += (float) (0.2 * std::sin (twoPi * f * (double) n / sampleRate));
    return AudioFileLoader::createFromMemory (samples.data(), samples.data(), length, sampleRate, "tones");
}

const std::initializer_list<double> cMajorWithBass { 65.41, 261.63, 329.63, 392.0 };

ChordAnalysisResult analyse (const AudioFileData& audio, const ChordProgressCallback& progress = {})
{
    const std::atomic<bool> cancel { false };
    return ChromaChordRecogniser().analyse (audio, cancel, progress);
}

void expectCoversSong (const std::vector<ChordSegment>& segments, int64_t length)
{
    ASSERT_FALSE (segments.empty());
    EXPECT_EQ (segments.front().startSample, 0);
    for (size_t i = 1; i < segments.size(); ++i)
        EXPECT_EQ (segments[i].startSample, segments[i - 1].endSample) << i;
    EXPECT_EQ (segments.back().endSample, length);
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ (segments[i].id, "auto_chord_" + juce::String ((int) i + 1));
}

TEST (ChordRecogniserEdges, DigitalSilenceIsOneNoChordSegmentOverTheWholeSong)
{
    test::TempDir dir;
    const auto file = dir.file ("silence.wav");
    ASSERT_EQ (test::runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.getFullPathName(), "trim", "0", "3.3" }).exitCode, 0);
    const auto loaded = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (loaded.ok) << loaded.error;

    const auto result = analyse (*loaded.data);
    ASSERT_TRUE (result.success) << result.error;
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.analyserId, "ChromaViterbiBaseline-v1");
    ASSERT_EQ (result.segments.size(), 1u);
    const auto& only = result.segments[0];
    EXPECT_EQ (only.id, "auto_chord_1");
    EXPECT_EQ (only.label, "N.C.");
    EXPECT_EQ (only.startSample, 0);
    EXPECT_EQ (only.endSample, loaded.data->numSamples);
    EXPECT_EQ (only.provenance, Provenance::Auto);
    EXPECT_EQ (only.reviewState, ReviewState::Unreviewed);
}

TEST (ChordRecogniserEdges, SongsShorterThanAHopGiveOneSegmentEndingAtTheSongLength)
{
    // 4,410 samples is one hop at 44.1 kHz.
    for (const int64_t length : { 1, 1000, 4409, 4410, 4411, 9000 })
    {
        SCOPED_TRACE (length);
        const auto song = tones (cMajorWithBass, length);
        const auto result = analyse (*song);
        ASSERT_TRUE (result.success) << result.error;
        expectCoversSong (result.segments, length);
        if (length <= 4410)
        {
            EXPECT_EQ (result.segments.size(), 1u);
        }
    }
    const auto longer = analyse (*tones (cMajorWithBass, 44100));
    ASSERT_EQ (longer.segments.size(), 1u);
    EXPECT_EQ (longer.segments[0].label, "C");
}

TEST (ChordRecogniserEdges, WithoutAudioOrSampleRateTheAnalysisFails)
{
    // The loader never makes records without a rate; build them by hand.
    const auto record = [] (int64_t length, double rate, const char* name)
    {
        auto data = std::make_shared<AudioFileData>();
        data->fileName = name;
        data->sampleRate = rate;
        data->numSamples = length;
        data->left.assign ((size_t) length, 0.5f);
        data->right = data->left;
        return AudioFileDataPtr (data);
    };
    const AudioFileDataPtr songs[] = {
        AudioFileLoader::createFromMemory (nullptr, nullptr, 0, 44100.0, "empty"),
        record (4, 0.0, "no rate"),
        record (4, -44100.0, "negative rate"),
        record (4, std::nan (""), "rate not a number"),
        record (4, std::numeric_limits<double>::infinity(), "infinite rate"),
    };
    for (const auto& song : songs)
    {
        bool reported = false;
        const auto result = analyse (*song, [&] (float, const juce::String&) { reported = true; });
        EXPECT_FALSE (result.success) << song->fileName;
        EXPECT_FALSE (result.cancelled);
        EXPECT_EQ (result.error, "No audio loaded.") << song->fileName;
        EXPECT_TRUE (result.segments.empty());
        EXPECT_FALSE (reported);
    }
}

struct Report
{
    float fraction;
    juce::String message;
};

TEST (ChordRecogniserEdges, ReportsChromaEveryThirtySecondFrameThenSmoothingThenReady)
{
    const int64_t length = 100 * 4410 + 7;  // 101 frames
    std::vector<Report> reports;
    const auto result = analyse (*tones (cMajorWithBass, length), [&] (float f, const juce::String& m) { reports.push_back ({ f, m }); });
    ASSERT_TRUE (result.success);

    const float frames = 101.0f;
    const std::vector<float> expected { 0.0f, 0.8f * 32 / frames, 0.8f * 64 / frames, 0.8f * 96 / frames, 0.85f, 1.0f };
    ASSERT_EQ (reports.size(), expected.size());
    for (size_t i = 0; i < reports.size(); ++i)
    {
        EXPECT_NEAR (reports[i].fraction, expected[i], 1e-6f) << i;
        EXPECT_EQ (reports[i].message, i < 4 ? "Extracting chroma" : i == 4 ? "Smoothing chord sequence" : "Chords ready") << i;
    }
}

TEST (ChordRecogniserEdges, CancellingStopsDuringChromaButNotOnceSmoothingHasBegun)
{
    const auto song = tones (cMajorWithBass, 441000);  // 100 frames
    struct Case
    {
        const char* raisedAt;  // the report whose arrival raises the flag; null: raised before the call
        bool expectCancelled;
    };
    const Case cases[] = { { nullptr, true }, { "Extracting chroma", true }, { "Smoothing chord sequence", false } };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.raisedAt != nullptr ? testCase.raisedAt : "before the call");
        std::atomic<bool> cancel { testCase.raisedAt == nullptr };
        std::vector<Report> afterRaise;
        const auto result = ChromaChordRecogniser().analyse (*song, cancel, [&] (float f, const juce::String& m)
        {
            if (cancel.load())
                afterRaise.push_back ({ f, m });
            else if (m == testCase.raisedAt && f > 0.0f)  // the second chroma report: midway
                cancel.store (true);
        });

        EXPECT_EQ (result.cancelled, testCase.expectCancelled);
        EXPECT_EQ (result.success, ! testCase.expectCancelled);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        if (testCase.expectCancelled)
        {
            EXPECT_TRUE (result.segments.empty());
            EXPECT_TRUE (afterRaise.empty());
        }
        else
        {
            ASSERT_EQ (result.segments.size(), 1u);
            EXPECT_EQ (result.segments[0].label, "C");
            ASSERT_EQ (afterRaise.size(), 1u);
            EXPECT_EQ (afterRaise[0].message, "Chords ready");
        }
    }
}

TEST (ChordRecogniserEdges, AClusterFitsNoTriadAndIsUnknownForReview)
{
    // No triad holds more than one of C, C# and D: the best scores about 0.36.
    const int64_t length = 2 * 44100;
    const auto result = analyse (*tones ({ 261.63, 277.18, 293.66 }, length));
    ASSERT_TRUE (result.success);
    expectCoversSong (result.segments, length);
    int64_t unknown = 0;
    for (const auto& s : result.segments)
    {
        EXPECT_EQ (s.reviewState, s.label == "Unknown" ? ReviewState::NeedsReview : ReviewState::Unreviewed) << s.label;
        if (s.label == "Unknown")
            unknown += s.endSample - s.startSample;
    }
    EXPECT_GE (unknown, length * 9 / 10);
}

// Frames whose audio cannot be read count as silence; the analysis itself succeeds.
TEST (ChordRecogniserEdges, AudioThatCannotBeReadCountsAsSilence)
{
    test::TempDir dir;
    const double rate = 44100.0;
    const auto chord = [rate] (int, int64_t n)
    {
        float v = 0.0f;
        for (double f : cMajorWithBass)
            v += (float) (0.2 * std::sin (twoPi * f * (double) n / rate));
        return v;
    };

    // The file is gone by the time the analysis reads it.
    const auto vanishing = test::writeWav (dir.file ("vanishing.wav"), 2, rate, 4 * 44100, 16, chord);
    const auto gone = AudioFileLoader::loadFromFile (vanishing);
    ASSERT_TRUE (gone.ok) << gone.error;
    ASSERT_TRUE (vanishing.deleteFile());
    auto result = analyse (*gone.data);
    ASSERT_TRUE (result.success) << result.error;
    ASSERT_EQ (result.segments.size(), 1u);
    EXPECT_EQ (result.segments[0].label, "N.C.");
    EXPECT_EQ (result.segments[0].endSample, 4 * 44100);

    // The file lost its second half after loading.
    const auto shrinking = test::writeWav (dir.file ("shrinking.wav"), 2, rate, 4 * 44100, 16, chord);
    const auto cut = AudioFileLoader::loadFromFile (shrinking);
    ASSERT_TRUE (cut.ok) << cut.error;
    test::writeWav (shrinking, 2, rate, 2 * 44100, 16, chord);
    result = analyse (*cut.data);
    ASSERT_TRUE (result.success) << result.error;
    expectCoversSong (result.segments, 4 * 44100);
    ASSERT_EQ (result.segments.size(), 2u);
    EXPECT_EQ (result.segments[0].label, "C");
    EXPECT_EQ (result.segments[1].label, "N.C.");
    EXPECT_NEAR ((double) result.segments[1].startSample, 2 * 44100.0, 0.25 * 44100.0);
}

// The reader walks the song once in pages and keeps a rolling cache; whatever
// the page boundaries, it must give exactly the filtered, decimated song.
TEST (ChordDecimatedReader, GivesTheFilteredDecimatedSongForEveryFrameOfFileAndMemoryRecords)
{
    test::TempDir dir;
    for (const double rate : { 8000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int64_t length = 3 * AudioFileData::pageLength + 1234;
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        std::vector<float> left ((size_t) length), right ((size_t) length);
        for (auto& v : left)
            v = noise (random);
        for (auto& v : right)
            v = noise (random);

        const auto file = test::writeWav (dir.file ("noise.wav"), 2, rate, length, 32,
                                          [&] (int channel, int64_t n) { return (channel == 0 ? left : right)[(size_t) n]; });
        const auto loaded = AudioFileLoader::loadFromFile (file);
        ASSERT_TRUE (loaded.ok) << loaded.error;
        const auto memory = AudioFileLoader::createFromMemory (left.data(), right.data(), length, rate, "noise");

        const int factor = chords::decimationFactor (rate);
        const auto taps = chords::buildDecimationFilter (factor, rate);
        const auto half = (int64_t) taps.size() / 2;
        const int64_t analysisLength = (length + factor - 1) / factor;
        std::vector<double> expected ((size_t) analysisLength);
        for (int64_t m = 0; m < analysisLength; ++m)
            for (size_t j = 0; j < taps.size(); ++j)
                if (const int64_t at = m * factor + (int64_t) j - half; at >= 0 && at < length)
                    expected[(size_t) m] += taps[j] * 0.5 * ((double) left[(size_t) at] + (double) right[(size_t) at]);

        for (const auto* audio : { loaded.data.get(), memory.get() })
        {
            chords::DecimatedMonoReader reader (*audio, factor);
            ASSERT_EQ (reader.length(), analysisLength);
            const int64_t hop = ChromaChordRecogniser::hopLength (rate, length);
            int mismatches = 0;
            for (int64_t t = 0; t * hop < length; ++t)
            {
                const int64_t centre = (t * hop + factor / 2) / factor;
                const int64_t start = std::max<int64_t> (0, centre - 2048);
                const int64_t end = std::min (centre + 2048, analysisLength);
                const float* samples = nullptr;
                ASSERT_TRUE (reader.fetch (start, end, samples));
                for (int64_t m = start; m < end; ++m)
                    if (std::abs (samples[m - start] - expected[(size_t) m]) > 1e-5)
                        ++mismatches;
            }
            EXPECT_EQ (mismatches, 0) << (audio->isFileRecord() ? "file" : "memory");

            // A jump past everything cached reads afresh from there.
            chords::DecimatedMonoReader jumping (*audio, factor);
            const float* samples = nullptr;
            ASSERT_TRUE (jumping.fetch (0, 100, samples));
            ASSERT_TRUE (jumping.fetch (analysisLength - 10, analysisLength, samples));
            for (int64_t m = analysisLength - 10; m < analysisLength; ++m)
                EXPECT_NEAR (samples[m - (analysisLength - 10)], expected[(size_t) m], 1e-5);
        }
    }
}

} // namespace
} // namespace cvt::tunewright
