// Test helpers for the processor's session, autosave and settings tests: a
// processor whose autosave and settings files live in a temporary folder,
// pumping JUCE's message loop until a condition holds, and small lyric and
// chord records.
#pragma once

#include "app/PluginProcessor.h"
#include "persistence/SessionSerializer.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// JUCE runs its Linux message queue through this; its modal loops, which would
// give the same through runDispatchLoopUntil, are switched off in this build.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace cvt::tunewright::test
{

// Runs the message loop (the test thread is the message thread) until done()
// holds or timeoutMs passes; returns done().
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return done();
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Runs the message loop for about ms milliseconds.
inline void pumpFor (int ms)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
    pumpUntil ([until] { return juce::Time::getMillisecondCounterHiRes() >= until; }, ms + 1000);
}

inline LyricLine wordTimedLine (const char* text, int64_t start, std::initializer_list<std::pair<const char*, int64_t>> words)
{
    LyricLine line;
    line.text = juce::String::fromUTF8 (text);
    line.startSample = start;
    line.timingLevel = TimingLevel::Word;
    for (const auto& [word, wordStart] : words)
    {
        LyricWord w;
        w.text = juce::String::fromUTF8 (word);
        w.startSample = wordStart;
        w.endSample = wordStart + 4000;
        w.score = 0.75f;
        line.words.push_back (w);
    }
    line.endSample = start + 40000;
    return line;
}

inline ChordSegment chordAt (const char* label, int64_t start, int64_t end)
{
    ChordSegment chord;
    chord.label = label;
    chord.startSample = start;
    chord.endSample = end;
    chord.manuallyEdited = true;
    return chord;
}

// A processor that keeps its autosave and settings in the fixture's folder.
class SessionFixture : public ::testing::Test
{
protected:
    SessionFixture() { processor = makeProcessor(); }

    std::unique_ptr<TunewrightAudioProcessor> makeProcessor (bool standalone = false)
    {
        if (standalone)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto p = std::make_unique<TunewrightAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        p->setAutosaveFileForTests (autosaveFile());
        p->setUserSettingsFileForTests (settingsFile());
        return p;
    }

    juce::File autosaveFile() const { return dir.file ("support/autosave.cvtsong"); }
    juce::File autosaveBackup() const { return SessionSerializer::getBackupFileFor (autosaveFile()); }
    juce::File settingsFile() const { return dir.file ("support/settings.json"); }

    juce::File wav (const juce::String& name, double rate = 44100.0, int64_t frames = 88200, int channels = 2,
                    SampleFunction samples = {})
    {
        return writeWav (dir.file (name), channels, rate, frames, 16, std::move (samples));
    }

    SessionSnapshotData readAutosave() const
    {
        SessionSnapshotData snapshot;
        juce::String error;
        EXPECT_TRUE (SessionSerializer::loadFromFile (autosaveFile(), snapshot, error)) << error;
        return snapshot;
    }

    TempDir dir;
    std::unique_ptr<TunewrightAudioProcessor> processor;
};

} // namespace cvt::tunewright::test
