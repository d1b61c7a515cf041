// Tests for the FFmpeg reader over files the ffmpeg tool makes from a source
// with clicks at known samples: every container and codec the reader is for,
// mono and stereo, 22.05 to 96 kHz. Each must open through the program's header
// check, have the song's length (exactly, where the container says how long it
// is), decode to the very samples `ffmpeg -i F -f f32le -` gives, and put the
// clicks where they belong after any seek.
#include "DecoderTestSupport.h"
#include "audio/AudioFormats.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <random>

namespace cvt::tunewright
{
namespace
{
using test::ClickSource;
using test::maxDifference;
using test::peakNear;
using test::readRange;
using test::readSequentially;

enum class Length
{
    ofTheSource,    // the container says how long the song is, and the encoder's delay is marked
    toAMillisecond, // as ofTheSource, in an MP4 whose edit list counts milliseconds (ffmpeg's default)
    asDecoded,      // no gapless facts: what ffmpeg decodes, the encoder's delay and padding included
    // As asDecoded, from an encoder that drops samples (ffmpeg's WMA encoder
    // loses about 2.5 %): the clicks move, so they are sought where a read
    // from the start finds them.
    asDecodedWithClicksMoved
};

struct FfmpegCase
{
    const char* name;
    const char* extension;
    double sampleRate;
    int channels;
    const char* encoder;
    juce::StringArray options; // after the inputs: codec, container, ...
    bool video;                // a picture track first, the song's audio second
    Length length;
    double audioStart = 0.0; // seconds into the container's timeline the sound starts
    int sourceChannels = 0;  // more than `channels`: a surround mix the reader mixes down
};
void PrintTo (const FfmpegCase& c, std::ostream* os) { *os << c.name; }

bool ffmpegHasEncoder (const juce::String& encoder)
{
    static const auto list = test::runTool ({ "ffmpeg", "-hide_banner", "-encoders" }).output;
    return list.contains (" " + encoder + " ");
}

juce::MemoryBlock ffmpegDecoded (const juce::File& file, const juce::File& raw, int channels)
{
    // -ac mixes down as the reader does (libswresample's default matrix); it leaves mono and stereo alone.
    const auto result = test::runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.getFullPathName(), "-map",
                                         "0:a:0", "-ac", juce::String (channels), "-f", "f32le", raw.getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return test::bytesOf (raw);
}

juce::MemoryBlock interleaved (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes ((size_t) audio.getNumSamples() * (size_t) audio.getNumChannels() * sizeof (float));
    auto* out = static_cast<float*> (bytes.getData());
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            *out++ = audio.getSample (c, i);
    return bytes;
}

class FfmpegFiles : public ::testing::TestWithParam<FfmpegCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        if (! ffmpegHasEncoder (c.encoder))
            GTEST_SKIP() << "this ffmpeg has no " << c.encoder << " encoder";
        // An odd length that ends inside a codec frame, one click inside the first
        // frame (where the encoder delay sits) and one near the padded end.
        const auto frames = (int64_t) (c.sampleRate * 7.0) + 123;
        source = { c.sampleRate, frames, { 300, frames / 3 + 7, frames / 2 + 1001, frames - 900 } };
        const auto wav = test::writeWav (dir.file ("source.wav"), std::max (c.channels, c.sourceChannels), c.sampleRate, frames, 24,
                                         [this] (int channel, int64_t frame) { return source (channel, frame); });
        file = dir.file (juce::String (c.name) + "." + c.extension);
        juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
        if (c.audioStart > 0.0)
            command.addArray ({ "-itsoffset", juce::String (c.audioStart) });
        command.addArray ({ "-i", wav.getFullPathName() });
        if (c.video)
            command.addArray ({ "-f", "lavfi", "-i", "color=c=navy:s=64x48:r=10:d=" + juce::String (frames / c.sampleRate + 1.0),
                                "-map", "1:v", "-map", "0:a", "-c:v", "mpeg4", "-shortest" });
        command.addArray (c.options);
        command.addArray ({ "-ar", juce::String ((int) c.sampleRate), file.getFullPathName() });
        const auto made = test::runTool (command);
        ASSERT_EQ (made.exitCode, 0) << command.joinIntoString (" ") << "\n"
                                     << made.output;
        reference = ffmpegDecoded (file, dir.file ("reference.f32"), c.channels);
    }

