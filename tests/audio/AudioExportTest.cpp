// The export job: every format writes a file the program reads back at the
// right rate and length; a one-minute stem song at 75 % with +2 semitones and
// a muted stem exports to FLAC of 80 s without that stem; a cancelled export
// leaves nothing under the chosen name and keeps what was there; an export of
// what a playing engine plays leaves that engine's output sample for sample
// as it was.
#include "audio/AudioExport.h"
#include "EngineTestSupport.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace cvt::tunewright
{
namespace
{
// Used both as the rate the sources are written at and as the requested output rate.
constexpr double rate = 44100.0;

// A load failure is a non-fatal expectation, so this can return null. Callers that go on to use
// the data assert it first.
AudioFileDataPtr loadFile (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    return loaded.data;
}

// Reads the record's whole length through readMonoRange into one vector.
std::vector<float> readLeft (const AudioFileDataPtr& audio)
{
    std::vector<float> mono;
    EXPECT_TRUE (audio->readMonoRange (0, audio->numSamples, mono));
    return mono;
}

TEST (AudioExport, EveryFormatReadsBackAtItsRateAndLength)
{
    test::TempDir dir;
    // Two seconds of a 440 Hz sine. The generator ignores its channel argument, so both channels
    // carry the same tone.
    const auto song = loadFile (test::writeWav (dir.file ("a440.wav"), 2, rate, (int64_t) (2 * rate), 16,
                                                [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); }));
    struct Case
    {
        ExportFormat format;
        double fileRate;
        double lengthTolerance; // seconds: the lossy codecs' own padding
    };
    // Opus reads back at 48000 Hz while every other format keeps 44100 Hz. Only the lossy codecs
    // get a length tolerance.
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
        // A successful export removes its temporary file once the destination is in place.
        EXPECT_FALSE (exportTemporaryFile (request.destination).exists());

        const auto back = loadFile (request.destination);
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->sampleRate, c.fileRate);
        // The extra 1e-9 lets the exact formats pass with zero tolerance when the division rounds,
        // e.g. 88200 / 44100 is 2.0.
        EXPECT_NEAR ((double) back->numSamples / back->sampleRate, 2.0, c.lengthTolerance + 1.0e-9);
        const auto mono = readLeft (back);
        // The frequency check below skips 8192 samples and then reads a 16384-sample window, so
        // the file must hold at least that many.
        ASSERT_GT (mono.size(), (size_t) 16384 + 8192);
        // The window starts 8192 samples in, past the start of the file. A 0.5 % tolerance allows
        // 2.2 Hz either side of 440.
        EXPECT_NEAR (test::dominantFrequency (mono.data() + 8192, 16384, back->sampleRate), 440.0, 440.0 * 0.005);
    }
}

TEST (AudioExport, StemSongAtThreeQuartersTransposedWithAMutedStemExportsToFlac)
{
    test::TempDir dir;
    // At speed 0.75 these 60 s of source become 60 / 0.75 = 80 s of output, the length checked
    // below.
    const auto frames = (int64_t) (60 * rate);
    ExportRequest request;
    request.settings.song = loadFile (test::writeWav (dir.file ("song.wav"), 2, rate, frames, 16));
    // In stems mode the checks look only for the two stem tones: 440 Hz in stem 0 and 1000 Hz in
    // stem 1.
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
    // Two semitones up is a factor of 2^(2/12) ≈ 1.1225, so 440 Hz should be heard at about 493.9
    // Hz and 1000 Hz at about 1122.5 Hz.
    const double up = std::exp2 (2.0 / 12.0);
    // Output times in seconds. The last window ends near 75 + 16384 / 44100 ≈ 75.37 s, inside the
    // 80 s file.
    for (const double at : { 10.0, 40.0, 75.0 })
    {
        SCOPED_TRACE (at);
        // The offset uses rate as the file's rate, which holds because outputRate was set to rate.
        const float* window = mono.data() + (size_t) (at * rate);
        EXPECT_NEAR (test::dominantFrequency (window, 16384, rate), 440.0 * up, 440.0 * up * 0.005);
        EXPECT_GT (test::toneLevel (window, 16384, 440.0 * up, rate), 0.2);
        EXPECT_LT (test::toneLevel (window, 16384, 1000.0 * up, rate), 0.01);
        // The muted stem must be absent both at its shifted pitch and at its original one.
        EXPECT_LT (test::toneLevel (window, 16384, 1000.0, rate), 0.01);
    }
}

