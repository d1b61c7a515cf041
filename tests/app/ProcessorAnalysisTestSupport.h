// Helpers of the processor's analysis orchestration tests: a processor given
// a scripted lyric transcriber (and, where a test needs control over chord
// jobs, a scripted chord recogniser), model files that exist in the test's
// folder, songs and stems written as real files, lyric lines, and ways to
// wait for a result without guessing at times.
#pragma once

#include "app/ProcessorSessionTestSupport.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace cvt::tunewright::test
{

// A door that stays open once opened; the worker side waits on it, and gives
// up when the job's cancel flag rises (then the job reports cancelled).
class Door
{
public:
    void open() { event.signal(); }
    bool isOpen() const { return event.wait (0); }

    // True when the door opened, false when `cancel` rose first.
    bool waitOrCancel (const std::atomic<bool>& cancel) const
    {
        while (! event.wait (2))
            if (cancel.load())
                return false;
        return true;
    }

private:
    juce::WaitableEvent event { true };
};

// One call of the transcriber as a job made it.
struct TranscriberCall
{
    bool alignment = false;
    juce::String modelPath;
    juce::String audioHash;
    int64_t audioSamples = 0;
    double audioRate = 0.0;
    std::vector<LyricLine> lines;  // supplied for alignment
};

// What a scripted step sees of the job: its cancel flag and, for a
// transcription, the function that delivers lines while it runs.
struct StepContext
{
    const std::atomic<bool>& cancel;
    const PartialLinesCallback& partialLines;  // empty for alignment
    const std::vector<LyricLine>& lines;       // supplied for alignment
};

using TranscriberStep = std::function<TranscriptionResult (const StepContext&)>;

inline TranscriptionResult success (std::vector<LyricLine> lines)
{
    TranscriptionResult result;
    result.success = true;
    result.lines = std::move (lines);
    result.modelId = "scripted";
    return result;
}

inline TranscriptionResult failure (const juce::String& error)
{
    TranscriptionResult result;
    result.error = error;
    return result;
}

inline TranscriptionResult cancelled()
{
    TranscriptionResult result;
    result.cancelled = true;
    return result;
}

// Shared by the test and its transcriber: the model files it names, the steps
// the next calls run (in order; an empty queue returns no lines), and the calls.
class TranscriberScript
{
public:
    juce::File installedModel;
    juce::File alignmentModel;

    void then (TranscriberStep step)
    {
        const std::lock_guard guard (lock);
        steps.push_back (std::move (step));
    }

    std::vector<TranscriberCall> calls() const
    {
        const std::lock_guard guard (lock);
        return made;
    }

    size_t callCount() const { return calls().size(); }

    // Worker side.
    TranscriptionResult run (TranscriberCall call, const StepContext& context)
    {
        TranscriberStep step;
        {
            const std::lock_guard guard (lock);
            made.push_back (std::move (call));
            if (! steps.empty())
            {
                step = std::move (steps.front());
                steps.pop_front();
            }
        }
        return step ? step (context) : success ({});
    }

    juce::File modelFile (bool alignment) const
    {
        const std::lock_guard guard (lock);
        return alignment ? alignmentModel : installedModel;
    }

    void setModels (const juce::File& installed, const juce::File& alignment)
    {
        const std::lock_guard guard (lock);
        installedModel = installed;
        alignmentModel = alignment;
    }

private:
    mutable std::mutex lock;
    std::deque<TranscriberStep> steps;
    std::vector<TranscriberCall> made;
};

class ScriptedTranscriber final : public ILyricTranscriber
{
public:
    explicit ScriptedTranscriber (std::shared_ptr<TranscriberScript> s) : script (std::move (s)) {}

    juce::File findInstalledModel() const override { return script->modelFile (false); }
    juce::File findAlignmentModel() const override { return script->modelFile (true); }

    TranscriptionResult transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                    const std::atomic<bool>& cancel, const TranscriptionProgressCallback&,
                                    const PartialLinesCallback& partialLines) override
    {
        static const std::vector<LyricLine> noLines;
        return script->run ({ false, modelPath, audio.contentHash, audio.numSamples, audio.sampleRate, {} },
                            { cancel, partialLines, noLines });
    }

    TranscriptionResult alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                     const juce::String& modelPath, const std::atomic<bool>& cancel,
                                     const TranscriptionProgressCallback&) override
    {
        static const PartialLinesCallback none;
        return script->run ({ true, modelPath, audio.contentHash, audio.numSamples, audio.sampleRate, lines },
                            { cancel, none, lines });
    }

