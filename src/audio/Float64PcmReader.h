// A reader for 64-bit float PCM (WAV format 3 or extensible float at 64 bits,
// AIFF-C 'fl64'), which JUCE's WAV and AIFF readers refuse. It reads the
// samples where the header check found them (AudioHeaderFacts) and gives them
// as 32-bit floats. Made by the reader factory (AudioFormats.h).
#pragma once

#include "audio/AudioHeaderCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace cvt::tunewright
{

// Takes `stream`; facts must have passed checkAudioHeader with needsFloat64Reader().
std::unique_ptr<juce::AudioFormatReader> createFloat64PcmReader (juce::InputStream* stream, const AudioHeaderFacts& facts);

} // namespace cvt::tunewright
