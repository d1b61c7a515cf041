// Helpers of the analysis manager tests: a message loop the test thread can
// pump (the test main made it the message thread), waits on conditions,
// small in-memory songs, and stand-in transcribers and chord recognisers whose
// behaviour each test scripts (block, report progress, honour or ignore the
// cancel flag, throw, return results) and whose calls a probe records.
#pragma once

#include "analysis/AnalysisManager.h"
#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// JUCE runs its Linux message queue through this; its modal loops, which would
// give the same through runDispatchLoopUntil, are switched off in this build.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace cvt::tunewright::test
{

using Clock = std::chrono::steady_clock;

inline double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Generous: the machine may be busy with other builds.
constexpr int patienceMs = 30000;

// Runs the message loop until `done` holds; false when it did not within the time.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = patienceMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (Clock::now() > deadline)
            return false;
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Runs every message queued so far (the queue is first in, first out).
inline void drainMessages()
{
    auto seen = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([seen] { *seen = true; });
    EXPECT_TRUE (pumpMessagesUntil ([seen] { return *seen; }));
}

// Waits without running messages.
inline bool waitFor (const std::function<bool()>& done, int timeoutMs = patienceMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// A job holds its song until it has finished, and its final result is posted
// before it lets go; so once the test holds the only reference again, the
// job's result (if any) is on its way to the message thread.
inline bool waitUntilJobsLetGo (const AudioFileDataPtr& song)
{
    return waitFor ([&song] { return song.use_count() == 1; });
}

inline AudioFileDataPtr makeSong (double seconds = 1.0, double sampleRate = 16000.0)
{
    std::vector<float> samples ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) i / sampleRate);
    return AudioFileLoader::createFromMemory (samples.data(), nullptr, (int64_t) samples.size(), sampleRate, "test song");
}

inline std::vector<LyricLine> linesOf (std::initializer_list<const char*> texts)
{
    std::vector<LyricLine> lines;
    for (const auto* text : texts)
    {
        LyricLine line;
        line.id = "line_" + juce::String ((int) lines.size() + 1);
        line.text = text;
        lines.push_back (line);
    }
    return lines;
}

inline std::vector<juce::String> textsOf (const std::vector<LyricLine>& lines)
{
    std::vector<juce::String> texts;
    for (const auto& line : lines)
        texts.push_back (line.text);
    return texts;
}

// The name the system gives the calling thread (at most 15 characters on Linux).
inline juce::String osThreadName()
{
    char name[64] = {};
    pthread_getname_np (pthread_self(), name, sizeof (name));
    return juce::String::fromUTF8 (name);
}

inline juce::String osThreadNameOf (const char* fullName)
{
    return juce::String (fullName).substring (0, 15);
}

// A door that stays open once opened.
class Gate
{
public:
    void open() { event.signal(); }
    bool isOpen() const { return event.wait (0); }

private:
    juce::WaitableEvent event { true };
};

// What a stand-in saw of its calls; shared with the test, which keeps it after
// the manager has let the stand-in go.
struct Probe
{
    std::atomic<int> calls { 0 };
    std::atomic<int> inCall { 0 };
    std::atomic<int> mostAtOnce { 0 };
    std::atomic<int> returned { 0 };
    std::atomic<bool> destroyed { false };
    std::atomic<bool> ranOnMessageThread { false };

    std::mutex lock;
    std::vector<juce::String> threadNames;
    std::vector<juce::String> modelPaths;
    std::vector<std::vector<LyricLine>> suppliedLines;
    std::vector<uint64_t> audioLengths;

    void enter (const AudioFileData& audio, const juce::String& modelPath, const std::vector<LyricLine>* lines)
    {
        ++calls;
        const int now = ++inCall;
        for (int most = mostAtOnce.load(); now > most && ! mostAtOnce.compare_exchange_weak (most, now);)
        {
        }
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ranOnMessageThread = true;
        const std::lock_guard guard (lock);
        threadNames.push_back (osThreadName());
        modelPaths.push_back (modelPath);
        audioLengths.push_back ((uint64_t) audio.numSamples);
        if (lines != nullptr)
            suppliedLines.push_back (*lines);
    }

    void leave()
    {
        --inCall;
        ++returned;
    }

    juce::String threadName (size_t call)
    {
        const std::lock_guard guard (lock);
        return call < threadNames.size() ? threadNames[call] : juce::String();
    }
};

