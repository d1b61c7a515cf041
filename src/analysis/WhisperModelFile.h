// What a ggml Whisper model file must hold for the bundled whisper.cpp to load
// and run it without stopping the whole process. whisper.cpp trusts the file:
// it builds its tensors from the header before it reads a single weight, so a
// header that disagrees with itself or with the library ends in a GGML_ASSERT
// (an abort) or a write past a buffer rather than a failed load. The
// program's own download is checked by size and SHA-256, but a model given on
// the command line or installed by hand is not, so every file is checked here
// first, without loading a weight.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright
{

// The eleven numbers after the "ggml" magic, in file order.
struct WhisperModelHeader
{
    int32_t vocabulary = 0;    // n_vocab
    int32_t audioContext = 0;  // n_audio_ctx
    int32_t audioState = 0;    // n_audio_state
    int32_t audioHeads = 0;    // n_audio_head
    int32_t audioLayers = 0;   // n_audio_layer
    int32_t textContext = 0;   // n_text_ctx
    int32_t textState = 0;     // n_text_state
    int32_t textHeads = 0;     // n_text_head
    int32_t textLayers = 0;    // n_text_layer
    int32_t melBands = 0;      // n_mels
    int32_t fileType = 0;      // ftype; its thousands are the quantisation version
};

// Nothing when the file is shorter than the header or lacks the magic.
std::optional<WhisperModelHeader> readWhisperModelHeader (const juce::File& modelFile);

// Why whisper.cpp would stop the process on a model with this header, or
// an empty string when it would not. For the log, not for the user.
juce::String whisperModelHeaderProblem (const WhisperModelHeader& header);

// Why the file is not a whole, runnable ggml Whisper model, or an empty
// string when it is: the header as above, then mel filters of the header's
// band count over 201 FFT bins, a vocabulary no larger than n_vocab, and
// exactly the tensors whisper.cpp builds from the header, each named once,
// with the shape and type the header calls for, each complete, and nothing
// after them. whisper.cpp itself takes a file that ends before its first
// tensor for an empty model and fails only later, in inference.
juce::String whisperModelFileProblem (const juce::File& modelFile);

inline bool isCompleteWhisperModelFile (const juce::File& modelFile)
{
    return whisperModelFileProblem (modelFile).isEmpty();
}

} // namespace cvt::tunewright
