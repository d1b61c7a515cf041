// The sentences a song load fails with: each says what is wrong with the file
// and what to do about it. Kept in one place so that the header checks, the
// loader and their tests say the same thing. Used by AudioFileLoader and the
// header checks (AudioHeaderCheck*.cpp).
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright::loadMessages
{

// No container the program knows (a text file named .wav, a picture, ...).
juce::String unreadable (const juce::String& name);
juce::String folder (const juce::String& name);
// A named pipe, a device or a socket: opening it could wait forever.
juce::String notRegularFile (const juce::String& name, const juce::String& kind);
juce::String cannotOpen (const juce::String& name);
juce::String emptyFile (const juce::String& name);
juce::String cutInsideHeader (const juce::String& name, const juce::String& format);
juce::String damagedHeader (const juce::String& name, const juce::String& format, const juce::String& what);
juce::String chunkBeyondFile (const juce::String& name, const juce::String& chunk, int64_t chunkBytes, int64_t fileBytes);
// Markers, labels, loops or comments past what a song has (JUCE's metadata
// store slows to minutes with tens of thousands).
juce::String tooManyMarkers (const juce::String& name, const juce::String& chunk, int64_t count);
juce::String damagedBits (const juce::String& name, int64_t bits);
juce::String unsupportedBits (const juce::String& name, const juce::String& format, int64_t bits);
juce::String damagedChannels (const juce::String& name, int64_t channels);
juce::String unsupportedChannels (int64_t channels);
juce::String sampleRate (const juce::String& name, double rate);
juce::String lengthBeyondFile (const juce::String& name, double statedSeconds, int64_t fileBytes, double possibleSeconds);
juce::String compressedWav (const juce::String& name, int formatTag);
juce::String unsupportedCompression (const juce::String& name, const juce::String& compression);
// A video, or a container of subtitles, without a sound track.
juce::String noAudioStream (const juce::String& name, const juce::String& format);
juce::String noMp3Audio (const juce::String& name);
juce::String undecodable (const juce::String& name, const juce::String& format);
juce::String emptyOrInvalid();
juce::String unreadableToTheEnd (const juce::String& name);

// "700 KB", "2.0 GB"; "27 h 3 min", "4 min 12 s", "3 s".
juce::String byteSize (int64_t bytes);
juce::String duration (double seconds);

} // namespace cvt::tunewright::loadMessages
