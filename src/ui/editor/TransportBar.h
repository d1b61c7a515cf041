// TransportBar: the row of transport controls under the timeline (skip back,
// stop, play/pause, skip forward, the position / length read-out and the A-B
// loop controls). It holds no transport logic: each button calls one callback
// that the main editor connects to the engine, and the editor pushes the
// engine's snapshot in on every timer tick.
#pragma once

#include "app/ViewChoices.h"

#include "audio/TransportSnapshot.h"
#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class TransportBar : public juce::Component
{
public:
    TransportBar();

    // Unset callbacks make their buttons do nothing.
    std::function<void()> onSkipBack;
    std::function<void()> onStop;
    std::function<void()> onPlayPause;
    std::function<void()> onSkipForward;
    std::function<void()> onSetLoopA;
    std::function<void()> onSetLoopB;
    std::function<void()> onToggleLoop;

    // The engine's latest snapshot and whether a song is loaded.
    void setSnapshot (const TransportSnapshot& snapshot, bool hasSong);
    void setTheme (const ThemePalette& palette);
    // The tooltips name each button's key under the preset.
    void setKeyboardPreset (KeyboardPreset preset);
    const ThemePalette& getTheme() const noexcept { return palette; }

    // "mm:ss" of a sample count; 0 for a non-positive rate, negative counts as 0,
    // with a 0.1 ms bias so that 59.99995 s reads as a full minute.
    static juce::String formatTime (int64_t samples, double sampleRate);

    bool hasSong() const noexcept { return songLoaded; }
    bool isPlaying() const noexcept { return playing; }
    bool isLoopEnabled() const noexcept { return loopEnabled; }

    juce::TextButton& getSkipBackButton() noexcept { return skipBackButton; }
    juce::TextButton& getStopButton() noexcept { return stopButton; }
    juce::TextButton& getPlayPauseButton() noexcept { return playPauseButton; }
    juce::TextButton& getSkipForwardButton() noexcept { return skipForwardButton; }
    juce::TextButton& getSetLoopAButton() noexcept { return setLoopAButton; }
    juce::TextButton& getSetLoopBButton() noexcept { return setLoopBButton; }
    juce::TextButton& getLoopButton() noexcept { return loopButton; }
    juce::Label& getTimeLabel() noexcept { return timeLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void applyLoopButtonColours();

    ThemePalette palette;
    juce::TextButton skipBackButton { "-5s" };
    juce::TextButton stopButton { "Stop" };
    juce::TextButton playPauseButton { "Play" };
    juce::TextButton skipForwardButton { "+5s" };
    juce::Label timeLabel;
    juce::TextButton setLoopAButton { "Set A" };
    juce::TextButton setLoopBButton { "Set B" };
    juce::TextButton loopButton { "Loop" };

    bool songLoaded = false;
    bool playing = false;
    bool loopEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};

} // namespace cvt::tunewright
