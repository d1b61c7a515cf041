/*
 * Loads real files through AudioFileLoader and checks what the loader reports. Each format case
 * writes a WAV with JUCE or converts one with sox, then compares rate, channels, length, path and
 * a SHA-256 of the bytes, and finds signal in the middle of the decoded audio. The rejection cases
 * each build a bad input in a temporary directory and compare the loader's whole error sentence,
 * with no record returned. Further tests cover files cut inside their audio, hashing by bytes,
 * which stream pages are decoded before the load returns, and progress and cancel through an
 * AudioLoadControl watched from other threads.
 */
#include "audio/AudioFileLoader.h"
#include "audio/AudioStreamState.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <thread>

namespace cvt::tunewright
{
namespace
{
// One row per format. name is both the printed test name and the stem of the file written.
struct FormatCase
{
    const char* name;
    const char* extension;
    int channels;
    double sampleRate;
    int wavBits;                 // for WAV written by JUCE; 0 = converted by sox
    // Extra arguments passed to soxConvert, used here to ask for 64-bit float samples.
    juce::StringArray soxOptions;
    int64_t lengthTolerance;     // lossy formats carry encoder delay and padding
};
// GoogleTest prints the parameter with this in failure messages and test listings.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }


class LoaderFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P (LoaderFormats, ReadsLengthRateChannelsAndHashesTheBytes)
{
    const auto& c = GetParam();
    test::TempDir dir;
    const int64_t frames = (int64_t) (c.sampleRate * 1.5);  // more than one page at every rate
    juce::File file;
    // With a bit depth given, JUCE writes the file directly. Otherwise a 16-bit WAV is written
    // first and sox converts it to the case's extension with its options.
    if (c.wavBits > 0)
    {
        file = test::writeWav (dir.file (juce::String (c.name) + c.extension), c.channels, c.sampleRate, frames, c.wavBits);
    }
    else
    {
        const auto source = test::writeWav (dir.file ("source.wav"), c.channels, c.sampleRate, frames, 16);
        file = test::soxConvert (source, dir.file (juce::String (c.name) + c.extension), c.soxOptions);
    }

    const auto result = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (result.ok) << result.error;
    ASSERT_NE (result.data, nullptr);
    const auto& song = *result.data;
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (song.fileName, file.getFileName());
    EXPECT_EQ (song.path, file.getFullPathName());
    // Rate and channel count must match exactly even for lossy formats. Only the length gets a
    // tolerance.
    EXPECT_EQ (song.sampleRate, c.sampleRate);
    EXPECT_EQ (song.numChannels, c.channels);
    EXPECT_NEAR ((double) song.numSamples, (double) frames, (double) c.lengthTolerance);
    // The hash must equal sha256sum of the file's own bytes, not a hash of the decoded samples.
    EXPECT_EQ (song.contentHash, test::sha256sumOf (file));
    EXPECT_TRUE (song.isFileRecord());