// Leaves when the script returns or throws.
struct LeaveOnExit
{
    Probe& probe;
    ~LeaveOnExit() { probe.leave(); }
};

//==============================================================================
struct TranscriberCall
{
    bool alignment = false;
    const std::atomic<bool>& cancel;
    const TranscriptionProgressCallback& progress;
    const PartialLinesCallback& partialLines;  // empty for alignment
};

using TranscriberScript = std::function<TranscriptionResult (const TranscriberCall&)>;

class FakeTranscriber final : public ILyricTranscriber
{
public:
    FakeTranscriber (std::shared_ptr<Probe> p, TranscriberScript s) : probe (std::move (p)), script (std::move (s)) {}
    ~FakeTranscriber() override { probe->destroyed = true; }

    juce::File findInstalledModel() const override { return juce::File ("/models/ggml-test.bin"); }

    TranscriptionResult transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                    const std::atomic<bool>& cancel, const TranscriptionProgressCallback& progress,
                                    const PartialLinesCallback& partialLines) override
    {
        probe->enter (audio, modelPath, nullptr);
        LeaveOnExit leave { *probe };
        return script ({ false, cancel, progress, partialLines });
    }

    TranscriptionResult alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                     const juce::String& modelPath, const std::atomic<bool>& cancel,
                                     const TranscriptionProgressCallback& progress) override
    {
        probe->enter (audio, modelPath, &lines);
        LeaveOnExit leave { *probe };
        static const PartialLinesCallback none;
        return script ({ true, cancel, progress, none });
    }

private:
    std::shared_ptr<Probe> probe;
    TranscriberScript script;
};

inline TranscriptionResult succeeded (std::vector<LyricLine> lines)
{
    TranscriptionResult result;
    result.success = true;
    result.lines = std::move (lines);
    result.modelId = "fake";
    return result;
}

inline TranscriptionResult cancelledResult()
{
    TranscriptionResult result;
    result.cancelled = true;
    return result;
}

// Returns `lines` at once.
inline TranscriberScript returnsAtOnce (std::vector<LyricLine> lines)
{
    return [lines] (const TranscriberCall&) { return succeeded (lines); };
}

