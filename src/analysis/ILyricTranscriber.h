// The interface of everything that turns a song's audio into timed lyric
// lines: transcription from scratch, and alignment of lines the user supplied.
// Implemented by WhisperCppTranscriber and CtcLyricTranscriber; the analysis
// manager owns one and calls it on its "TunewrightAnalysis" thread; the
// processor and the editor ask it which model files to use.
#pragma once

#include "audio/AudioFileData.h"
#include "document/LyricLine.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace cvt::tunewright
{

struct TranscriptionResult
{
    bool success = false;
    bool cancelled = false;  // the cancel flag stopped the job; `lines` is not a result
    std::vector<LyricLine> lines;
    juce::String modelId;  // which model produced the lines
    juce::String error;    // a user-facing sentence; empty unless the job failed
};

// Called with a fraction 0..1 and a short text saying what runs.
using TranscriptionProgressCallback = std::function<void (float fraction, const juce::String& message)>;

// Called while a transcription runs with all lines produced so far.
using PartialLinesCallback = std::function<void (const std::vector<LyricLine>& lines)>;

class ILyricTranscriber
{
public:
    virtual ~ILyricTranscriber() = default;

    // The transcription model to use, or File() when none is installed. Polled
    // by the editor on the message thread while a job may run on the worker,
    // so it must be cheap and safe to call concurrently with a job.
    virtual juce::File findInstalledModel() const = 0;

    // The alignment model to use, or File(); same threading as above.
    virtual juce::File findAlignmentModel() const { return {}; }

    // Blocking; called on a worker thread, one job at a time. Implementations
    // poll `cancel` and return promptly with `cancelled` set once it is true.
    // `progress` and `partialLines` may be empty; they may be called from any
    // thread of the implementation, but only until the call returns. Errors
    // come back as `success == false` with `error` set, not as exceptions.
    virtual TranscriptionResult transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                            const std::atomic<bool>& cancel,
                                            const TranscriptionProgressCallback& progress,
                                            const PartialLinesCallback& partialLines) = 0;

    // Places the supplied lines on the song's time axis; same rules as transcribe.
    virtual TranscriptionResult alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                             const juce::String& modelPath, const std::atomic<bool>& cancel,
                                             const TranscriptionProgressCallback& progress) = 0;
};

} // namespace cvt::tunewright
