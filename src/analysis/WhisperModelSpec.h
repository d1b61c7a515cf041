// One downloadable Whisper speech model: where it comes from, what it is called
// on disk and how its complete file is recognised. Made by the model catalog
// (ModelManager), read by the download, the transcriber and the model prompts.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

struct WhisperModelSpec
{
    juce::String id;           // short model id, e.g. "base.en"
    juce::String fileName;     // plain file name inside the models directory
    juce::String displayName;  // shown to the user and in progress texts
    juce::String sizeLabel;    // approximate download size, for display only
    juce::String url;          // HTTP(S) address of the complete file
    juce::int64 expectedBytes = 0;  // exact size of the complete file; <= 0 means unknown
    juce::String sha256;       // 64 lower-case hex digits of the complete file

    bool operator== (const WhisperModelSpec&) const = default;
};

} // namespace cvt::tunewright
