// The audio formats the program reads: JUCE's WAV, AIFF, FLAC and Ogg Vorbis
// readers, and our libmpg123 reader for MP3 in place of JUCE's. Every reader in
// the program comes from a manager set up here (createBasicFormatReader in
// audio/AudioStreamState.cpp); tests use it to check what the program opens.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace cvt::tunewright
{

// Adds the formats to `formats`, WAV as its default. Never JUCE's MP3 format:
// its lengths and positions are wrong for MPEG-2/2.5 and it keeps the encoder delay.
void registerProgramFormats (juce::AudioFormatManager& formats);

} // namespace cvt::tunewright
