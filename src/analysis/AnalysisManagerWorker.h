// One background job at a time on a named thread of its own, with the rules
// that keep late work harmless: every job has its own cancel flag, results
// reach the message thread only while the job is still the current one, and
// only the newest accepted job may change the published progress. The
// analysis manager runs its lyric worker and its chord worker on this; nothing
// else uses it.
//
// A job runs on a thread started for it by juce::Thread::launch, which frees
// itself at the end, and holds shared ownership of everything it touches. So
// an owner that gives up waiting for a job that does not react to its cancel
// flag can go away: the job runs to its end on its own, its results are
// dropped and the resources it holds are released by its thread. A job that
// is started while the previous one is still running waits as the pending job
// and runs after it; two jobs of one worker never overlap.
#pragma once

#include "document/AnalysisState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace cvt::tunewright
{

class AnalysisJobWorker
{
public:
    struct Shared;
    struct JobState;

    // What a running job sees. Copies may be kept by callbacks that the job
    // hands to the code it calls: they stay safe, and stay inert, after the
    // job has ended.
    class JobContext
    {
    public:
        std::atomic<bool>& cancelFlag() const noexcept;
        bool isCancelled() const noexcept;

        // Shown while this job is the newest accepted one and has not finished.
        void publish (const AnalysisProgress& record) const;

        // Queues `delivery` for the message thread, where it runs only if no
        // cancel or newer start has happened since this job was accepted.
        // Ignored once the job has finished, so nothing arrives after its final delivery.
        void post (std::function<void()> delivery) const;

        // The job's last record, and its final delivery (may be empty). Later
        // publishes and posts of this job are ignored.
        void finish (const AnalysisProgress& record, std::function<void()> finalDelivery = {}) const;

        // Made by the worker only (its state types are private to it).
        JobContext (std::shared_ptr<Shared>, std::shared_ptr<JobState>, uint64_t generation);

    private:
        void postUnlocked (std::function<void()> delivery) const;

        std::shared_ptr<Shared> shared;
        std::shared_ptr<JobState> state;
        uint64_t generation = 0;
    };

    struct Job
    {
        int kind = 0;                    // the owner's job kind, kept as the last accepted kind
        AnalysisProgress acceptedRecord; // published when the job is accepted; its tokens mark the job's records
        juce::Thread::Priority priority = juce::Thread::Priority::normal;
        juce::String failedMessage = "Failed";  // message of the Failed record after an exception
        juce::String failurePrefix;             // "The ... stopped unexpectedly", completed with the exception's text
        std::function<void (const JobContext&)> body;  // must end with JobContext::finish
    };

    explicit AnalysisJobWorker (const juce::String& threadName);
    ~AnalysisJobWorker();  // never waits; see shutdown

    AnalysisJobWorker (const AnalysisJobWorker&) = delete;
    AnalysisJobWorker& operator= (const AnalysisJobWorker&) = delete;

    // All operations below are called on one thread (the message thread).

    // Cancels the running and the pending job, waits up to `waitMs` for the
    // running one to end, then accepts `job`: publishes its accepted record and
    // starts it, or keeps it pending while the old job still runs.
    void start (Job job, int waitMs);

    // Invalidates everything posted so far, sets the running job's cancel flag
    // and drops the pending job (published as Cancelled). Does not wait.
    void cancel();

    // Like cancel, and no delivery of any job can match any more.
    void shutdown();

    // True when no job runs (any more) by `deadline`.
    bool waitUntilIdle (std::chrono::steady_clock::time_point deadline);

    int getLastKind() const;  // 0 before the first start
    AnalysisProgress getProgress() const;

private:
    std::shared_ptr<Shared> shared;
};

} // namespace cvt::tunewright