    int64_t referenceFrames() const
    {
        return (int64_t) (reference.getSize() / sizeof (float) / (size_t) GetParam().channels);
    }

    test::TempDir dir;
    ClickSource source {};
    juce::File file;
    juce::MemoryBlock reference;
};

TEST_P (FfmpegFiles, LengthAndSamplesAreFfmpegsOwn)
{
    const auto& c = GetParam();
    const auto reader = openCheckedReader (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, c.sampleRate);
    EXPECT_EQ ((int) reader->numChannels, c.channels);
    EXPECT_TRUE (reader->usesFloatingPointData);
    if (c.length == Length::ofTheSource)
        EXPECT_EQ (reader->lengthInSamples, source.frames);
    else if (c.length == Length::toAMillisecond)
        EXPECT_NEAR ((double) reader->lengthInSamples, (double) source.frames, c.sampleRate / 1000.0);
    else // asDecoded, asDecodedWithClicksMoved
        EXPECT_EQ (reader->lengthInSamples, referenceFrames());
    ASSERT_LE (reader->lengthInSamples, referenceFrames());

    const auto decoded = interleaved (readSequentially (*reader));
    juce::MemoryBlock expected (reference.getData(), decoded.getSize());
    // As a user would check it: sha256sum of our samples and of ffmpeg's, as bytes on disk.
    const auto ours = dir.file ("ours.f32"), theirs = dir.file ("theirs.f32");
    ours.replaceWithData (decoded.getData(), decoded.getSize());
    theirs.replaceWithData (expected.getData(), expected.getSize());
    EXPECT_EQ (test::sha256sumOf (ours), test::sha256sumOf (theirs));
    const auto* ourSamples = static_cast<const float*> (decoded.getData());
    const auto* theirSamples = static_cast<const float*> (expected.getData());
    for (size_t i = 0; i < decoded.getSize() / sizeof (float); ++i)
        if (ourSamples[i] != theirSamples[i])
        {
            ADD_FAILURE() << "first difference at frame " << i / (size_t) c.channels << ": " << ourSamples[i]
                          << " against " << theirSamples[i];
            break;
        }
}

TEST_P (FfmpegFiles, ClicksStayInPlaceAfterSeeks)
{
    const auto& c = GetParam();
    auto reader = openCheckedReader (file);
    ASSERT_NE (reader, nullptr);
    const auto all = readSequentially (*reader);
    const int64_t length = reader->lengthInSamples;

    // Where the clicks are in ffmpeg's decoding: at their own samples, or all late
    // by the encoder's delay where nothing marks it. (A lossy codec may move a
    // click's peak by a sample or two.)
    const juce::AudioBuffer<float> theirs = [&] {
        juce::AudioBuffer<float> buffer (c.channels, (int) referenceFrames());
        const auto* samples = static_cast<const float*> (reference.getData());
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < c.channels; ++channel)
                buffer.setSample (channel, i, samples[(size_t) i * (size_t) c.channels + (size_t) channel]);
        return buffer;
    }();
    const int64_t delay = c.length == Length::asDecoded ? peakNear (theirs, 0, source.clicks[1] + 1200, 1500) - source.clicks[1] : 0;
    std::vector<int64_t> found;
    for (auto click : source.clicks)
    {
        found.push_back (peakNear (theirs, 0, click + delay, c.length == Length::asDecodedWithClicksMoved ? 3000 : 8));
        if (c.length != Length::asDecodedWithClicksMoved)
        {
            EXPECT_NEAR ((double) found.back(), (double) (click + delay), 4.0) << "click at " << click;
        }
        EXPECT_EQ (peakNear (all, 0, found.back(), 1500), found.back()) << "click at " << click;
    }

    // Forward and backward jumps on one reader, in no order, each landing just
    // before a click, then reads anywhere that must give the samples of reading in
    // order.
    std::mt19937 random (4321);
    for (int round = 0; round < 3; ++round)
        for (auto at : found)
        {
            const int64_t start = std::max<int64_t> (0, at - std::uniform_int_distribution<int64_t> (1, 3000) (random));
            const auto part = readRange (*reader, start, 4096);
            juce::AudioBuffer<float> inOrder (c.channels, 4096);
            inOrder.clear();
            for (int channel = 0; channel < c.channels; ++channel)
                inOrder.copyFrom (channel, 0, all, channel, (int) start, (int) std::min<int64_t> (4096, length - start));
            for (int channel = 0; channel < c.channels; ++channel)
                EXPECT_NEAR ((double) peakNear (part, channel, at - start, 1500),
                             (double) peakNear (inOrder, channel, at - start, 1500), 2.0)
                    << "click at " << at << " read from " << start << ", channel " << channel;
        }
    // AAC, ALAC and WMA decode a frame of pre-roll to the very samples; Opus's
    // decoder converges within its 80 ms pre-roll to a few 1e-5 (a sample out
    // of place differs by about 2e-3 on the tone). The AAC files are made
    // without noise substitution, whose random generator in the decoder does not
    // restart with a seek and would hide a sample out of place.
    const float afterASeek = juce::String (c.encoder) == "libopus" ? 1.0e-4f : 0.0f;
    for (int i = 0; i < 16; ++i)
    {
        const auto start = std::uniform_int_distribution<int64_t> (0, length - 1) (random);
        const int count = std::uniform_int_distribution<int> (1, 5000) (random);
        EXPECT_LE (maxDifference (all, start, readRange (*reader, start, count)), afterASeek)
            << "read of " << count << " at " << start << " of " << length;
    }
    EXPECT_LE (maxDifference (all, length - 10, readRange (*reader, length - 10, 500)), afterASeek);
}

