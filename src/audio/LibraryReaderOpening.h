// The one way the library-backed formats (mpg123, FFmpeg) hand out a reader
// over a stream: the reader when it opened, else nothing, leaving the stream
// to the caller when it asked to keep it (JUCE's AudioFormat contract).
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace cvt::tunewright
{

template <typename Reader>
juce::AudioFormatReader* openLibraryReader (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Reader> (stream);
    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

} // namespace cvt::tunewright
