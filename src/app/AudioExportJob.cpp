#include "app/AudioExportJob.h"

namespace cvt::tunewright
{

AudioExportJob::~AudioExportJob()
{
    cancel();
    join();
}

void AudioExportJob::join()
{
    if (worker.joinable())
        worker.join();
}

bool AudioExportJob::start (ExportRequest request)
{
    if (running.load())
        return false;
    join();
    cancelled.store (false);
    progress.store (0.0f);
    destination = request.destination;
    running.store (true);
    worker = std::thread ([this, request = std::move (request)]() mutable {
        juce::Thread::setCurrentThreadName ("TunewrightExport");
        RenderOutcome result;
        if (useOwnStreams (request.settings, result.error))
            result = exportAudio (request, &cancelled, &progress);
        {
            const std::lock_guard lock (outcomeLock);
            outcome = result;
        }
        running.store (false);
    });
    return true;
}

std::optional<RenderOutcome> AudioExportJob::takeOutcome()
{
    const std::lock_guard lock (outcomeLock);
    auto taken = outcome;
    outcome.reset();
    return taken;
}

} // namespace cvt::tunewright
