#include "app/MediaPreloader.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace cvt::tunewright
{

struct MediaPreloader::Job
{
    juce::Array<juce::File> files;
    std::function<void (bool)> onRead;
    AudioLoadControl control;
    std::atomic<int> index { 0 };
    std::atomic<bool> done { false };
    std::vector<AudioLoadResult> results;  // written by the worker before done
};

MediaPreloader::MediaPreloader()
    : loader ([] (const juce::File& file, AudioLoadControl* control) { return AudioFileLoader::loadFromFile (file, control); })
{
}

MediaPreloader::~MediaPreloader()
{
    *alive = false;
    stop (false);
    for (auto& [job, thread] : threads)
        if (thread.joinable())
            thread.join();
}

void MediaPreloader::setLoader (Loader newLoader)
{
    loader = std::move (newLoader);
}

void MediaPreloader::readAhead (const juce::Array<juce::File>& files, std::function<void (bool completed)> onRead)
{
    // A new request replaces the one in progress without a word: the user
    // chose another file, they did not cancel.
    stop (false);
    forgetUnused();
    joinFinishedThreads();

    if (readsInline)
    {
        for (const auto& file : files)
            ready[file.getFullPathName()] = loader (file, nullptr);
        if (onRead)
            onRead (true);
        return;
    }

    auto job = std::make_shared<Job>();
    job->files = files;
    job->onRead = std::move (onRead);
    job->results.resize ((size_t) files.size());
    current = job;

    std::weak_ptr<bool> owner = alive;
    threads.emplace_back (job, std::thread ([this, job, owner, read = loader]
    {
        for (int i = 0; i < job->files.size() && ! job->control.cancelled.load(); ++i)
        {
            job->index = i;
            job->control.progress = 0.0f;
            job->results[(size_t) i] = read (job->files[i], &job->control);
        }
        job->done = true;
        juce::MessageManager::callAsync ([this, job, owner]
        {
            if (owner.lock() != nullptr)
                finished (job);
        });
    }));
}

void MediaPreloader::finished (const std::shared_ptr<Job>& done)
{
    joinFinishedThreads();
    if (done != current)
        return;  // replaced or cancelled: its onRead already ran or never will
    current.reset();
    if (done->control.cancelled.load())
        return;
    for (int i = 0; i < done->files.size(); ++i)
        ready[done->files[i].getFullPathName()] = std::move (done->results[(size_t) i]);
    if (done->onRead)
        done->onRead (true);
}

void MediaPreloader::cancel()
{
    stop (true);
}

void MediaPreloader::stop (bool tell)
{
    if (current == nullptr)
        return;
    auto stopped = std::exchange (current, nullptr);
    stopped->control.cancelled = true;
    if (tell && stopped->onRead && *alive)
        stopped->onRead (false);
}

void MediaPreloader::joinFinishedThreads()
{
    for (auto it = threads.begin(); it != threads.end();)
    {
        if (it->first->done.load())
        {
            it->second.join();
            it = threads.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

bool MediaPreloader::isReading() const
{
    return current != nullptr;
}

float MediaPreloader::getProgress() const
{
    if (current == nullptr || current->files.isEmpty())
        return 0.0f;
    const auto count = (float) current->files.size();
    return juce::jlimit (0.0f, 1.0f, ((float) current->index.load() + current->control.progress.load()) / count);
}

juce::String MediaPreloader::getCurrentFileName() const
{
    if (current == nullptr || current->files.isEmpty())
        return {};
    return current->files[juce::jlimit (0, current->files.size() - 1, current->index.load())].getFileName();
}

AudioLoadResult MediaPreloader::takeOrLoad (const juce::File& file)
{
    if (auto found = ready.find (file.getFullPathName()); found != ready.end())
    {
        auto result = std::move (found->second);
        ready.erase (found);
        return result;
    }
    return loader (file, nullptr);
}

void MediaPreloader::forgetUnused()
{
    ready.clear();
}

} // namespace cvt::tunewright