// Runs until cancelled (then says so) or until the gate opens (then returns `lines`).
inline TranscriberScript runsUntilCancelled (std::shared_ptr<Gate> gate, std::vector<LyricLine> lines = {})
{
    return [gate, lines] (const TranscriberCall& call)
    {
        while (! gate->isOpen())
        {
            if (call.cancel.load())
                return cancelledResult();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return succeeded (lines);
    };
}

// Pays no attention to the cancel flag: returns `lines` once the gate opens.
inline TranscriberScript ignoresCancelUntil (std::shared_ptr<Gate> gate, std::vector<LyricLine> lines = {},
                                             std::shared_ptr<std::atomic<bool>> sawCancel = {})
{
    return [gate, lines, sawCancel] (const TranscriberCall& call)
    {
        while (! gate->isOpen())
        {
            if (sawCancel != nullptr && call.cancel.load())
                *sawCancel = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return succeeded (lines);
    };
}

inline std::unique_ptr<ILyricTranscriber> fakeTranscriber (const std::shared_ptr<Probe>& probe, TranscriberScript script)
{
    return std::make_unique<FakeTranscriber> (probe, std::move (script));
}

//==============================================================================
using ChordScript = std::function<ChordAnalysisResult (const std::atomic<bool>& cancel, const ChordProgressCallback&)>;

class FakeChordRecogniser final : public ChromaChordRecogniser
{
public:
    FakeChordRecogniser (std::shared_ptr<Probe> p, ChordScript s) : probe (std::move (p)), script (std::move (s)) {}
    ~FakeChordRecogniser() override { probe->destroyed = true; }

    ChordAnalysisResult analyse (const AudioFileData& audio, const std::atomic<bool>& cancel,
                                 const ChordProgressCallback& progress) override
    {
        probe->enter (audio, {}, nullptr);
        LeaveOnExit leave { *probe };
        return script (cancel, progress);
    }

private:
    std::shared_ptr<Probe> probe;
    ChordScript script;
};

inline ChordAnalysisResult chordsOf (std::vector<juce::String> labels)
{
    ChordAnalysisResult result;
    result.success = true;
    int64_t start = 0;
    for (const auto& label : labels)
    {
        ChordSegment segment;
        segment.label = label;
        segment.startSample = start;
        segment.endSample = (start += 1000);
        result.segments.push_back (segment);
    }
    return result;
}

inline ChordScript chordsUntilCancelled (std::shared_ptr<Gate> gate, std::vector<juce::String> labels = { "C" })
{
    return [gate, labels] (const std::atomic<bool>& cancel, const ChordProgressCallback&)
    {
        while (! gate->isOpen())
        {
            if (cancel.load())
            {
                ChordAnalysisResult result;
                result.cancelled = true;
                return result;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return chordsOf (labels);
    };
}

inline ChordScript chordsIgnoringCancelUntil (std::shared_ptr<Gate> gate, std::vector<juce::String> labels = { "C" })
{
    return [gate, labels] (const std::atomic<bool>&, const ChordProgressCallback&)
    {
        while (! gate->isOpen())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return chordsOf (labels);
    };
}

inline std::unique_ptr<ChromaChordRecogniser> fakeRecogniser (const std::shared_ptr<Probe>& probe, ChordScript script)
{
    return std::make_unique<FakeChordRecogniser> (probe, std::move (script));
}

//==============================================================================
// What the callbacks of a test received, in order, and where.
struct Deliveries
{
    struct Lines
    {
        uint64_t token = 0;
        uint64_t secondaryToken = 0;
        int delivery = -1;  // TranscriptionDelivery, or -1 for alignment
        std::vector<juce::String> texts;
    };

    std::vector<Lines> lines;
    std::vector<std::pair<uint64_t, std::vector<juce::String>>> chords;
    std::vector<std::pair<bool, juce::String>> downloads;
    bool allOnMessageThread = true;

    void noteThread()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            allOnMessageThread = false;
    }

    AnalysisManager::TranscriptionCallback transcription()
    {
        return [this] (uint64_t token, AnalysisManager::TranscriptionDelivery delivery, std::vector<LyricLine> l)
        {
            noteThread();
            lines.push_back ({ token, 0, (int) delivery, textsOf (l) });
        };
    }

    AnalysisManager::AlignmentCallback alignment()
    {
        return [this] (uint64_t token, uint64_t secondaryToken, std::vector<LyricLine> l)
        {
            noteThread();
            lines.push_back ({ token, secondaryToken, -1, textsOf (l) });
        };
    }

    AnalysisManager::ChordCallback chord()
    {
        return [this] (uint64_t token, std::vector<ChordSegment> segments, double) {
            noteThread();
            std::vector<juce::String> labels;
            for (const auto& segment : segments)
                labels.push_back (segment.label);
            chords.emplace_back (token, labels);
        };
    }

    AnalysisManager::DownloadCallback download()
    {
        return [this] (bool ok, const juce::String& error)
        {
            noteThread();
            downloads.emplace_back (ok, error);
        };
    }

    size_t count() const { return lines.size() + chords.size() + downloads.size(); }
};

inline AnalysisProgress progressOf (AnalysisState state, float fraction, const char* message, const char* error,
                                    uint64_t token, uint64_t secondaryToken = 0)
{
    return { state, fraction, message, error, token, secondaryToken };
}

} // namespace cvt::tunewright::test

namespace cvt::tunewright
{
inline void PrintTo (const AnalysisProgress& p, std::ostream* os)
{
    *os << "{ " << analysisStateLabel (p.state) << ", " << p.fraction << ", \"" << p.message << "\", \""
        << p.error << "\", " << p.token << ", " << p.secondaryToken << " }";
}
} // namespace cvt::tunewright

namespace cvt::tunewright::test
{
// The n-th call runs the n-th script; calls beyond the list run the last one.
inline TranscriberScript inSequence (std::vector<TranscriberScript> scripts)
{
    auto next = std::make_shared<std::atomic<size_t>> (0);
    return [scripts, next] (const TranscriberCall& call)
    {
        const auto index = std::min (next->fetch_add (1), scripts.size() - 1);
        return scripts[index] (call);
    };
}

inline ChordScript chordsInSequence (std::vector<ChordScript> scripts)
{
    auto next = std::make_shared<std::atomic<size_t>> (0);
    return [scripts, next] (const std::atomic<bool>& cancel, const ChordProgressCallback& progress)
    {
        const auto index = std::min (next->fetch_add (1), scripts.size() - 1);
        return scripts[index] (cancel, progress);
    };
}
} // namespace cvt::tunewright::test