INSTANTIATE_TEST_SUITE_P (
    Containers, FfmpegFiles,
    ::testing::Values (
        FfmpegCase { "aac_m4a_stereo_44k", "m4a", 44100.0, 2, "aac", { "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k", "-movie_timescale", "44100" }, false, Length::ofTheSource },
        FfmpegCase { "aac_m4a_mono_22k", "m4a", 22050.0, 1, "aac", { "-c:a", "aac", "-aac_pns", "0", "-movie_timescale", "22050" }, false, Length::ofTheSource },
        FfmpegCase { "aac_adts_stereo_48k", "aac", 48000.0, 2, "aac", { "-c:a", "aac", "-aac_pns", "0", "-f", "adts" }, false, Length::asDecoded },
        FfmpegCase { "alac_m4a_stereo_96k", "m4a", 96000.0, 2, "alac", { "-c:a", "alac" }, false, Length::ofTheSource },
        FfmpegCase { "alac_m4a_mono_22k", "m4a", 22050.0, 1, "alac", { "-c:a", "alac" }, false, Length::ofTheSource },
        FfmpegCase { "opus_ogg_stereo_48k", "opus", 48000.0, 2, "libopus", { "-c:a", "libopus" }, false, Length::ofTheSource },
        FfmpegCase { "opus_webm_mono_48k", "webm", 48000.0, 1, "libopus", { "-c:a", "libopus" }, false, Length::ofTheSource },
        FfmpegCase { "wma_stereo_44k", "wma", 44100.0, 2, "wmav2", { "-c:a", "wmav2" }, false, Length::asDecodedWithClicksMoved },
        FfmpegCase { "mp4_video_aac_stereo_48k", "mp4", 48000.0, 2, "aac", { "-c:a", "aac", "-aac_pns", "0" }, true, Length::toAMillisecond },
        FfmpegCase { "mkv_video_aac_mono_32k", "mkv", 32000.0, 1, "aac", { "-c:a", "aac", "-aac_pns", "0" }, true, Length::asDecoded },
        FfmpegCase { "aac_m4a_5_1_48k_mixed_to_stereo", "m4a", 48000.0, 2, "aac", { "-c:a", "aac", "-aac_pns", "0", "-movie_timescale", "48000" }, false, Length::ofTheSource, 0.0, 6 },
        // A lesson whose sound starts after the picture: sample 0 is its first sound.
        FfmpegCase { "mkv_video_opus_starting_late", "mkv", 48000.0, 2, "libopus", { "-c:a", "libopus" }, true, Length::ofTheSource, 0.5 },
        FfmpegCase { "mov_video_alac_stereo_88k", "mov", 88200.0, 2, "alac", { "-c:a", "alac" }, true, Length::ofTheSource }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

} // namespace
} // namespace cvt::tunewright