private:
    std::shared_ptr<TranscriberScript> script;
};

//==============================================================================
// Chord jobs the test controls: each call runs the next step (the last one
// again when the list is used up) and is counted.
using ChordStep = std::function<ChordAnalysisResult (const std::atomic<bool>& cancel)>;

struct ChordScript
{
    std::mutex lock;
    std::vector<ChordStep> steps;
    size_t next = 0;
    std::atomic<int> calls { 0 };
};

class ScriptedChordRecogniser final : public ChromaChordRecogniser
{
public:
    explicit ScriptedChordRecogniser (std::shared_ptr<ChordScript> s) : script (std::move (s)) {}

    ChordAnalysisResult analyse (const AudioFileData&, const std::atomic<bool>& cancel, const ChordProgressCallback&) override
    {
        ChordStep step;
        {
            const std::lock_guard guard (script->lock);
            ++script->calls;
            if (! script->steps.empty())
                step = script->steps[std::min (script->next++, script->steps.size() - 1)];
        }
        return step ? step (cancel) : ChordAnalysisResult { true, false, {}, {}, {} };
    }

private:
    std::shared_ptr<ChordScript> script;
};

inline ChordAnalysisResult chordResult (std::initializer_list<const char*> labels, int64_t chordLength = 22050)
{
    ChordAnalysisResult result;
    result.success = true;
    int64_t start = 0;
    for (const auto* label : labels)
    {
        ChordSegment segment;
        segment.label = label;
        segment.startSample = start;
        segment.endSample = (start += chordLength);
        segment.confidence = 0.8f;
        result.segments.push_back (segment);
    }
    return result;
}

inline ChordStep chordsAtOnce (std::initializer_list<const char*> labels)
{
    auto result = chordResult (labels);
    return [result] (const std::atomic<bool>&) { return result; };
}

inline ChordStep chordsAfter (std::shared_ptr<Door> door, std::initializer_list<const char*> labels)
{
    auto result = chordResult (labels);
    return [door, result] (const std::atomic<bool>& cancel)
    {
        if (door->waitOrCancel (cancel))
            return result;
        ChordAnalysisResult stopped;
        stopped.cancelled = true;
        return stopped;
    };
}

//==============================================================================
// Lines as a transcriber or an aligner returns them: automatic, each line
// and word with a start (in source samples) when `start` is given.
inline LyricLine autoLine (const char* text, std::optional<int64_t> start = {}, int64_t length = 20000)
{
    LyricLine line;
    line.text = text;
    line.provenance = Provenance::Auto;
    if (start.has_value())
    {
        line.startSample = *start;
        line.endSample = *start + length;
        line.timingLevel = TimingLevel::Word;
        const auto words = juce::StringArray::fromTokens (text, " ", "");
        const int64_t step = length / std::max (1, words.size());
        for (int i = 0; i < words.size(); ++i)
        {
            LyricWord word;
            word.text = words[i];
            word.startSample = *start + step * i;
            word.endSample = *start + step * (i + 1);
            word.score = 0.9f;
            line.words.push_back (word);
        }
    }
    return line;
}

// The lines the aligner got back, timed: line i starts at firstStart + i * spacing.
inline std::vector<LyricLine> timedCopy (std::vector<LyricLine> lines, int64_t firstStart, int64_t spacing)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        auto& line = lines[i];
        const int64_t start = firstStart + spacing * (int64_t) i;
        line.startSample = start;
        line.endSample = start + spacing / 2;
        line.timingLevel = TimingLevel::Line;
        line.provenance = Provenance::Auto;
        line.reviewState = ReviewState::Unreviewed;
    }
    return lines;
}

// Steps of the scripted transcriber.
inline TranscriberStep returns (std::vector<LyricLine> lines)
{
    return [lines] (const StepContext&) { return success (lines); };
}

inline TranscriberStep fails (const juce::String& error)
{
    return [error] (const StepContext&) { return failure (error); };
}

// Alignment: the supplied lines, timed from firstStart on (source samples).
inline TranscriberStep aligns (int64_t firstStart, int64_t spacing)
{
    return [firstStart, spacing] (const StepContext& job) { return success (timedCopy (job.lines, firstStart, spacing)); };
}

// Alignment that times nothing: the supplied lines as they came.
inline TranscriberStep timesNothing()
{
    return [] (const StepContext& job) { return success (job.lines); };
}

