// A look at an audio file's header before any decoder sees it. JUCE's readers,
// libFLAC, libvorbis and libmpg123 trust what a header says: a flipped byte in
// the bit depth loops JUCE's AIFF reader forever, a chunk claiming 2 GB makes
// it allocate 2 GB, a length field of 2^54 frames keeps the overview decoding
// for ever. This check walks the container (WAV/RF64/BWF, AIFF/AIFC, FLAC,
// Ogg, MP3; the containers FFmpeg reads are opened by libavformat with its own
// bounds) within the bytes the file really has and refuses, with a sentence
// from AudioLoadMessages, what cannot be real. Called by AudioFileLoader and by
// the reader factory (AudioFormats.h) for every reader the program makes.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace cvt::tunewright
{

enum class AudioContainer
{
    unknown,
    wav,
    rf64,
    aiff,
    aifc,
    flac,
    ogg,
    mp3,
    ffmpeg // MP4/M4A/MOV, Matroska/WebM, Ogg other than Vorbis, ASF/WMA, ADTS AAC
};

struct AudioHeaderFacts
{
    AudioContainer container = AudioContainer::unknown;
    juce::String formatName;       // "WAV", "AIFF-C", ... for sentences
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;         // 0 where the container does not say (MP3)
    bool floatingPoint = false;
    bool bigEndian = false;        // of PCM samples
    int64_t fileBytes = 0;
    // The bytes a decoder may see: chunks after the audio a PCM decoder does not
    // need are cut off, so damage there cannot reach it.
    int64_t readableBytes = 0;
    int64_t dataStart = -1;        // PCM: offset of the first sample
    int64_t statedFrames = -1;     // what the header says, -1 when it does not say
    // Frames the file's bytes can hold: exact for PCM, for compressed formats an
    // upper bound from the densest encoding the format allows.
    int64_t maxFrames = 0;
    bool exactBound = false;

    // 64-bit float samples, which JUCE's readers do not decode (Float64PcmReader does).
    bool needsFloat64Reader() const noexcept { return floatingPoint && bitsPerSample == 64; }
};

struct AudioHeaderCheck
{
    AudioHeaderFacts facts;
    juce::String problem;  // empty when the file may be given to a decoder
    bool stopped = false;  // the callback asked the walk to stop

    bool ok() const noexcept { return problem.isEmpty() && ! stopped; }
};

// Told how far the walk has come (0..1 of the file); returns false to stop it.
using HeaderWalkCallback = std::function<bool (double fraction)>;

// Reads at most a few kilobytes for most files, more only for files made of
// many chunks. `stream` is left at an unspecified position.
AudioHeaderCheck checkAudioHeader (juce::InputStream& stream, const juce::String& fileName,
                                   const HeaderWalkCallback& progress = {});

// After a decoder has opened the file: the sentence for a length (in frames)
// that the file cannot hold, else empty.
juce::String lengthProblem (const AudioHeaderFacts& facts, int64_t frames, const juce::String& fileName);

// The frames that can be played of the `frames` a decoder reports: a PCM file
// cut short ends where its bytes end.
int64_t playableFrames (const AudioHeaderFacts& facts, int64_t frames) noexcept;

} // namespace cvt::tunewright
