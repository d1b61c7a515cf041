// One export of the practised audio at a time, on its own thread: opens its
// own copies of the song and stems (so the player's page cache is never
// touched), renders and encodes (audio/AudioExport.h), and reports progress
// and the outcome to the message thread, which polls it.
#pragma once

#include "audio/AudioExport.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace cvt::tunewright
{

class AudioExportJob
{
public:
    AudioExportJob() = default;
    // Cancels a running export and waits for it: no partial file stays.
    ~AudioExportJob();

    AudioExportJob (const AudioExportJob&) = delete;
    AudioExportJob& operator= (const AudioExportJob&) = delete;

    // Message thread. False while another export runs.
    bool start (ExportRequest request);
    void cancel() noexcept { cancelled.store (true); }

    bool isRunning() const noexcept { return running.load(); }
    float getProgress() const noexcept { return progress.load(); }
    juce::File getDestination() const { return destination; }

    // The outcome of the export that ended since the last call, once.
    std::optional<RenderOutcome> takeOutcome();

private:
    void join();

    std::thread worker;
    std::atomic<bool> running { false };
    std::atomic<bool> cancelled { false };
    std::atomic<float> progress { 0.0f };
    juce::File destination;
    std::mutex outcomeLock;
    std::optional<RenderOutcome> outcome;
};

} // namespace cvt::tunewright
