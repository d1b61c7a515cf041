// The application's lyric transcriber. Plain transcription goes to the
// Whisper transcriber it holds; alignment of lyrics the user supplied runs the
// forced-alignment pipeline when the chosen model is the CTC acoustic model
// (".onnx"): plan the lyrics, bring the vocal to 16 kHz, compute emissions,
// align, check the timing against the vocal's loudness, log a run report and
// build the proposed lines. Any other model falls back to Whisper's
// transcribe-and-match. Created by the processor (its default transcriber) and
// by tunewright-cli align; runs on the caller's (worker) thread.
#pragma once

#include "align/AlignmentResources.h"
#include "analysis/WhisperCppTranscriber.h"

#include <functional>

namespace cvt::tunewright
{

class CtcLyricTranscriber : public ILyricTranscriber
{
public:
    // Finds the acoustic model and the runtime; `verify` asks for the full
    // (hashing) check.
    using ResourceLocator = std::function<align::AlignmentResources (bool verify)>;

    // The install's model and runtime (AlignmentResources::locate).
    CtcLyricTranscriber();

    // A model and runtime found elsewhere (tunewright-cli's --model and
    // --runtime, tests).
    explicit CtcLyricTranscriber (ResourceLocator locator, WhisperDecodingLimits whisperLimits = {});

    juce::File findInstalledModel() const override;

    // The acoustic model when it and the runtime are there and the model is
    // not known to be damaged (no hashing: polled on the message thread).
    juce::File findAlignmentModel() const override;

    TranscriptionResult transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                    const std::atomic<bool>& cancel, const TranscriptionProgressCallback& progress,
                                    const PartialLinesCallback& partialLines) override;

    // With an ".onnx" model path: the forced-alignment pipeline. Its failures
    // are sentences for the user; an exception inside it becomes "The lyric
    // sync stopped unexpectedly: " + its message. Every run's report and
    // outcome go to the alignment log. Other model paths: Whisper's alignLyrics.
    TranscriptionResult alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                     const juce::String& modelPath, const std::atomic<bool>& cancel,
                                     const TranscriptionProgressCallback& progress) override;

    // Physical cores halved, 1 to 4.
    static int inferenceThreadCount();

private:
    TranscriptionResult runPipeline (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                     const std::atomic<bool>& cancel, const TranscriptionProgressCallback& progress);

    WhisperCppTranscriber whisper;
    ResourceLocator locateResources;
};

} // namespace cvt::tunewright