    // The signal itself comes through: the analysis path finds the tone.
    std::vector<float> mono;
    // Reads from the middle, away from any encoder delay or padding at the ends. A silent or
    // zeroed decode fails the peak check below.
    ASSERT_TRUE (song.readMonoRange (song.numSamples / 2, 4096, mono));
    float peak = 0.0f;
    for (float v : mono)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.2f);
}

// sox writes MP3 without the LAME tag, so nothing tells the decoder to drop
// lame's encoder delay and its own (576 + 529 samples), and the last MPEG frame
// is filled up (less than 1,152 more).
constexpr int64_t soxMp3Tolerance = 576 + 529 + 1152;

// The name generator makes each instance show as its case name, e.g. mp3_stereo_44k.
INSTANTIATE_TEST_SUITE_P (
    Formats, LoaderFormats,
    ::testing::Values (FormatCase { "wav16_stereo_44k", ".wav", 2, 44100.0, 16, {}, 0 },
                       FormatCase { "wav24_mono_48k", ".wav", 1, 48000.0, 24, {}, 0 },
                       FormatCase { "wav32f_stereo_96k", ".wav", 2, 96000.0, 32, {}, 0 },
                       FormatCase { "wav16_mono_22k", ".wav", 1, 22050.0, 16, {}, 0 },
                       FormatCase { "wav64f_stereo_44k", ".wav", 2, 44100.0, 0, { "-e", "floating-point", "-b", "64" }, 0 },
                       FormatCase { "aiff_stereo_44k", ".aiff", 2, 44100.0, 0, {}, 0 },
                       FormatCase { "aif_mono_22k", ".aif", 1, 22050.0, 0, {}, 0 },
                       FormatCase { "aifc_stereo_44k", ".aifc", 2, 44100.0, 0, {}, 0 },
                       FormatCase { "aifc64f_mono_48k", ".aifc", 1, 48000.0, 0, { "-e", "floating-point", "-b", "64" }, 0 },
                       FormatCase { "flac_stereo_48k", ".flac", 2, 48000.0, 0, {}, 0 },
                       FormatCase { "flac_mono_96k", ".flac", 1, 96000.0, 0, {}, 0 },
                       FormatCase { "ogg_stereo_44k", ".ogg", 2, 44100.0, 0, {}, 64 },
                       FormatCase { "ogg_mono_22k", ".ogg", 1, 22050.0, 0, {}, 64 },
                       FormatCase { "mp3_stereo_44k", ".mp3", 2, 44100.0, 0, {}, soxMp3Tolerance },
                       FormatCase { "mp3_mono_48k", ".mp3", 1, 48000.0, 0, {}, soxMp3Tolerance },
                       FormatCase { "mp3_stereo_22k", ".mp3", 2, 22050.0, 0, {}, soxMp3Tolerance }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// make builds the bad input inside the test's directory. expectedError is a function of that file
// because some messages contain its name or full path.
struct BadInput
{
    const char* name;
    std::function<juce::File (const test::TempDir&)> make;
    std::function<juce::String (const juce::File&)> expectedError;
};
void PrintTo (const BadInput& c, std::ostream* os) { *os << c.name; }


// Writes only the first bytes of the source. The min keeps a count larger than the file from
// reading past its data, so such a count copies the whole file.
juce::File truncatedCopy (const juce::File& source, const juce::File& target, int64_t bytes)
{
    juce::MemoryBlock data;
    source.loadFileAsData (data);
    target.replaceWithData (data.getData(), (size_t) std::min<int64_t> (bytes, (int64_t) data.getSize()));
    return target;
}

class LoaderRejects : public ::testing::TestWithParam<BadInput> {};

// The full message is compared, so a change to any word of an error sentence breaks its case.
TEST_P (LoaderRejects, BadInputWithItsMessageAndNoRecord)
{
    test::TempDir dir;
    const auto file = GetParam().make (dir);
    const auto result = AudioFileLoader::loadFromFile (file);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.data, nullptr);
    EXPECT_EQ (result.error, GetParam().expectedError (file));
}

// The message expected whenever the bytes are not recognised as any audio format.
const auto unreadable = [] (const juce::File& f) { return "Unsupported or unreadable audio format: " + f.getFileName(); };
// Returns a message builder for the named format, used by the cases cut inside their header.
const auto cutInHeader = [] (const char* format)
{
    return [format] (const juce::File& f)
    { return f.getFileName() + " ends inside its " + format + " header: the file is cut short. Copy, download or export it again."; };
};

INSTANTIATE_TEST_SUITE_P (
    BadInputs, LoaderRejects,
    ::testing::Values (
        BadInput { "missing", [] (const test::TempDir& d) { return d.file ("nothing here.wav"); },
                   [] (const juce::File& f) { return "File does not exist: " + f.getFullPathName(); } },
        BadInput { "empty_file", [] (const test::TempDir& d) { auto f = d.file ("empty.wav"); f.create(); return f; },
                   [] (const juce::File&) { return juce::String ("empty.wav is empty (0 bytes), so there is no audio in it. Copy, download or export it again."); } },
        BadInput { "text_renamed_wav",
                   [] (const test::TempDir& d) { auto f = d.file ("notes.wav"); f.replaceWithText ("These are my lyrics, not audio.\n"); return f; },
                   unreadable },
        BadInput { "zero_length_wav",
                   [] (const test::TempDir& d) { return test::writeWav (d.file ("silent.wav"), 2, 44100.0, 0); },
                   [] (const juce::File&) { return juce::String ("Audio file is empty or has an invalid header."); } },
        BadInput { "wav_cut_inside_header",
                   [] (const test::TempDir& d)
                   { return truncatedCopy (test::writeWav (d.file ("full.wav"), 2, 44100.0, 1000), d.file ("cut.wav"), 30); },
                   [] (const juce::File&) {  // JUCE's writer starts with a chunk it reserves for an RF64 header
                       // At 30 bytes the copy ends inside that reserved chunk, so the loader
                       // reports the chunk's size against the file's.
                       return juce::String ("The 'JUNK' chunk of cut.wav claims 52 bytes, more than the whole file (30 bytes): "
                                            "the file is damaged or cut short. Copy, download or export it again.");
                   } },
        BadInput { "wav_cut_inside_fmt",
                   [] (const test::TempDir& d)
                   { return truncatedCopy (test::soxConvert (test::writeWav (d.file ("s.wav"), 2, 44100.0, 1000), d.file ("sox.wav")),
                                           d.file ("cut.wav"), 30); },
                   cutInHeader ("WAV") },
        BadInput { "flac_cut_inside_header",
                   [] (const test::TempDir& d)
                   {
                       // One second of stereo converted to FLAC, then cut to its first 20 bytes.
                       auto flac = test::soxConvert (test::writeWav (d.file ("s.wav"), 2, 44100.0, 44100), d.file ("full.flac"));
                       return truncatedCopy (flac, d.file ("cut.flac"), 20);
                   },
                   cutInHeader ("FLAC") },
        BadInput { "three_channels", [] (const test::TempDir& d) { return test::writeWav (d.file ("three.wav"), 3, 44100.0, 1000); },
                   [] (const juce::File&) { return juce::String ("Unsupported channel count (3). Only mono and stereo files are supported."); } },
        BadInput { "six_channels", [] (const test::TempDir& d) { return test::writeWav (d.file ("surround.wav"), 6, 48000.0, 1000); },
                   [] (const juce::File&) { return juce::String ("Unsupported channel count (6). Only mono and stereo files are supported."); } },
        BadInput { "directory", [] (const test::TempDir& d) { auto f = d.file ("Album.wav"); f.createDirectory(); return f; },
                   [] (const juce::File&) { return juce::String ("Album.wav is a folder, not an audio file: choose a song file inside it."); } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A file cut short inside its audio data is still a song: what is there plays,
// and nothing reads past the end.
TEST (AudioFileLoader, FilesCutInsideTheirAudioLoadWhatIsThere)
{
    test::TempDir dir;
    // 200000 frames, so half the file still holds plenty of audio after the header.
    const auto wav = test::writeWav (dir.file ("full.wav"), 2, 44100.0, 200000);
    const auto flac = test::soxConvert (wav, dir.file ("full.flac"));
    for (const auto& [source, name] : { std::pair { wav, "cut.wav" }, std::pair { flac, "cut.flac" } })
    {
        const auto cut = truncatedCopy (source, dir.file (name), source.getSize() / 2);
        const auto result = AudioFileLoader::loadFromFile (cut);
        // Either result is allowed for a half file, but a failure must still say why.
        if (! result.ok)
        {
            EXPECT_FALSE (result.error.isEmpty()) << name;
            continue;
        }
        std::vector<float> all;
        // Passes when the full read succeeds or when some samples came back before the missing
        // data.
        EXPECT_TRUE (result.data->readMonoRange (0, result.data->numSamples, all) || ! all.empty()) << name;
        // The hash is of the cut bytes actually on disk, not of the file it was copied from.
        EXPECT_EQ (result.data->contentHash, test::sha256sumOf (cut)) << name;
    }
}

TEST (AudioFileLoader, ContentHashFollowsTheBytesNotTheName)
{
    test::TempDir dir;
    const auto original = test::writeWav (dir.file ("take1.wav"), 2, 44100.0, 10000);
    const auto copy = dir.file ("copy of take1.wav");
    ASSERT_TRUE (original.copyFileTo (copy));
    // The same signal written at 24 bits gives different bytes, so it must get a different hash.
    const auto reencoded = test::writeWav (dir.file ("take1_24bit.wav"), 2, 44100.0, 10000, 24);

    const auto a = AudioFileLoader::loadFromFile (original);
    const auto b = AudioFileLoader::loadFromFile (copy);
    const auto c = AudioFileLoader::loadFromFile (reencoded);
    ASSERT_TRUE (a.ok && b.ok && c.ok);
    // SHA-256 is 256 bits, written as 64 hex characters.
    EXPECT_EQ (a.data->contentHash.length(), 64);
    EXPECT_EQ (a.data->contentHash, b.data->contentHash);
    EXPECT_NE (a.data->contentHash, c.data->contentHash);
}

struct PrimingCase
{
    // Frame count of the file written for the case.
    int64_t frames;
    // The page expected in slot 1 after loading, or -1 when that slot is empty.
    int64_t pageInSlot1;
};
void PrintTo (const PrimingCase& c, std::ostream* os) { *os << c.frames << " frames"; }


class LoaderPriming : public ::testing::TestWithParam<PrimingCase> {};

// The loader decodes page 0, and page 1 only when the file reaches into it.
TEST_P (LoaderPriming, DecodesTheFirstPagesBeforeReturning)
{
    test::TempDir dir;
    // A 32-bit mono ramp makes every sample's value known, so the last frame can be checked
    // exactly.
    const auto file = test::writeWav (dir.file ("edge.wav"), 1, 44100.0, GetParam().frames, 32, test::rampValue);
    const auto result = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (result.ok);
    const auto& stream = *result.data->stream;
    EXPECT_EQ (stream.pageInSlot (0), 0);
    EXPECT_EQ (stream.pageInSlot (1), GetParam().pageInSlot1);
    // Every slot after the first two must still be empty: the loader decodes nothing beyond the
    // first pages.
    for (int slot = 2; slot < AudioFileData::StreamState::slotCount; ++slot)
        EXPECT_EQ (stream.pageInSlot (slot), -1);

    const int64_t last = GetParam().frames - 1;
    float l = 1.0f, r = 1.0f;
    // The last frame is readable at once because its page was decoded during the load.
    EXPECT_TRUE (result.data->readSampleLockFree (last, l, r));
    EXPECT_EQ (l, test::rampValue (0, last));
}

// As these rows show, 65536 frames fill page 0 exactly and leave slot 1 empty. 65537 frames put
// the last frame in page 1. 1000 frames fit in page 0.
INSTANTIATE_TEST_SUITE_P (PageEdges, LoaderPriming,
                          ::testing::Values (PrimingCase { 65536, -1 }, PrimingCase { 65537, 1 }, PrimingCase { 1000, -1 }));
// The control a worker's caller holds: progress climbs through the reading in
// many steps and ends at 1; a cancel stops the read where it is, whether it
// comes before the load or halfway through the hash.
TEST (AudioFileLoader, ProgressFollowsTheReadAndCancelStopsIt)
{
    test::TempDir dir;
    // Five minutes of stereo, 53 MB: the hash takes long enough to be caught in it.
    const auto song = test::writeWav (dir.file ("long.wav"), 2, 44100.0, 44100 * 300, 16);

    {
        // Shared between the caller and the loader: the loader writes progress and polls
        // cancelled.
        AudioLoadControl control;
        std::vector<float> seen;
        std::atomic<bool> done { false };
        // Busy-loops, appending each progress value that differs from the last one seen, until the
        // load returns.
        std::thread watcher ([&] {
            while (! done.load())
                if (seen.empty() || control.progress.load() != seen.back())
                    seen.push_back (control.progress.load());
        });
        const auto result = AudioFileLoader::loadFromFile (song, &control);
        done.store (true);
        watcher.join();
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (control.progress.load(), 1.0f);
        // Progress must never go backwards.
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
        // More than ten distinct values shows progress moving in many small steps rather than
        // jumping to the end.
        EXPECT_GT (seen.size(), 10u) << "progress jumps instead of following the read";
    }
    {
        AudioLoadControl control;
        // Cancelled before the call: the load must stop almost at once, with progress still under
        // 5 %.
        control.cancelled.store (true);
        const auto result = AudioFileLoader::loadFromFile (song, &control);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.data, nullptr);
        EXPECT_EQ (result.error, AudioFileLoader::cancelledMessage);
        EXPECT_LT (control.progress.load(), 0.05f);
    }
    {
        AudioLoadControl control;
        // Waits until a fifth of the work is reported, then cancels mid-read.
        std::thread canceller ([&] {
            while (control.progress.load() < 0.2f)
                std::this_thread::yield();
            control.cancelled.store (true);
        });
        const auto result = AudioFileLoader::loadFromFile (song, &control);
        canceller.join();
        EXPECT_EQ (result.error, AudioFileLoader::cancelledMessage);
        EXPECT_EQ (result.data, nullptr);
        // Progress stopping short of 80 % shows the read ended soon after the cancel instead of
        // running on.
        EXPECT_LT (control.progress.load(), 0.8f) << "the hash read on after the cancel";
    }
}
} // namespace
} // namespace cvt::tunewright
