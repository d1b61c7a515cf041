// The export job: every format writes a file the program reads back at the
// right rate and length; a one-minute stem song at 75 % with +2 semitones and
// a muted stem exports to FLAC of 80 s without that stem; a cancelled export
// leaves nothing under the chosen name and keeps what was there.
#include "audio/AudioExport.h"
#include "EngineTestSupport.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <thread>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;

AudioFileDataPtr loadFile (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    return loaded.data;
}

std::vector<float> readLeft (const AudioFileDataPtr& audio)
{
    std::vector<float> mono;
    EXPECT_TRUE (audio->readMonoRange (0, audio->numSamples, mono));
    return mono;
}

TEST (AudioExport, EveryFormatReadsBackAtItsRateAndLength)
{
    test::TempDir dir;
    const auto song = loadFile (test::writeWav (dir.file ("a440.wav"), 2, rate, (int64_t) (2 * rate), 16,
                                                [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); }));
    struct Case
    {
        ExportFormat format;
        double fileRate;
        double lengthTolerance; // seconds: the lossy codecs' own padding
    };
    for (const auto& c : { Case { ExportFormat::wav16, rate, 0.0 }, Case { ExportFormat::wav24, rate, 0.0 },
                           Case { ExportFormat::wavFloat, rate, 0.0 }, Case { ExportFormat::flac, rate, 0.0 },
                           Case { ExportFormat::mp3, rate, 0.06 }, Case { ExportFormat::opus, 48000.0, 0.03 } })
    {
        SCOPED_TRACE (exportFormatName (c.format).toStdString());
        ExportRequest request;
        request.settings.song = song;
        request.settings.outputRate = rate;
        request.format = c.format;
        request.destination = dir.file ("out" + exportFileExtension (c.format));
        const auto outcome = exportAudio (request);
        ASSERT_TRUE (outcome.ok) << outcome.error;
        EXPECT_FALSE (exportTemporaryFile (request.destination).exists());

        const auto back = loadFile (request.destination);
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->sampleRate, c.fileRate);
        EXPECT_NEAR ((double) back->numSamples / back->sampleRate, 2.0, c.lengthTolerance + 1.0e-9);
        const auto mono = readLeft (back);
        ASSERT_GT (mono.size(), (size_t) 16384 + 8192);
        EXPECT_NEAR (test::dominantFrequency (mono.data() + 8192, 16384, back->sampleRate), 440.0, 440.0 * 0.005);
    }
}

TEST (AudioExport, StemSongAtThreeQuartersTransposedWithAMutedStemExportsToFlac)
{
    test::TempDir dir;
    const auto frames = (int64_t) (60 * rate);
    ExportRequest request;
    request.settings.song = loadFile (test::writeWav (dir.file ("song.wav"), 2, rate, frames, 16));
    request.settings.stems.mode = AudioSourceMode::stems;
    request.settings.stems.stems[0].audio = loadFile (test::writeWav (
        dir.file ("low.wav"), 2, rate, frames, 16, [] (int, int64_t i) { return test::sine (440.0, rate, 0.3f) (0, i); }));
    request.settings.stems.stems[1].audio = loadFile (test::writeWav (
        dir.file ("high.wav"), 2, rate, frames, 16, [] (int, int64_t i) { return test::sine (1000.0, rate, 0.3f) (0, i); }));
    request.settings.stems.stems[1].muted = true;
    request.settings.speed = 0.75;
    request.settings.semitones = 2;
    request.settings.outputRate = rate;
    request.format = ExportFormat::flac;
    request.destination = dir.file ("take.flac");
    const auto outcome = exportAudio (request);
    ASSERT_TRUE (outcome.ok) << outcome.error;

    const auto back = loadFile (request.destination);
    ASSERT_NE (back, nullptr);
    EXPECT_NEAR ((double) back->numSamples / back->sampleRate, 80.0, 0.8);
    const auto mono = readLeft (back);
    const double up = std::exp2 (2.0 / 12.0);
    for (const double at : { 10.0, 40.0, 75.0 })
    {
        SCOPED_TRACE (at);
        const float* window = mono.data() + (size_t) (at * rate);
        EXPECT_NEAR (test::dominantFrequency (window, 16384, rate), 440.0 * up, 440.0 * up * 0.005);
        EXPECT_GT (test::toneLevel (window, 16384, 440.0 * up, rate), 0.2);
        EXPECT_LT (test::toneLevel (window, 16384, 1000.0 * up, rate), 0.01);
        EXPECT_LT (test::toneLevel (window, 16384, 1000.0, rate), 0.01);
    }
}

TEST (AudioExport, CancelLeavesNothingUnderTheNameAndKeepsWhatWasThere)
{
    test::TempDir dir;
    ExportRequest request;
    request.settings.song = loadFile (test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) (30 * rate), 16));
    request.settings.speed = 0.75;
    request.format = ExportFormat::flac;
    for (const bool existed : { false, true })
    {
        SCOPED_TRACE (existed);
        request.destination = dir.file (existed ? "old.flac" : "new.flac");
        if (existed)
        {
            ASSERT_TRUE (request.destination.replaceWithText ("what was there"));
        }
        std::atomic<bool> cancel { false };
        std::atomic<float> progress { 0.0f };
        std::thread canceller ([&] {
            while (progress.load() < 0.2f)
                std::this_thread::yield();
            cancel.store (true);
        });
        const auto outcome = exportAudio (request, &cancel, &progress);
        canceller.join();
        EXPECT_TRUE (outcome.cancelled);
        EXPECT_FALSE (outcome.ok);
        EXPECT_FALSE (exportTemporaryFile (request.destination).exists());
        if (existed)
        {
            EXPECT_EQ (request.destination.loadFileAsString(), "what was there");
        }
        else
        {
            EXPECT_FALSE (request.destination.exists());
        }
    }
}

TEST (AudioExport, AnUnwritablePlaceGivesASentenceAndNoFile)
{
    test::TempDir dir;
    ExportRequest request;
    request.settings.song = loadFile (test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) rate, 16));
    for (const auto format : { ExportFormat::wav16, ExportFormat::mp3 })
    {
        request.format = format;
        request.destination = dir.file ("missing").getChildFile ("out" + exportFileExtension (format));
        const auto outcome = exportAudio (request);
        EXPECT_FALSE (outcome.ok);
        EXPECT_TRUE (outcome.error.startsWith ("Cannot write ")) << outcome.error;
        EXPECT_FALSE (request.destination.exists());
    }
}

} // namespace
} // namespace cvt::tunewright
