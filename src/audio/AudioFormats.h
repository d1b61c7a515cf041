// The audio formats the program reads: JUCE's WAV, AIFF, FLAC and Ogg Vorbis
// readers, our libmpg123 reader for MP3 in place of JUCE's, our reader for
// 64-bit float PCM, and after them our FFmpeg reader for AAC, ALAC, Opus, WMA
// and the sound of videos. Every reader in the program is made here, and only for a
// file whose header passed checkAudioHeader (audio/AudioHeaderCheck.h): the
// container its bytes say, never its name, picks the decoder, and the decoder
// sees no byte past what the header check allows. Called by AudioFileLoader
// and the streaming pages (audio/AudioStreamState.cpp); tests use
// registerProgramFormats to check what the program opens.
#pragma once

#include "audio/AudioHeaderCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace cvt::tunewright
{

// Adds the formats to `formats`, WAV as its default. Never JUCE's MP3 format:
// its lengths and positions are wrong for MPEG-2/2.5 and it keeps the encoder delay.
void registerProgramFormats (juce::AudioFormatManager& formats);

// The reader for a stream whose header check passed with `facts`; null when its
// decoder refuses it. The stream is read from its start.
std::unique_ptr<juce::AudioFormatReader> createCheckedReader (std::unique_ptr<juce::InputStream> stream,
                                                              const AudioHeaderFacts& facts);

// Checks that `file` is a regular file and its header, then makes its reader;
// null when either check or the decoder refuses it.
std::unique_ptr<juce::AudioFormatReader> openCheckedReader (const juce::File& file);

} // namespace cvt::tunewright
