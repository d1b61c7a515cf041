// The program's set of audio formats; see audio/AudioFormats.h.
#include "audio/AudioFormats.h"

#include "audio/Mpg123AudioFormat.h"

namespace cvt::tunewright
{

void registerProgramFormats (juce::AudioFormatManager& formats)
{
    // As AudioFormatManager::registerBasicFormats, minus its MP3 format, which
    // JUCE_USE_MP3AUDIOFORMAT keeps compiled in.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
    formats.registerFormat (new Mpg123AudioFormat(), false);
}

} // namespace cvt::tunewright
