// The audio files the program offers to open: the extensions of the formats
// registered in audio/AudioFormats.h. The loader decides by a file's bytes, but
// choosers, drops and the stem import go by name, so they all ask here.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

// ".wav", ".bwf", ".aiff", ".aif", ".aifc", ".flac", ".ogg", ".mp3", then the
// FFmpeg reader's (".m4a", ".aac", ".opus", ".wma", ".mp4", ".mkv", ...): lower
// case, in the order the formats are registered.
const juce::StringArray& openableAudioExtensions();

// Whether the file's extension, in any case, is one of them.
bool hasOpenableAudioExtension (const juce::File& file);

// "*.wav;*.bwf;..." for a file chooser.
juce::String openableAudioPatterns();

// ".wav, .bwf, ..." for sentences.
juce::String openableAudioExtensionList();

} // namespace cvt::tunewright
