// Shared set-up for the lyrics view tests: a practice engine with an in-memory
// song, a song document, lyric lines, clicks on buttons and list rows, and
// where a row sits on screen.
#pragma once

#include "ThemeTestSupport.h"

#include "audio/AudioFileLoader.h"
#include "ui/lyrics/LyricWindowContent.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// JUCE runs its Linux message queue through this; its modal loops are
// switched off in this build.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace cvt::tunewright::test
{

// Runs every message queued so far (the queue is first in, first out), such as
// the text field's asynchronous Return-key notification.
inline void drainMessages()
{
    auto seen = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([seen] { *seen = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! *seen && std::chrono::steady_clock::now() < deadline)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_TRUE (*seen);
}

constexpr double lyricRate = 44100.0;

inline LyricLine lyricLine (const juce::String& text, std::optional<int64_t> start = std::nullopt,
                            std::optional<int64_t> end = std::nullopt)
{
    LyricLine l;
    l.text = text;
    l.startSample = start;
    l.endSample = end;
    l.timingLevel = start ? TimingLevel::Line : TimingLevel::Untimed;
    return l;
}

inline AudioFileDataPtr silentSong (int64_t length)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    return AudioFileLoader::createFromMemory (samples.data(), samples.data(), length, lyricRate, "song");
}

// A real press and release in the middle of a component (a button's own mouse
// handlers are protected, the component's are not).
inline void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEventAt (component, centre));
    component.mouseUp (mouseEventAt (component, centre));
}

// The view with a song of 60 s on the engine and a fresh document.
class LyricViewFixture : public ::testing::Test
{
protected:
    LyricViewFixture()
    {
        document.reset (lyricRate);
        content.setSize (760, 520);
    }

    void loadSong (int64_t length = 60 * (int64_t) lyricRate)
    {
        engine.setSong (silentSong (length), PracticeEngine::StemPolicy::clearStems);
    }

    void setLines (std::vector<LyricLine> lines)
    {
        document.setLines (std::move (lines));
        content.refreshFromEngine();
    }

    const std::vector<LyricLine>& lines() const { return document.getState().lines; }

    // The button with that text; fails the test when there is none.
    juce::TextButton& button (const juce::String& text)
    {
        auto* b = content.findButton (text);
        EXPECT_NE (b, nullptr) << text;
        static juce::TextButton missing;
        return b != nullptr ? *b : missing;
    }

    void press (const juce::String& text) { click (button (text)); }

    // The list's row component showing a row, or nullptr when it is off screen.
    juce::Component* rowComponent (int row)
    {
        auto& list = content.getListBox();
        auto* viewport = list.getViewport();
        auto* rows = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
        if (rows != nullptr)
            for (auto* child : rows->getChildren())
                if (list.getRowNumberOfComponent (child) == row && child->isVisible())
                    return child;
        return nullptr;
    }

    // Row bounds in the content's coordinates (the list scrolls).
    juce::Rectangle<int> rowBounds (int row)
    {
        auto& list = content.getListBox();
        const auto inList = list.getRowPosition (row, true);
        return inList + list.getPosition();
    }

    PracticeEngine engine;
    SongDocument document;
    LyricWindowContent content { engine, document };
};

} // namespace cvt::tunewright::test
