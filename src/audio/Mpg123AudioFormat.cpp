// libmpg123 behind juce::AudioFormat: the reader decodes from the JUCE stream
// through replaced I/O callbacks, so every reader the program makes (loading,
// streaming pages, analysis, overview) gets exact MP3 lengths and positions.
// Used through registerProgramFormats (audio/AudioFormats.cpp).
#include "audio/Mpg123AudioFormat.h"

#include "audio/LibraryReaderOpening.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace cvt::tunewright
{
namespace
{
// Debian's header maps the plain names onto the library's native off_t, so the
// callbacks below exchange byte offsets in it; a 32-bit off_t would silently cut
// seeks in files past 2 GB.
static_assert (sizeof (off_t) >= 8, "libmpg123 must be used with 64-bit file offsets");

// mpg123_init is documented as once per process before any handle exists; a
// function-local static makes concurrent first readers wait for that one call.
bool mpg123LibraryReady()
{
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

// Layer III may take the main data of a frame from up to 511 bytes of earlier
// frames (the bit reservoir); at the lowest bitrates that reaches back about ten
// frames. Decoding that many before a seek target makes a seek give the samples
// of reading there from the start (to float rounding: the synthesis filter
// restarts at another phase of its ring buffer).
constexpr long framesDecodedBeforeASeek = 12;

// The samples of Layer III synthesis delay that libmpg123 removes along with
// the tag's encoder delay in gapless mode (its GAPLESS_DELAY).
constexpr juce::int64 layer3DecoderDelay = 529;

class Mpg123Reader final : public juce::AudioFormatReader
{
public:
    explicit Mpg123Reader (juce::InputStream* in)
        : juce::AudioFormatReader (in, "MP3 file"),
          origin (in->getPosition())
    {
    }

    ~Mpg123Reader() override
    {
        // Before the base class deletes the stream the callbacks read from.
        if (handle != nullptr)
            mpg123_delete (handle);
    }

    Mpg123Reader (const Mpg123Reader&) = delete;
    Mpg123Reader& operator= (const Mpg123Reader&) = delete;

    bool open()
    {
        if (! mpg123LibraryReady())
            return false;

        handle = mpg123_new (nullptr, nullptr);
        if (handle == nullptr)
            return false;

        // Resampling would hide the file's real rate; a stream whose rate or
        // channel count changes halfway ends there instead (see readSamples), since
        // a reader has one of each. Files joined end to end in the same format
        // play through, as in other players.
        const long flags = MPG123_GAPLESS | MPG123_QUIET;
        if (mpg123_param (handle, MPG123_ADD_FLAGS, flags, 0.0) != MPG123_OK
            || mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0) != MPG123_OK
            || mpg123_param (handle, MPG123_PREFRAMES, framesDecodedBeforeASeek, 0.0) != MPG123_OK)
            return false;

        if (mpg123_format_none (handle) != MPG123_OK)
            return false;
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates (&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        if (mpg123_replace_reader_handle (handle, readCallback, seekCallback, nullptr) != MPG123_OK)
            return false;

        auto opened = openStream();
        if (! opened.ok)
            return false;

        // libmpg123's gapless trimming holds only for a stream that matches its
        // LAME tag. With fewer samples than the tag promises (a cut download, a
        // damaged stretch that resync skipped) it drops the tag's delay and padding
        // altogether, so everything comes late by the encoder and decoder delay;
        // with more (files joined end to end) its seeks past the first file's end
        // land off by that file's padding. Such streams are decoded untrimmed, and
        // the tag's start is skipped here; only the padding stays in.
        long encoderDelay = -1, joinedStreams = 0;
        double unusedValue = 0.0;
        const bool tagHasDelay = mpg123_getstate (handle, MPG123_ENC_DELAY, &encoderDelay, &unusedValue) == MPG123_OK
                                 && encoderDelay > 0;
        mpg123_getstate (handle, MPG123_FRANKENSTEIN, &joinedStreams, &unusedValue);
        const off_t frames = mpg123_framelength (handle);
        const bool untrimmed = frames > 0 && opened.length == frames * mpg123_spf (handle);
        if (tagHasDelay && (untrimmed || joinedStreams != 0))
        {
            const auto trimmed = opened;
            if (mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0) != MPG123_OK)
                return false;
            opened = openStream();
            if (! opened.ok || opened.rate != trimmed.rate || opened.channels != trimmed.channels)
                return false;
            skippedStart = (juce::int64) encoderDelay + layer3DecoderDelay;
        }

        const juce::int64 length = (juce::int64) opened.length - skippedStart;
        if (length <= 0)
            return false;

        sampleRate = (double) opened.rate;
        numChannels = (unsigned int) opened.channels;
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;

        interleaved.resize ((size_t) (blockFrames * opened.channels));
        return seekDecoderTo (0);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        int written = 0;
        if (decoderPosition != startSampleInFile && ! seekDecoderTo (startSampleInFile))
            decoderFinished = true;

        const int channels = (int) numChannels;
        int stalls = 0;
        while (written < numSamples && ! decoderFinished)
        {
            const int wanted = std::min (blockFrames, numSamples - written);
            size_t bytes = 0;
            const int result = mpg123_read (handle, interleaved.data(),
                                            (size_t) wanted * (size_t) channels * sizeof (float), &bytes);
            const int frames = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;
                auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written;
                const int source = std::min (c, channels - 1);
                for (int i = 0; i < frames; ++i)
                    dest[i] = interleaved[(size_t) (i * channels + source)];
            }
            written += frames;
            decoderPosition += frames;

            if (result == MPG123_NEW_FORMAT && ! formatIsUnchanged())
                decoderFinished = true;
            else if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                decoderFinished = true;  // MPG123_DONE, or data it cannot get past
            else if (frames == 0 && ++stalls > 64)
                decoderFinished = true;  // never spin on a stream that yields nothing
            else if (frames > 0)
                stalls = 0;
        }

        // A file shorter than its scan promised (cut, or corrupt at the end) reads as silence there.
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written,
                             numSamples - written, 0.0f);
        return true;
    }

private:
    static constexpr int blockFrames = 4096;

    struct OpenedStream
    {
        bool ok = false;
        long rate = 0;
        int channels = 0;
        off_t length = 0;
    };

    // (Re)opens the stream from its start with the handle's current flags.
    OpenedStream openStream()
    {
        OpenedStream result;
        mpg123_close (handle);
        if ((input->getPosition() != origin && ! input->setPosition (origin))
            || mpg123_open_handle (handle, this) != MPG123_OK)
            return result;

        int encoding = 0;
        if (mpg123_getformat (handle, &result.rate, &result.channels, &encoding) != MPG123_OK || result.rate <= 0
            || (result.channels != 1 && result.channels != 2) || encoding != MPG123_ENC_FLOAT_32)
            return result;

        // Without the scan the length is an estimate from the first frame's
        // bitrate and the byte count (far off for VBR files without a Xing tag),
        // and seeks land by byte ratio. A stream that cannot seek keeps the estimate.
        mpg123_scan (handle);
        result.length = mpg123_length (handle);
        result.ok = true;
        return result;
    }

    bool seekDecoderTo (juce::int64 sample)
    {
        decoderFinished = false;
        const off_t reached = mpg123_seek (handle, (off_t) (sample + skippedStart), SEEK_SET);
        decoderPosition = reached >= 0 ? (juce::int64) reached - skippedStart : -1;
        return decoderPosition == sample;
    }

    bool formatIsUnchanged()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK && (double) rate == sampleRate
               && channels == (int) numChannels && encoding == MPG123_ENC_FLOAT_32;
    }

    static mpg123_ssize_t readCallback (void* self, void* buffer, size_t bytes)
    {
        auto& stream = *static_cast<Mpg123Reader*> (self)->input;
        const int got = stream.read (buffer, (int) std::min<size_t> (bytes, INT_MAX));
        return got < 0 ? -1 : (mpg123_ssize_t) got;
    }

    // Offsets are relative to where the stream stood when the reader was made, so
    // MP3 data inside a larger stream reads as a file of its own.
    static off_t seekCallback (void* self, off_t offset, int whence)
    {
        auto& reader = *static_cast<Mpg123Reader*> (self);
        auto& stream = *reader.input;
        juce::int64 base = 0;
        switch (whence)
        {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = stream.getPosition() - reader.origin; break;
            case SEEK_END:
            {
                const juce::int64 total = stream.getTotalLength();
                if (total < 0)
                    return -1;
                base = total - reader.origin;
                break;
            }
            default: return -1;
        }

        const juce::int64 target = base + (juce::int64) offset;
        if (target < 0 || ! stream.setPosition (reader.origin + target))
            return -1;
        return (off_t) (stream.getPosition() - reader.origin);
    }

    const juce::int64 origin;
    mpg123_handle* handle = nullptr;
    juce::int64 skippedStart = 0;      // libmpg123's samples before our sample 0
    juce::int64 decoderPosition = -1;  // the sample mpg123_read delivers next
    bool decoderFinished = false;
    std::vector<float> interleaved;
};
} // namespace

Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat ("MP3 file", ".mp3") {}

Mpg123AudioFormat::~Mpg123AudioFormat() = default;

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    return openLibraryReader<Mpg123Reader> (sourceStream, deleteStreamIfOpeningFails);
}

} // namespace cvt::tunewright