TEST (AudioExport, CancelLeavesNothingUnderTheNameAndKeepsWhatWasThere)
{
    test::TempDir dir;
    ExportRequest request;
    request.settings.song = loadFile (test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) (30 * rate), 16));
    // Slowing to 0.75 makes the render longer, giving the canceller time to act once progress
    // passes 20 %.
    request.settings.speed = 0.75;
    request.format = ExportFormat::flac;
    for (const bool existed : { false, true })
    {
        SCOPED_TRACE (existed);
        // Each pass uses its own name, so the file written for the second pass cannot be confused
        // with leftovers from the first.
        request.destination = dir.file (existed ? "old.flac" : "new.flac");
        if (existed)
        {
            ASSERT_TRUE (request.destination.replaceWithText ("what was there"));
        }
        std::atomic<bool> cancel { false };
        std::atomic<float> progress { 0.0f };
        // Spins until the export reports at least 20 % progress, then raises the cancel flag the
        // export polls.
        std::thread canceller ([&] {
            while (progress.load() < 0.2f)
                std::this_thread::yield();
            cancel.store (true);
        });
        const auto outcome = exportAudio (request, &cancel, &progress);
        // Joined before the checks so the cancel has been stored and the thread is finished before
        // its captures go out of scope.
        canceller.join();
        EXPECT_TRUE (outcome.cancelled);
        EXPECT_FALSE (outcome.ok);
        // A cancelled export also removes its temporary file, whether or not a file existed under
        // the name before.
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
    // Both formats, one lossless and one lossy, must fail with the same opening words and leave no
    // file.
    for (const auto format : { ExportFormat::wav16, ExportFormat::mp3 })
    {
        request.format = format;
        // The folder "missing" is never created, so the destination's parent does not exist.
        request.destination = dir.file ("missing").getChildFile ("out" + exportFileExtension (format));
        const auto outcome = exportAudio (request);
        EXPECT_FALSE (outcome.ok);
        EXPECT_TRUE (outcome.error.startsWith ("Cannot write ")) << outcome.error;
        EXPECT_FALSE (request.destination.exists());
    }
}

// The player's first 2.3 s at 0.75: the seek primes the two pages they come
// from, so the output depends on nothing but the pages staying cached.
std::vector<float> playFirstBlocks (PracticeEngine& engine, const AudioFileDataPtr& song,
                                    const std::function<void()>& whilePlaying = {})
{
    // Block size 512 and two output channels match the buffers built below.
    engine.prepare (rate, 512, 2);
    engine.setSong (song, PracticeEngine::StemPolicy::clearStems);
    engine.setSpeed (0.75);
    engine.setTranspose (1, 0.0);
    engine.seekToSample (0);
    engine.play();
    // Runs after play and before the first block, so the export starts while the engine sits at
    // sample 0.
    if (whilePlaying)
        whilePlaying();
    std::vector<float> left (512), right (512), played;
    float* channels[2] = { left.data(), right.data() };
    // 200 blocks of 512 give 102400 frames, about 2.32 s of output, which at 0.75 is about 1.74 s
    // of the song.
    for (int block = 0; block < 200; ++block)
    {
        // Only the left channel is kept for the comparison.
        engine.processBlock (channels, 2, 512, false);
        played.insert (played.end(), left.begin(), left.end());
        // The pause between blocks gives the exporter thread time to run alongside playback.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return played;
}

TEST (AudioExport, ExportingWhatPlaysLeavesThePlayersOutputAsItWas)
{
    test::TempDir dir;
    const auto file = test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) (40 * rate), 16,
                                      [] (int, int64_t i) { return test::twoTones (rate) (0, i); });
    // A second engine with no export running gives the output to compare against.
    PracticeEngine alone;
    const auto reference = playFirstBlocks (alone, loadFile (file));

    PracticeEngine playing;
    std::thread exporter;
    RenderOutcome outcome;
    const auto played = playFirstBlocks (playing, loadFile (file), [&] {
        ExportRequest request;
        // Copies what the playing engine is set to render, which the two lines below then adjust.
        request.settings = renderSettingsOf (playing);
        // Far from where the player reads, so a shared page cache would lose
        // the player's pages.
        request.settings.startSample = (int64_t) (20 * rate);
        request.format = ExportFormat::wav16;
        request.destination = dir.file ("export.wav");
        // The request is captured by value so the thread keeps its own copy after this callback
        // returns. outcome is read only after the join.
        exporter = std::thread ([&outcome, request]() mutable {
            // If useOwnStreams returns false the export is skipped, and the assertion on outcome
            // below reports its error.
            if (useOwnStreams (request.settings, outcome.error))
                outcome = exportAudio (request);
        });
    });
    exporter.join();
    ASSERT_TRUE (outcome.ok) << outcome.error;
    ASSERT_EQ (played.size(), reference.size());
    // Equality is exact, float for float: any change the export makes to the player's reads shows
    // up here.
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ (played[i], reference[i]) << "frame " << i;
}

} // namespace
} // namespace cvt::tunewright
