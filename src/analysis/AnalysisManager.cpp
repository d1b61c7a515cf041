// The analysis manager's jobs: what each kind runs, publishes and delivers;
// see AnalysisManager.h. The job life itself is AnalysisJobWorker's.
#include "analysis/AnalysisManager.h"

#include "analysis/AnalysisManagerWorker.h"
#include "analysis/ModelManager.h"
#include "analysis/TempoEstimation.h"

#include <cmath>

namespace cvt::tunewright
{

namespace
{
using Context = AnalysisJobWorker::JobContext;
using Clock = std::chrono::steady_clock;

const char* const noTranscriberText = "Automatic lyrics are not available in this build.";
const char* const noAudioText = "No audio loaded.";

// Progress from code we do not own goes to the views as a figure they can show.
float shownFraction (float fraction)
{
    return std::isfinite (fraction) ? juce::jlimit (0.0f, 1.0f, fraction) : 0.0f;
}

AnalysisProgress record (AnalysisState state, float fraction, const juce::String& message, const juce::String& error,
                         uint64_t token, uint64_t secondaryToken)
{
    return { state, fraction, message, error, token, secondaryToken };
}

juce::String orDefault (const juce::String& error, const char* fallback)
{
    return error.trim().isNotEmpty() ? error : juce::String (fallback);
}

void runTranscription (const Context& context, const std::shared_ptr<ILyricTranscriber>& transcriber,
                       const AudioFileDataPtr& audio, uint64_t token, const juce::String& modelPath,
                       const std::shared_ptr<const AnalysisManager::TranscriptionCallback>& onLines)
{
    using Delivery = AnalysisManager::TranscriptionDelivery;
    const auto end = [&] (AnalysisState state, const juce::String& message, const juce::String& error)
    {
        context.finish (record (state, -1.0f, message, error, token, 0));
    };

    if (context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});
    if (audio == nullptr)
        return end (AnalysisState::Failed, "Failed", noAudioText);
    if (transcriber == nullptr)
        return end (AnalysisState::Failed, "Failed", noTranscriberText);

    const TranscriptionProgressCallback progress = [context, token] (float fraction, const juce::String& message)
    {
        context.publish (record (AnalysisState::Processing, shownFraction (fraction), message, {}, token, 0));
    };
    PartialLinesCallback partialLines;
    if (*onLines != nullptr)
        partialLines = [context, token, onLines] (const std::vector<LyricLine>& lines)
        {
            context.post ([token, onLines, copy = lines]() mutable { (*onLines) (token, Delivery::Partial, std::move (copy)); });
        };

    auto result = transcriber->transcribe (*audio, modelPath, context.cancelFlag(), progress, partialLines);

    // A result that arrives after a cancel is not delivered, so it is not shown as ready either.
    if (result.cancelled || context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});
    if (! result.success)
        return end (AnalysisState::Failed, "Failed", orDefault (result.error, "The lyric transcription failed."));

    std::function<void()> delivery;
    if (*onLines != nullptr)
        delivery = [token, onLines, lines = std::move (result.lines)]() mutable
        {
            (*onLines) (token, Delivery::Final, std::move (lines));
        };
    context.finish (record (AnalysisState::Ready, 1.0f, "Ready", {}, token, 0), std::move (delivery));
}

void runAlignment (const Context& context, const std::shared_ptr<ILyricTranscriber>& transcriber,
                   const AudioFileDataPtr& audio, uint64_t token, uint64_t secondaryToken,
                   const std::vector<LyricLine>& lines, const juce::String& modelPath,
                   const std::shared_ptr<const AnalysisManager::AlignmentCallback>& onAligned)
{
    const auto end = [&] (AnalysisState state, const juce::String& message, const juce::String& error)
    {
        context.finish (record (state, -1.0f, message, error, token, secondaryToken));
    };

    if (context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});
    if (audio == nullptr)
        return end (AnalysisState::Failed, "Failed", noAudioText);
    if (transcriber == nullptr)
        return end (AnalysisState::Failed, "Failed", noTranscriberText);

    const TranscriptionProgressCallback progress = [context, token, secondaryToken] (float fraction,
                                                                                     const juce::String& message)
    {
        context.publish (record (AnalysisState::Processing, shownFraction (fraction), message, {}, token, secondaryToken));
    };

    auto result = transcriber->alignLyrics (*audio, lines, modelPath, context.cancelFlag(), progress);

    if (result.cancelled || context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});
    if (! result.success)
        return end (AnalysisState::Failed, "Failed", orDefault (result.error, "The lyric alignment failed."));

    std::function<void()> delivery;
    if (*onAligned != nullptr)
        delivery = [token, secondaryToken, onAligned, aligned = std::move (result.lines)]() mutable
        {
            (*onAligned) (token, secondaryToken, std::move (aligned));
        };
    context.finish (record (AnalysisState::Ready, 1.0f, "Aligned", {}, token, secondaryToken), std::move (delivery));
}

