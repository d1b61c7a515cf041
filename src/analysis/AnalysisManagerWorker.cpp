// The job life of one analysis worker; see AnalysisManagerWorker.h.
#include "analysis/AnalysisManagerWorker.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace cvt::tunewright
{

struct AnalysisJobWorker::JobState
{
    std::atomic<bool> cancel { false };

    // Serialises the posts of one job with its end, so that a partial result
    // reported from another thread cannot overtake the final one.
    std::mutex postLock;
    bool ended = false;
};

namespace
{
struct AcceptedJob
{
    AnalysisJobWorker::Job job;
    uint64_t generation = 0;
    std::shared_ptr<AnalysisJobWorker::JobState> state = std::make_shared<AnalysisJobWorker::JobState>();
};
} // namespace

struct AnalysisJobWorker::Shared
{
    explicit Shared (const juce::String& name) : threadName (name) {}

    const juce::String threadName;

    // Advanced by every cancel and start; a delivery runs only while it still
    // equals the generation of the job that posted it. Shared with deliveries
    // in flight, which may outlive the worker; 0 after shutdown.
    const std::shared_ptr<std::atomic<uint64_t>> epoch = std::make_shared<std::atomic<uint64_t>> (1);

    std::mutex mutex;  // guards the members up to `pending`; never held while a job runs
    std::condition_variable jobEnded;
    int lastKind = 0;
    std::shared_ptr<AcceptedJob> running;  // launched and not yet ended
    std::shared_ptr<AcceptedJob> pending;  // waits for `running` to end

    // The published record belongs to the newest accepted job (`progressOwner`);
    // an older job that is still running cannot overwrite it.
    mutable juce::SpinLock progressLock;
    AnalysisProgress progress;
    uint64_t progressOwner = 0;
    bool progressFinished = false;

    void publish (uint64_t generation, const AnalysisProgress& record, bool isFinal)
    {
        const juce::SpinLock::ScopedLockType lock (progressLock);
        if (generation != progressOwner || progressFinished)
            return;
        progress = record;
        progressFinished = isFinal;
    }

    void accept (uint64_t generation, const AnalysisProgress& record)
    {
        const juce::SpinLock::ScopedLockType lock (progressLock);
        progressOwner = generation;
        progress = record;
        progressFinished = false;
    }
};

namespace
{
using SharedPtr = std::shared_ptr<AnalysisJobWorker::Shared>;

AnalysisProgress endRecord (const AnalysisJobWorker::Job& job, AnalysisState state, const juce::String& message,
                            const juce::String& error)
{
    return { state, -1.0f, message, error, job.acceptedRecord.token, job.acceptedRecord.secondaryToken };
}

juce::String asSentence (juce::String text)
{
    text = text.trim();
    if (! text.endsWithChar ('.') && ! text.endsWithChar ('!') && ! text.endsWithChar ('?'))
        text << ".";
    return text;
}

// The record of a job whose body threw or returned without its last record.
AnalysisProgress abnormalEndRecord (const AcceptedJob& accepted, const juce::String& detail)
{
    const auto& job = accepted.job;
    if (accepted.state->cancel.load())
        return endRecord (job, AnalysisState::Cancelled, "Cancelled", {});
    const auto text = detail.isEmpty() ? job.failurePrefix : job.failurePrefix + ": " + detail;
    return endRecord (job, AnalysisState::Failed, job.failedMessage, asSentence (text));
}

void runJob (const AcceptedJob& accepted, const AnalysisJobWorker::JobContext& context)
{
    // Whatever escapes the code a job calls ends that job, never the thread.
    try
    {
        accepted.job.body (context);
    }
    catch (const std::exception& e)
    {
        context.finish (abnormalEndRecord (accepted, juce::String::fromUTF8 (e.what())));
    }
    catch (...)
    {
        context.finish (abnormalEndRecord (accepted, {}));
    }
    // Ignored when the body finished, as it should.
    context.finish (abnormalEndRecord (accepted, {}));
}

void launchUnlocked (const SharedPtr& shared, std::shared_ptr<AcceptedJob> accepted);

void nameThisThread (const juce::String& name)
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_ANDROID
    // These systems keep 15 characters of a thread's name and refuse a longer one outright.
    juce::Thread::setCurrentThreadName (name.substring (0, 15));
   #else
    juce::Thread::setCurrentThreadName (name);
   #endif
}

void runOnThread (const SharedPtr& shared, const std::shared_ptr<AcceptedJob>& accepted)
{
    nameThisThread (shared->threadName);
    runJob (*accepted, AnalysisJobWorker::JobContext (shared, accepted->state, accepted->generation));

    // The job's inputs, callbacks and shared services are released here, on
    // this thread, before the owner hears that the job has ended.
    accepted->job.body = nullptr;

    {
        const std::lock_guard lock (shared->mutex);
        if (shared->running == accepted)
            shared->running = nullptr;
        if (auto next = std::exchange (shared->pending, nullptr))
            launchUnlocked (shared, std::move (next));
    }
    shared->jobEnded.notify_all();
}

void launchUnlocked (const SharedPtr& shared, std::shared_ptr<AcceptedJob> accepted)
{
    shared->running = accepted;
    const auto priority = accepted->job.priority;
    if (juce::Thread::launch (priority, [shared, accepted] { runOnThread (shared, accepted); }))
        return;

    shared->running = nullptr;
    const AnalysisJobWorker::JobContext context (shared, accepted->state, accepted->generation);
    context.finish (endRecord (accepted->job, AnalysisState::Failed, accepted->job.failedMessage,
                               "The analysis could not start its background thread."));
}
} // namespace

