// Runs the application's long analysis jobs away from the message thread and
// hands their results back to it: one lyric job at a time (transcription,
// alignment or speech-model download) on the "TunewrightAnalysis" worker, and
// chord recognition on the "TunewrightChordAnalysis" worker beside it. Owned
// by the processor, which starts and cancels jobs and applies the results;
// the editor polls the progress of both workers on its timer.
//
// What the manager decides is the life of a job:
// - A start cancels the worker's running job, waits for it (up to
//   jobChangeWaitMs) and then runs the new one. A job that ignores its cancel
//   flag past that wait is left to finish; the new job is shown as queued
//   and runs right after it, so jobs never overlap and none is lost.
// - Results reach the message thread by asynchronous calls, and only while
//   the job is current: every cancel and every start of that worker
//   invalidates whatever an older job produced, even if it is already queued
//   on the message thread. Callbacks get the caller's tokens back (the song
//   generation, the lyrics revision) for its own checks.
// - Only the newest job of a worker changes that worker's published progress.
// - Destruction cancels both workers and waits for the lyric job up to
//   lyricWorkerStopMs and for the chord job up to chordWorkerStopMs (both
//   counted from the start of the destructor). A job still running then is
//   abandoned, never killed: it holds shared ownership of the transcriber or
//   recogniser and its audio, runs to its end on its own thread, and nothing
//   it produces is delivered.
#pragma once

#include "document/AnalysisState.h"
#include "analysis/ChromaChordRecogniser.h"
#include "analysis/ILyricTranscriber.h"
#include "analysis/WhisperModelSpec.h"
#include "audio/AudioFileData.h"
#include "document/ChordSegment.h"
#include "document/LyricLine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cvt::tunewright
{

class AnalysisJobWorker;

class AnalysisManager
{
public:
    static constexpr const char* lyricThreadName = "TunewrightAnalysis";
    static constexpr const char* chordThreadName = "TunewrightChordAnalysis";
    static constexpr int jobChangeWaitMs = 3000;    // a start or cancel waits this long for the old job
    static constexpr int lyricWorkerStopMs = 4000;  // destruction: limit for the lyric worker
    static constexpr int chordWorkerStopMs = 3000;  // destruction: limit for the chord worker

    enum class CancelScope : int32_t { AnyJob = 0, LyricsOnly = 1 };
    enum class TranscriptionDelivery : int32_t { Partial = 0, Final = 1 };
    enum class JobKind : int32_t { None = 0, Transcription = 1, Alignment = 2, ModelDownload = 3 };

    // All callbacks run on the message thread, only for the current job; they
    // are released on whichever thread lets go of them last, so what they
    // capture must be safe to destroy on a worker thread.
    // The chord job also finds the song's tempo: tempoBpm is 0 when the song has no steady beat.
    using ChordCallback = std::function<void (uint64_t token, std::vector<ChordSegment> segments, double tempoBpm)>;
    using TranscriptionCallback = std::function<void (uint64_t token, TranscriptionDelivery delivery,
                                                      std::vector<LyricLine> lines)>;
    using AlignmentCallback = std::function<void (uint64_t token, uint64_t secondaryToken,
                                                  std::vector<LyricLine> lines)>;
    using DownloadCallback = std::function<void (bool ok, const juce::String& error)>;

    // The owner chooses the transcriber (the processor's is the forced
    // aligner); without one, lyric jobs fail with a sentence saying so. An
    // empty recogniser means a ChromaChordRecogniser.
    explicit AnalysisManager (std::unique_ptr<ILyricTranscriber> transcriber,
                              std::unique_ptr<ChromaChordRecogniser> chordRecogniser = {});
    ~AnalysisManager();

    AnalysisManager (const AnalysisManager&) = delete;
    AnalysisManager& operator= (const AnalysisManager&) = delete;

    //==========================================================================
    // Jobs. Every operation here is called on the message thread. A start or
    // cancel may block it for up to jobChangeWaitMs while the old job stops.

    // Chord recognition and the song's tempo on the chord worker. Ready:
    // onChords (token, segments, tempoBpm).
    void startChordAnalysis (AudioFileDataPtr audio, uint64_t token, ChordCallback onChords);

    // Lyric transcription. Each batch of lines the transcriber reports while
    // it runs: onLines (token, Partial, all lines so far); at the end, once:
    // onLines (token, Final, lines). Partial deliveries come before the final one.
    void startTranscription (AudioFileDataPtr audio, uint64_t token, const juce::String& modelPath,
                             TranscriptionCallback onLines);

    // Places `lines` on the song's time axis (at low thread priority).
    // Ready: onAligned (token, secondaryToken, lines).
    void startAlignment (AudioFileDataPtr audio, uint64_t token, uint64_t secondaryToken,
                         std::vector<LyricLine> lines, const juce::String& modelPath, AlignmentCallback onAligned);

    // Downloads and verifies a speech model. onDone (true, "") when it is
    // installed, onDone (false, sentence) when it failed; not called when the
    // download was cancelled or replaced.
    void startModelDownload (const WhisperModelSpec& spec, DownloadCallback onDone);

    // Cancels both workers' jobs and waits up to jobChangeWaitMs for them.
    void cancelAll();

    // Cancels the lyric worker's job and waits up to jobChangeWaitMs. With
    // LyricsOnly it has no effect unless the last started job is a
    // transcription or an alignment, so a model download survives a change of song.
    void cancelWorkerJob (CancelScope scope);
    void cancelLyricsJob() { cancelWorkerJob (CancelScope::LyricsOnly); }

    //==========================================================================
    // Any thread.

    AnalysisProgress getProgress() const;       // the lyric worker's
    AnalysisProgress getChordProgress() const;  // the chord worker's
    JobKind getJobKind() const;                 // the kind of the last started lyric job

    bool hasTranscriber() const noexcept { return transcriber != nullptr; }
    // The transcriber's model files, or File() when there is no transcriber.
    juce::File findInstalledModel() const;
    juce::File findAlignmentModel() const;

private:
    class ChordWorker;

    // Shared with running jobs, which may outlive the manager (see above).
    std::shared_ptr<ILyricTranscriber> transcriber;
    std::unique_ptr<AnalysisJobWorker> lyricWorker;
    std::unique_ptr<ChordWorker> chordWorker;
};

} // namespace cvt::tunewright