void runModelDownload (const Context& context, const WhisperModelSpec& spec,
                       const std::shared_ptr<const AnalysisManager::DownloadCallback>& onDone)
{
    const auto label = "Downloading " + spec.displayName;
    if (context.isCancelled())
        return context.finish (record (AnalysisState::Cancelled, -1.0f, "Cancelled", {}, 0, 0));

    bool ok = false;
    juce::String error;
    // The caller hears of every end but a cancel, so an exception is a failure like any other here.
    try
    {
        ok = ModelManager::downloadModelBlocking (spec, context.cancelFlag(), [context, label] (float fraction)
        {
            context.publish (record (AnalysisState::Processing, shownFraction (fraction), label, {}, 0, 0));
        }, error);
    }
    catch (const std::exception& e)
    {
        ok = false;
        error = "The model download stopped unexpectedly: " + juce::String::fromUTF8 (e.what());
    }
    catch (...)
    {
        ok = false;
        error = "The model download stopped unexpectedly.";
    }

    const auto deliver = [onDone] (bool success, const juce::String& text) -> std::function<void()>
    {
        if (*onDone == nullptr)
            return {};
        return [onDone, success, text] { (*onDone) (success, text); };
    };

    // A verified model is installed whether or not a cancel came too late to
    // stop it, so it is shown as ready; the cancel still withholds the callback.
    if (ok)
        return context.finish (record (AnalysisState::Ready, 1.0f, "Model ready", {}, 0, 0), deliver (true, {}));
    if (context.isCancelled())
        return context.finish (record (AnalysisState::Cancelled, -1.0f, "Cancelled", error, 0, 0));

    error = orDefault (error, "The model download failed.");
    context.finish (record (AnalysisState::Failed, -1.0f, "Download failed", error, 0, 0), deliver (false, error));
}

void runChordAnalysis (const Context& context, const std::shared_ptr<ChromaChordRecogniser>& recogniser,
                       const AudioFileDataPtr& audio, uint64_t token,
                       const std::shared_ptr<const AnalysisManager::ChordCallback>& onChords)
{
    const auto end = [&] (AnalysisState state, const juce::String& message, const juce::String& error)
    {
        context.finish (record (state, -1.0f, message, error, token, 0));
    };

    if (context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});
    if (audio == nullptr)
        return end (AnalysisState::Failed, "Failed", noAudioText);

    auto result = recogniser->analyse (*audio, context.cancelFlag(), [context, token] (float fraction,
                                                                                       const juce::String& message)
    {
        context.publish (record (AnalysisState::Processing, shownFraction (fraction), message, {}, token, 0));
    });

    if (result.cancelled || context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});
    if (! result.success)
        return end (AnalysisState::Failed, "Failed", orDefault (result.error, "The chord analysis failed."));

    context.publish (record (AnalysisState::Processing, shownFraction (1.0f), "Finding the tempo", {}, token, 0));
    const auto tempo = estimateTempo (*audio, context.cancelFlag());
    if (context.isCancelled())
        return end (AnalysisState::Cancelled, "Cancelled", {});

    std::function<void()> delivery;
    if (*onChords != nullptr)
        delivery = [token, onChords, segments = std::move (result.segments), bpm = tempo ? tempo->bpm : 0.0]() mutable {
            (*onChords) (token, std::move (segments), bpm);
        };
    context.finish (record (AnalysisState::Ready, 1.0f, "Ready", {}, token, 0), std::move (delivery));
}
} // namespace

//==============================================================================
class AnalysisManager::ChordWorker
{
public:
    explicit ChordWorker (std::unique_ptr<ChromaChordRecogniser> r)
        : recogniser (r != nullptr ? std::move (r) : std::make_unique<ChromaChordRecogniser>())
    {
    }

    void start (AudioFileDataPtr audio, uint64_t token, ChordCallback onChords)
    {
        AnalysisJobWorker::Job job;
        job.acceptedRecord = record (AnalysisState::Queued, 0.0f, "Queued", {}, token, 0);
        job.failurePrefix = "The chord analysis stopped unexpectedly";
        job.body = [r = recogniser, audio = std::move (audio), token,
                    callback = std::make_shared<const ChordCallback> (std::move (onChords))] (const Context& context)
        {
            runChordAnalysis (context, r, audio, token, callback);
        };
        worker.start (std::move (job), jobChangeWaitMs);
    }

    const std::shared_ptr<ChromaChordRecogniser> recogniser;
    AnalysisJobWorker worker { chordThreadName };
};