//==============================================================================
AnalysisJobWorker::JobContext::JobContext (std::shared_ptr<Shared> s, std::shared_ptr<JobState> js, uint64_t g)
    : shared (std::move (s)), state (std::move (js)), generation (g)
{
}

std::atomic<bool>& AnalysisJobWorker::JobContext::cancelFlag() const noexcept { return state->cancel; }

bool AnalysisJobWorker::JobContext::isCancelled() const noexcept { return state->cancel.load(); }

void AnalysisJobWorker::JobContext::publish (const AnalysisProgress& record) const
{
    shared->publish (generation, record, false);
}

void AnalysisJobWorker::JobContext::post (std::function<void()> delivery) const
{
    const std::lock_guard lock (state->postLock);
    if (! state->ended)
        postUnlocked (std::move (delivery));
}

void AnalysisJobWorker::JobContext::finish (const AnalysisProgress& record, std::function<void()> finalDelivery) const
{
    const std::lock_guard lock (state->postLock);
    if (state->ended)
        return;
    state->ended = true;
    // The record goes first, so that a caller that receives the delivery already reads the final state.
    shared->publish (generation, record, true);
    postUnlocked (std::move (finalDelivery));
}

void AnalysisJobWorker::JobContext::postUnlocked (std::function<void()> delivery) const
{
    // Skipping what can no longer match saves the message thread a call.
    if (delivery == nullptr || shared->epoch->load() != generation)
        return;

    juce::MessageManager::callAsync ([epoch = shared->epoch, g = generation, d = std::move (delivery)]
    {
        if (g != 0 && epoch->load (std::memory_order_acquire) == g)
            d();
    });
}

//==============================================================================
AnalysisJobWorker::AnalysisJobWorker (const juce::String& threadName)
    : shared (std::make_shared<Shared> (threadName))
{
}

AnalysisJobWorker::~AnalysisJobWorker()
{
    shutdown();
}

void AnalysisJobWorker::start (Job job, int waitMs)
{
    cancel();
    waitUntilIdle (std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMs));

    auto accepted = std::make_shared<AcceptedJob>();
    accepted->job = std::move (job);

    const std::lock_guard lock (shared->mutex);
    accepted->generation = shared->epoch->fetch_add (1) + 1;
    shared->lastKind = accepted->job.kind;
    shared->accept (accepted->generation, accepted->job.acceptedRecord);

    // An old job that ignored its cancel flag past the wait is left to finish;
    // the new one follows it instead of being lost or overlapping it.
    if (shared->running != nullptr)
        shared->pending = std::move (accepted);
    else
        launchUnlocked (shared, std::move (accepted));
}

void AnalysisJobWorker::cancel()
{
    std::shared_ptr<AcceptedJob> dropped;
    {
        const std::lock_guard lock (shared->mutex);
        if (shared->epoch->load() != 0)
            shared->epoch->fetch_add (1);
        if (shared->running != nullptr)
            shared->running->state->cancel = true;
        dropped = std::exchange (shared->pending, nullptr);
    }
    // A job that never ran still ends, or the views would show it queued for ever.
    if (dropped != nullptr)
        shared->publish (dropped->generation, endRecord (dropped->job, AnalysisState::Cancelled, "Cancelled", {}), true);
}

void AnalysisJobWorker::shutdown()
{
    {
        const std::lock_guard lock (shared->mutex);
        shared->epoch->store (0);
    }
    cancel();
}

bool AnalysisJobWorker::waitUntilIdle (std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock (shared->mutex);
    return shared->jobEnded.wait_until (lock, deadline, [this] { return shared->running == nullptr; });
}

int AnalysisJobWorker::getLastKind() const
{
    const std::lock_guard lock (shared->mutex);
    return shared->lastKind;
}

AnalysisProgress AnalysisJobWorker::getProgress() const
{
    const juce::SpinLock::ScopedLockType lock (shared->progressLock);
    return shared->progress;
}

} // namespace cvt::tunewright
