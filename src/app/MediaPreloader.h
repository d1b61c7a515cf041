// Reads audio files on a worker thread ahead of the processor's loads, so that
// header checks, hashing and the first pages never hold up the message thread.
// The editor asks for the files a load is about to use, shows the progress
// with Cancel, and once they are read calls the processor's usual load, which
// takes each result from here instead of reading the file again. Without a
// read ahead (the command-line tool, tests) a load reads on the calling thread.
#pragma once

#include "audio/AudioFileLoader.h"

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace cvt::tunewright
{

class MediaPreloader
{
public:
    using Loader = std::function<AudioLoadResult (const juce::File&, AudioLoadControl*)>;

    MediaPreloader();
    ~MediaPreloader();

    // Message thread. Replaces any read in progress (its onRead never runs) and
    // reads these files in order; onRead (true) follows on the message thread
    // once all are read, whatever each result, onRead (false) after cancel().
    void readAhead (const juce::Array<juce::File>& files, std::function<void (bool completed)> onRead);
    void cancel();

    bool isReading() const;
    float getProgress() const;  // 0..1 over all the files
    juce::String getCurrentFileName() const;

    // Message thread. The result read ahead for this file (each is taken once),
    // or else a read on the calling thread.
    AudioLoadResult takeOrLoad (const juce::File& file);
    // Results nobody took: their streams stop and their memory goes.
    void forgetUnused();

    void setLoader (Loader newLoader);
    // Reads on the calling thread and answers at once: for tests of what
    // follows a read, which need no worker.
    void setReadsInline (bool shouldReadInline) noexcept { readsInline = shouldReadInline; }

private:
    struct Job;
    void finished (const std::shared_ptr<Job>& done);
    void stop (bool tell);
    void joinFinishedThreads();

    std::shared_ptr<Job> current;
    std::vector<std::pair<std::shared_ptr<Job>, std::thread>> threads;
    std::map<juce::String, AudioLoadResult> ready;
    Loader loader;
    bool readsInline = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace cvt::tunewright