// Waits for the door (or the cancel flag), then runs `then`.
inline TranscriberStep after (std::shared_ptr<Door> door, TranscriberStep then, std::shared_ptr<Door> started = {})
{
    return [door, then, started] (const StepContext& job)
    {
        if (started != nullptr)
            started->open();
        return door->waitOrCancel (job.cancel) ? then (job) : cancelled();
    };
}

inline std::vector<juce::String> textsOf (const std::vector<LyricLine>& lines)
{
    std::vector<juce::String> texts;
    for (const auto& line : lines)
        texts.push_back (line.text);
    return texts;
}

inline std::vector<juce::String> chordLabelsOf (const std::vector<ChordSegment>& chords)
{
    std::vector<juce::String> labels;
    for (const auto& chord : chords)
        labels.push_back (chord.label);
    return labels;
}

// Runs every message posted so far (the queue is first in, first out).
inline void drainMessages()
{
    auto seen = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([seen] { *seen = true; });
    EXPECT_TRUE (pumpUntil ([seen] { return *seen; }));
}

// A job holds its audio until it has ended, and its last delivery is posted
// before it lets go; so once nobody but `holders` holds the record, whatever
// the job produced is on its way to the message thread.
inline bool waitUntilJobLetGo (const AudioFileDataPtr& audio, long holders)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (audio.use_count() > holders)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

inline bool isBusy (const AnalysisProgress& progress)
{
    return progress.state == AnalysisState::Queued || progress.state == AnalysisState::Processing;
}

//==============================================================================
// A processor with a scripted transcriber, its model files in the test's
// folder, and an empty analysis cache.
class AnalysisFixture : public ::testing::Test
{
protected:
    AnalysisFixture()
    {
        installedModel = dir.file ("models/ggml-scripted.bin");
        alignmentModel = dir.file ("models/w2v-scripted.onnx");
        installedModel.create();
        alignmentModel.create();
        script->setModels (installedModel, alignmentModel);
    }

    ~AnalysisFixture() override
    {
        // The processor goes first: its jobs still use the script.
        processor.reset();
    }

    // withChordScript: chord jobs run `chords` instead of the real recogniser.
    void makeProcessor (bool withChordScript = true)
    {
        processor.reset();
        std::unique_ptr<ChromaChordRecogniser> recogniser;
        if (withChordScript)
            recogniser = std::make_unique<ScriptedChordRecogniser> (chords);
        processor = std::make_unique<TunewrightAudioProcessor> (std::make_unique<ScriptedTranscriber> (script),
                                                                std::move (recogniser));
        processor->setAutosaveFileForTests (dir.file ("support/autosave.cvtsong"));
        processor->setUserSettingsFileForTests (dir.file ("support/settings.json"));
        processor->alignmentLogWriter = [this] (const juce::String& text) { log.add (text); };
        processor->getAnalysisCache().clearAll();
    }

    // A distinct recording per name (its tone follows the name), so that the
    // cache never mixes two tests' songs.
    juce::File song (const juce::String& name, double rate = 44100.0, double seconds = 2.0)
    {
        const double hz = 200.0 + (double) (name.hashCode() & 0x3ff);
        return writeWav (dir.file (name), 1, rate, (int64_t) (seconds * rate), 16,
                         [hz, rate] (int, int64_t frame) { return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) frame / rate); });
    }

    void load (const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (processor->loadSongFile (file, error, false)) << error;
    }

    void loadStem (int slot, const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (processor->loadStemFile (slot, file, error)) << error;
    }

    SongDocument& document() { return processor->getDocument(); }
    const std::vector<LyricLine>& lines() { return processor->getDocument().getState().lines; }
    juce::String status() { return toText (processor->getLyricAnalysisRecord().status); }

    bool waitForLyricJobEnd()
    {
        return pumpUntil ([this]
                          {
                              const auto p = processor->getAnalysisManager().getProgress();
                              return p.state != AnalysisState::Idle && ! isBusy (p);
                          });
    }

    bool waitForLogLine (const juce::String& start)
    {
        return pumpUntil ([this, start]
                          {
                              for (const auto& line : log)
                                  if (line.startsWith (start))
                                      return true;
                              return false;
                          });
    }

    TempDir dir;
    juce::File installedModel;
    juce::File alignmentModel;
    std::shared_ptr<TranscriberScript> script = std::make_shared<TranscriberScript>();
    std::shared_ptr<ChordScript> chords = std::make_shared<ChordScript>();
    juce::StringArray log;
    std::unique_ptr<TunewrightAudioProcessor> processor;
};

} // namespace cvt::tunewright::test
