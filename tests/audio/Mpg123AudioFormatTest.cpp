// Tests for the libmpg123 MP3 reader: exact length and sample positions for
// MPEG-1, 2 and 2.5 files from lame, the same samples whether read in order or
// after a seek, files without a gapless tag, and files that are not (whole) MP3s.
#include "audio/Mpg123AudioFormat.h"
#include "DecoderTestSupport.h"
#include "audio/AudioFormats.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

namespace cvt::tunewright
{
namespace
{
using test::bytesOf;
using test::ClickSource;
using test::maxDifference;
using test::peakNear;
using test::readRange;
using test::readSequentially;

std::unique_ptr<juce::AudioFormatReader> openMp3 (const juce::File& file)
{
    Mpg123AudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
}

// After a seek libmpg123's synthesis filter restarts at another phase of its ring
// buffer than in reading from the start, which changes the float rounding of
// some samples by a few 1e-8 (far below 16-bit resolution). A reader of a cut
// or joined file starts with such a seek. A sample out of place differs by about
// 1e-2 on the test tone.
constexpr float seekRounding = 1.0e-6f;

ClickSource clickSourceFor (double sampleRate)
{
    // An odd length that ends inside an MPEG frame, one click inside the first
    // frame (where the encoder delay sits) and one near the padded end.
    const auto frames = (int64_t) (sampleRate * 2.0) + 123;
    return { sampleRate, frames, { 300, frames / 2 + 7, frames - 700 } };
}

juce::File lameEncode (const juce::File& wav, const juce::File& mp3, double sampleRate, const juce::StringArray& options)
{
    // Explicit output rate: at low bitrates lame would otherwise pick a lower one.
    juce::StringArray command { "lame", "--quiet", "--resample", juce::String (sampleRate / 1000.0) };
    command.addArray (options);
    command.addArray ({ wav.getFullPathName(), mp3.getFullPathName() });
    const auto result = test::runTool (command);
    EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
    return mp3;
}

struct Mp3Case
{
    const char* name;
    double sampleRate;
    int channels;
    juce::StringArray lameOptions;
    bool gaplessTag;  // lame writes the LAME/Xing tag unless told -t
};
void PrintTo (const Mp3Case& c, std::ostream* os) { *os << c.name; }

// Without the tag nothing tells the decoder about lame's 576-sample encoder
// delay; the 529 samples of decoder delay stay as well.
constexpr int64_t untaggedDelay = 576 + 529;

class Mpg123Files : public ::testing::TestWithParam<Mp3Case>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        source = clickSourceFor (c.sampleRate);
        const auto wav = test::writeWav (dir.file ("source.wav"), c.channels, c.sampleRate, source.frames, 16,
                                         [this] (int channel, int64_t frame) { return source (channel, frame); });
        mp3 = lameEncode (wav, dir.file (juce::String (c.name) + ".mp3"), c.sampleRate, c.lameOptions);
    }

    test::TempDir dir;
    ClickSource source;
    juce::File mp3;
};

TEST_P (Mpg123Files, LengthAndClickPositionsMatchTheSource)
{
    const auto& c = GetParam();
    const auto reader = openMp3 (mp3);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "MP3 file");
    EXPECT_EQ (reader->sampleRate, c.sampleRate);
    EXPECT_EQ ((int) reader->numChannels, c.channels);
    EXPECT_TRUE (reader->usesFloatingPointData);

    const int64_t shift = c.gaplessTag ? 0 : untaggedDelay;
    if (c.gaplessTag)
        EXPECT_EQ (reader->lengthInSamples, source.frames);
    else  // the delay in front, and the last MPEG frame (at most 1,152 samples) filled up
        EXPECT_TRUE (reader->lengthInSamples >= source.frames + shift && reader->lengthInSamples < source.frames + shift + 1152)
            << reader->lengthInSamples << " samples from " << source.frames;

    const auto decoded = readSequentially (*reader);
    for (int channel = 0; channel < c.channels; ++channel)
        for (auto click : source.clicks)
        {
            const auto found = peakNear (decoded, channel, click + shift, 2000);
            EXPECT_NEAR ((double) found, (double) (click + shift), 2.0) << "click at " << click << ", channel " << channel;
            EXPECT_GT (std::abs (decoded.getSample (channel, (int) found)), 0.3f) << "click at " << click;
        }
}