//==============================================================================
AnalysisManager::AnalysisManager (std::unique_ptr<ILyricTranscriber> t, std::unique_ptr<ChromaChordRecogniser> r)
    : transcriber (std::move (t)),
      lyricWorker (std::make_unique<AnalysisJobWorker> (lyricThreadName)),
      chordWorker (std::make_unique<ChordWorker> (std::move (r)))
{
}

AnalysisManager::~AnalysisManager()
{
    const auto start = Clock::now();
    lyricWorker->shutdown();
    chordWorker->worker.shutdown();
    // Both jobs stop side by side; each has its own limit from the same start.
    chordWorker->worker.waitUntilIdle (start + std::chrono::milliseconds (chordWorkerStopMs));
    lyricWorker->waitUntilIdle (start + std::chrono::milliseconds (lyricWorkerStopMs));
}

void AnalysisManager::startChordAnalysis (AudioFileDataPtr audio, uint64_t token, ChordCallback onChords)
{
    chordWorker->start (std::move (audio), token, std::move (onChords));
}

void AnalysisManager::startTranscription (AudioFileDataPtr audio, uint64_t token, const juce::String& modelPath,
                                          TranscriptionCallback onLines)
{
    AnalysisJobWorker::Job job;
    job.kind = (int) JobKind::Transcription;
    job.acceptedRecord = record (AnalysisState::Queued, 0.0f, "Queued", {}, token, 0);
    job.failurePrefix = "The lyric transcription stopped unexpectedly";
    job.body = [t = transcriber, audio = std::move (audio), token, modelPath,
                callback = std::make_shared<const TranscriptionCallback> (std::move (onLines))] (const Context& context)
    {
        runTranscription (context, t, audio, token, modelPath, callback);
    };
    lyricWorker->start (std::move (job), jobChangeWaitMs);
}

void AnalysisManager::startAlignment (AudioFileDataPtr audio, uint64_t token, uint64_t secondaryToken,
                                      std::vector<LyricLine> lines, const juce::String& modelPath,
                                      AlignmentCallback onAligned)
{
    AnalysisJobWorker::Job job;
    job.kind = (int) JobKind::Alignment;
    job.acceptedRecord = record (AnalysisState::Queued, 0.0f, "Queued alignment", {}, token, secondaryToken);
    // Alignment runs long beside playback and chord analysis; it gives way to them.
    job.priority = juce::Thread::Priority::low;
    job.failurePrefix = "The lyric alignment stopped unexpectedly";
    job.body = [t = transcriber, audio = std::move (audio), token, secondaryToken, lines = std::move (lines), modelPath,
                callback = std::make_shared<const AlignmentCallback> (std::move (onAligned))] (const Context& context)
    {
        runAlignment (context, t, audio, token, secondaryToken, lines, modelPath, callback);
    };
    lyricWorker->start (std::move (job), jobChangeWaitMs);
}

void AnalysisManager::startModelDownload (const WhisperModelSpec& spec, DownloadCallback onDone)
{
    AnalysisJobWorker::Job job;
    job.kind = (int) JobKind::ModelDownload;
    job.acceptedRecord = record (AnalysisState::Processing, 0.0f, "Downloading " + spec.displayName, {}, 0, 0);
    job.failedMessage = "Download failed";
    job.failurePrefix = "The model download stopped unexpectedly";
    job.body = [spec, callback = std::make_shared<const DownloadCallback> (std::move (onDone))] (const Context& context)
    {
        runModelDownload (context, spec, callback);
    };
    lyricWorker->start (std::move (job), jobChangeWaitMs);
}

void AnalysisManager::cancelAll()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (jobChangeWaitMs);
    lyricWorker->cancel();
    chordWorker->worker.cancel();
    lyricWorker->waitUntilIdle (deadline);
    chordWorker->worker.waitUntilIdle (deadline);
}

void AnalysisManager::cancelWorkerJob (CancelScope scope)
{
    if (scope == CancelScope::LyricsOnly)
    {
        const auto kind = getJobKind();
        if (kind != JobKind::Transcription && kind != JobKind::Alignment)
            return;
    }
    lyricWorker->cancel();
    lyricWorker->waitUntilIdle (Clock::now() + std::chrono::milliseconds (jobChangeWaitMs));
}

AnalysisProgress AnalysisManager::getProgress() const { return lyricWorker->getProgress(); }

AnalysisProgress AnalysisManager::getChordProgress() const { return chordWorker->worker.getProgress(); }

AnalysisManager::JobKind AnalysisManager::getJobKind() const { return (JobKind) lyricWorker->getLastKind(); }

juce::File AnalysisManager::findInstalledModel() const
{
    return transcriber != nullptr ? transcriber->findInstalledModel() : juce::File();
}

juce::File AnalysisManager::findAlignmentModel() const
{
    return transcriber != nullptr ? transcriber->findAlignmentModel() : juce::File();
}

} // namespace cvt::tunewright