TEST_P (Mpg123Files, ReadsAfterSeeksGiveTheSamplesOfReadingInOrder)
{
    auto reader = openMp3 (mp3);
    ASSERT_NE (reader, nullptr);
    const auto all = readSequentially (*reader);
    const int64_t length = reader->lengthInSamples;

    // Forward and backward jumps on one reader, in no order, including reads that
    // start right before a click and ones that run past the end.
    std::mt19937 random (1234);
    std::vector<std::pair<int64_t, int>> reads;
    for (int i = 0; i < 24; ++i)
        reads.emplace_back (std::uniform_int_distribution<int64_t> (0, length - 1) (random),
                            std::uniform_int_distribution<int> (1, 5000) (random));
    for (auto click : source.clicks)
        reads.emplace_back (std::max<int64_t> (0, click - 3), 64);
    reads.emplace_back (length - 10, 500);
    reads.emplace_back (length + 100, 50);

    for (const auto& [start, count] : reads)
        EXPECT_LE (maxDifference (all, start, readRange (*reader, start, count)), seekRounding)
            << "read of " << count << " at " << start << " of " << length;
}

INSTANTIATE_TEST_SUITE_P (
    MpegVersions, Mpg123Files,
    ::testing::Values (Mp3Case { "mpeg1_stereo_44k_vbr", 44100.0, 2, { "-V", "2" }, true },
                       Mp3Case { "mpeg1_mono_48k_cbr", 48000.0, 1, { "-b", "64" }, true },
                       Mp3Case { "mpeg2_stereo_22k_vbr", 22050.0, 2, { "-V", "5" }, true },
                       Mp3Case { "mpeg2_mono_24k_cbr", 24000.0, 1, { "-b", "64" }, true },
                       Mp3Case { "mpeg2_stereo_16k_cbr", 16000.0, 2, { "-b", "48" }, true },
                       Mp3Case { "mpeg25_mono_11k_vbr", 11025.0, 1, { "-V", "7" }, true },
                       Mp3Case { "mpeg25_stereo_8k_cbr", 8000.0, 2, { "-b", "32" }, true },
                       Mp3Case { "mpeg1_stereo_44k_untagged", 44100.0, 2, { "-t", "-b", "128" }, false },
                       // No Xing frame count: only the scan finds the length of a VBR stream.
                       Mp3Case { "mpeg2_stereo_22k_vbr_untagged", 22050.0, 2, { "-t", "-V", "4" }, false },
                       Mp3Case { "mpeg25_mono_8k_untagged", 8000.0, 1, { "-t", "-b", "24" }, false },
                       // A CBR frame this small has no room for the tag, so lame leaves it out.
                       Mp3Case { "mpeg2_mono_24k_cbr_too_small_for_a_tag", 24000.0, 1, { "-b", "32" }, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A reference MP3 (MPEG-2, stereo) and its decoded samples for the broken-file tests.
struct ReferenceMp3
{
    juce::File file;
    juce::AudioBuffer<float> decoded;
};

ReferenceMp3 makeReference (const test::TempDir& dir)
{
    const auto source = clickSourceFor (22050.0);
    const auto wav = test::writeWav (dir.file ("ref.wav"), 2, 22050.0, source.frames, 16,
                                     [&source] (int channel, int64_t frame) { return source (channel, frame); });
    ReferenceMp3 ref { lameEncode (wav, dir.file ("ref.mp3"), 22050.0, { "-b", "64" }), {} };
    if (auto reader = openMp3 (ref.file))
        ref.decoded = readSequentially (*reader);
    return ref;
}

juce::File withBytes (const juce::File& target, const juce::MemoryBlock& bytes)
{
    target.replaceWithData (bytes.getData(), bytes.getSize());
    return target;
}

juce::MemoryBlock randomBytes (size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    juce::MemoryBlock data (count);
    for (size_t i = 0; i < count; ++i)
        data[i] = (char) (random() & 0xff);
    return data;
}

enum class Expect
{
    noReader,
    readerWithTheStartIntact,  // the samples before the damage are the intact file's
    anything                   // a reader or none, as long as reading it ends
};

struct BrokenCase
{
    const char* name;
    std::function<juce::File (const test::TempDir&, const ReferenceMp3&)> make;
    Expect expect;
    double intactFraction;  // of the reference's length, for readerWithTheStartIntact
};
void PrintTo (const BrokenCase& c, std::ostream* os) { *os << c.name; }

class Mpg123BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

TEST_P (Mpg123BrokenFiles, NeverCrashOrHangAndKeepWhatDecodes)
{
    test::TempDir dir;
    const auto ref = makeReference (dir);
    ASSERT_GT (ref.decoded.getNumSamples(), 0);
    const auto& c = GetParam();

    const auto reader = openMp3 (c.make (dir, ref));
    if (c.expect == Expect::noReader)
    {
        EXPECT_EQ (reader, nullptr);
        return;
    }
    if (reader == nullptr)
    {
        EXPECT_EQ (c.expect, Expect::anything) << "no reader";
        return;
    }

    // Every sample the reader claims can be read, and past that only silence.
    const auto all = readSequentially (*reader);
    const int64_t nearEnd = reader->lengthInSamples - 5;
    EXPECT_LE (maxDifference (all, nearEnd, readRange (*reader, nearEnd, 4000)), seekRounding);
    for (int ch = 0; ch < all.getNumChannels(); ++ch)
        for (int i = 0; i < all.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (all.getSample (ch, i)));

    if (c.expect == Expect::readerWithTheStartIntact)
    {
        const int intact = (int) (c.intactFraction * ref.decoded.getNumSamples());
        ASSERT_GE (reader->lengthInSamples, intact);
        EXPECT_LE (reader->lengthInSamples, ref.decoded.getNumSamples());
        juce::AudioBuffer<float> start (all.getNumChannels(), intact);
        for (int ch = 0; ch < all.getNumChannels(); ++ch)
            start.copyFrom (ch, 0, all, ch, 0, intact);
        EXPECT_LE (maxDifference (ref.decoded, 0, start), seekRounding);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Damage, Mpg123BrokenFiles,
    ::testing::Values (
        BrokenCase { "text_named_mp3",
                     [] (const test::TempDir& d, const ReferenceMp3&)
                     {
                         auto f = d.file ("lyrics.mp3");
                         f.replaceWithText ("These are my lyrics, not audio.\nVerse 1\n");
                         return f;
                     },
                     Expect::noReader, 0.0 },
        BrokenCase { "empty_file", [] (const test::TempDir& d, const ReferenceMp3&) { auto f = d.file ("empty.mp3"); f.create(); return f; },
                     Expect::noReader, 0.0 },
        BrokenCase { "cut_inside_the_tag_frame",
                     [] (const test::TempDir& d, const ReferenceMp3& ref)
                     {
                         auto bytes = bytesOf (ref.file);
                         bytes.setSize (100);
                         return withBytes (d.file ("cut_tag.mp3"), bytes);
                     },
                     Expect::anything, 0.0 },
        BrokenCase { "cut_in_half",
                     [] (const test::TempDir& d, const ReferenceMp3& ref)
                     {
                         auto bytes = bytesOf (ref.file);
                         bytes.setSize (bytes.getSize() / 2);
                         return withBytes (d.file ("cut_half.mp3"), bytes);
                     },
                     Expect::readerWithTheStartIntact, 0.4 },
        BrokenCase { "garbage_in_the_middle",
                     [] (const test::TempDir& d, const ReferenceMp3& ref)
                     {
                         auto bytes = bytesOf (ref.file);
                         const auto noise = randomBytes (3000, 7);
                         bytes.copyFrom (noise.getData(), (int) (bytes.getSize() * 3 / 4), noise.getSize());
                         return withBytes (d.file ("damaged.mp3"), bytes);
                     },
                     Expect::readerWithTheStartIntact, 0.6 },
        BrokenCase { "random_bytes",
                     [] (const test::TempDir& d, const ReferenceMp3&) { return withBytes (d.file ("noise.mp3"), randomBytes (200000, 99)); },
                     Expect::anything, 0.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// The manager tries the next format with the same stream, so a failed open must
// leave a stream it was told not to delete alone (this one is on the stack).
TEST (Mpg123AudioFormat, LeavesAStreamItMayNotDeleteToTheCaller)
{
    const juce::String text ("not an mp3 at all, just some words");
    juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    Mpg123AudioFormat format;
    EXPECT_EQ (format.createReaderFor (&stream, false), nullptr);
    EXPECT_EQ (stream.getTotalLength(), (int64_t) text.getNumBytesAsUTF8());
}

TEST (Mpg123AudioFormat, ReadersOnSeveralThreadsDecodeTheSame)
{
    test::TempDir dir;
    const auto ref = makeReference (dir);
    ASSERT_GT (ref.decoded.getNumSamples(), 0);

    std::vector<float> differences (4, -1.0f);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < differences.size(); ++t)
        threads.emplace_back ([&, t]
                              {
                                  if (auto reader = openMp3 (ref.file))
                                      differences[t] = maxDifference (ref.decoded, 0, readSequentially (*reader));
                              });
    for (auto& thread : threads)
        thread.join();
    for (float d : differences)
        EXPECT_EQ (d, 0.0f);
}

// Two files joined end to end (cat a.mp3 b.mp3) play through to the end of the
// second, as in other players; the first keeps its exact samples and seeking
// stays consistent across the join.
TEST (Mpg123AudioFormat, FilesJoinedEndToEndPlayThrough)
{
    test::TempDir dir;
    const auto ref = makeReference (dir);
    const int single = ref.decoded.getNumSamples();
    ASSERT_GT (single, 0);
    // Appended from a copy: appending a block to itself reads what growing it freed.
    const auto once = bytesOf (ref.file);
    auto bytes = once;
    bytes.append (once.getData(), once.getSize());
    const auto joined = withBytes (dir.file ("joined.mp3"), bytes);

    auto reader = openMp3 (joined);
    ASSERT_NE (reader, nullptr);
    ASSERT_GE (reader->lengthInSamples, 2 * single);
    const auto all = readSequentially (*reader);
    EXPECT_LE (maxDifference (ref.decoded, 0, readRange (*reader, 0, single)), seekRounding);

    const auto secondHalf = readRange (*reader, single + single / 4, single / 2);
    EXPECT_GT (secondHalf.getMagnitude (0, secondHalf.getNumSamples()), 0.04f);
    for (int64_t start : { (int64_t) single - 100, (int64_t) single * 3 / 2, (int64_t) single / 3 })
        EXPECT_LE (maxDifference (all, start, readRange (*reader, start, 2000)), seekRounding) << "read at " << start;
}

// JUCE_USE_MP3AUDIOFORMAT keeps JUCE's MP3 reader compiled in; the program's
// manager must still hand every .mp3 to ours, and keep the other formats.
TEST (ProgramFormats, Mp3GoesToMpg123AndTheBasicFormatsStay)
{
    juce::AudioFormatManager formats;
    registerProgramFormats (formats);

    int mp3Formats = 0;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->canHandleFile (juce::File ("/tmp/song.mp3")))
            ++mp3Formats;
    EXPECT_EQ (mp3Formats, 1);
    EXPECT_NE (dynamic_cast<Mpg123AudioFormat*> (formats.findFormatForFileExtension (".mp3")), nullptr);
    for (const char* extension : { ".wav", ".aiff", ".flac", ".ogg" })
        EXPECT_NE (formats.findFormatForFileExtension (extension), nullptr) << extension;
    EXPECT_NE (dynamic_cast<juce::WavAudioFormat*> (formats.getDefaultFormat()), nullptr);
}
} // namespace
} // namespace cvt::tunewright
