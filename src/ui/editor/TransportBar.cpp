// TransportBar; see TransportBar.h.
#include "ui/editor/TransportBar.h"

#include "ui/editor/EditorShortcuts.h"

#include "ui/theme/ButtonColours.h"
#include "ui/theme/ThemeAssets.h"

#include <cmath>

namespace cvt::tunewright
{

TransportBar::TransportBar()
{
    // Each entry pairs a button with a pointer to the callback member it must call, so one loop
    // wires all seven buttons.
    struct Entry
    {
        juce::TextButton& button;
        std::function<void()> TransportBar::*callback;
    };
    const Entry entries[] {
        { skipBackButton, &TransportBar::onSkipBack },
        { stopButton, &TransportBar::onStop },
        { playPauseButton, &TransportBar::onPlayPause },
        { skipForwardButton, &TransportBar::onSkipForward },
        { setLoopAButton, &TransportBar::onSetLoopA },
        { setLoopBButton, &TransportBar::onSetLoopB },
        { loopButton, &TransportBar::onToggleLoop },
    };
    for (const auto& e : entries)
    {
        // Read the member at click time so that callbacks set later are used.
        e.button.onClick = [this, callback = e.callback] {
            // An empty std::function tests false, so a click on a button whose callback is unset
            // does nothing.
            if (const auto& f = this->*callback)
                f();
        };
        addAndMakeVisible (e.button);
    }

    // Placeholder until the first snapshot; setSnapshot writes the same text whenever no song is
    // loaded.
    timeLabel.setText ("00:00 / 00:00", juce::dontSendNotification);
    timeLabel.setFont (juce::FontOptions (14.5f, juce::Font::bold));
    timeLabel.setJustificationType (juce::Justification::centred);
    // The read-out lets clicks pass through to the bar.
    timeLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (timeLabel);

    // Colours the buttons from the default palette member so they are themed before the editor
    // pushes its own palette.
    setTheme (palette);
    // Tooltips need a preset from the start; the standard one holds until the editor sets another.
    setKeyboardPreset (KeyboardPreset::standard);
}

void TransportBar::setKeyboardPreset (KeyboardPreset preset)
{
    using A = ShortcutAction;
    skipBackButton.setTooltip (withShortcut ("Jump back 5 seconds in original song time", preset, A::skipBack));
    // Stop has no shortcut action, so its tooltip is fixed text without a key.
    stopButton.setTooltip ("Stop and return to A (if Loop is active) or song start");
    playPauseButton.setTooltip (withShortcut ("Play / Pause", preset, A::togglePlayPause));
    skipForwardButton.setTooltip (withShortcut ("Jump forward 5 seconds in original song time", preset, A::skipForward));
    setLoopAButton.setTooltip (withShortcut ("Set loop start A at current position", preset, A::setLoopA));
    setLoopBButton.setTooltip (withShortcut ("Set loop end B at current position", preset, A::setLoopB));
    loopButton.setTooltip (withShortcut ("Toggle A/B repeat loop", preset, A::toggleLoop));
}

juce::String TransportBar::formatTime (int64_t samples, double sampleRate)
{
    // A zero or negative rate gives 0 seconds instead of dividing by it.
    double seconds = sampleRate > 0.0 ? (double) samples / sampleRate : 0.0;
    // The negated test also catches NaN as well as negative counts, so -100 samples reads "00:00".
    if (! (seconds > 0.0))
        seconds = 0.0;
    // At 44100 Hz, 5543370 samples is 125.7 s, floored to 125 and shown as "02:05"; minutes are
    // not capped, so 6000 s reads "100:00".
    const auto whole = (int64_t) std::floor (seconds + 0.0001);
    return juce::String::formatted ("%02lld:%02lld", (long long) (whole / 60), (long long) (whole % 60));
}

void TransportBar::setSnapshot (const TransportSnapshot& snapshot, bool hasSongNow)
{
    // Stored so the getters and applyLoopButtonColours see the latest engine state.
    songLoaded = hasSongNow;
    playing = snapshot.isPlaying;
    loopEnabled = snapshot.loopEnabled;

    playPauseButton.setButtonText (playing ? "Pause" : "Play");

    // Without a song the read-out stays at zeros, whatever the snapshot holds.
    const auto text = songLoaded ? formatTime (snapshot.playheadSample, snapshot.sampleRate) + " / "
                                       + formatTime (snapshot.numSamples, snapshot.sampleRate)
                                 : juce::String ("00:00 / 00:00");
    timeLabel.setText (text, juce::dontSendNotification);

    applyLoopButtonColours();
}

void TransportBar::applyLoopButtonColours()
{
    // Mirrors the engine's loop state on the button without triggering its click handling.
    loopButton.setToggleState (loopEnabled, juce::dontSendNotification);
    // An active loop is lit cyan; an inactive one takes the same accent as the other buttons.
    const auto colour = loopEnabled ? palette.accentCyan : palette.primaryAccent();
    colourTextButton (loopButton, colour);
}

void TransportBar::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    const auto accent = palette.primaryAccent();
    // Play/pause and loop are coloured separately below, so they are left out of this list.
    for (auto* b : { &skipBackButton, &stopButton, &skipForwardButton, &setLoopAButton, &setLoopBButton })
        colourTextButton (*b, accent);
    colourTextButton (playPauseButton, palette.accentCyan);
    applyLoopButtonColours();
    timeLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    repaint();
}

void TransportBar::paint (juce::Graphics& g)
{
    // A zero-sized bar draws nothing.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    ThemeAssets::drawWorkAreaBackground (g, getLocalBounds().toFloat(), 8.0f, palette, 0.65f, 0.44f);
}

void TransportBar::resized()
{
    const auto bounds = getLocalBounds();
    // Keeps 12 px on each side and centres a row of at most 576 px: an 800 px bar gives available
    // 776, rowWidth 576 and rowLeft 0 + 100 + 12 = 112.
    const int available = juce::jmax (bounds.getWidth() - 24, 0);
    const int rowWidth = juce::jmin (available, 576);
    const int rowLeft = bounds.getX() + (available - rowWidth) / 2 + 12;
    const int rowTop = bounds.getY() + 6;
    // 6 px margin above and below the controls.
    const int rowHeight = juce::jmax (bounds.getHeight() - 12, 0);

    struct Slot
    {
        juce::Component* component;
        int width;
        int gapAfter;
    };
    // The widths and gaps add up to exactly 576, the row's widest size, so at full width every
    // control gets its nominal width.
    const Slot slots[] {
        { &skipBackButton, 54, 6 }, { &stopButton, 52, 6 },  { &playPauseButton, 68, 6 },
        { &skipForwardButton, 54, 14 }, { &timeLabel, 120, 14 }, { &setLoopAButton, 56, 6 },
        { &setLoopBButton, 56, 6 }, { &loopButton, 58, 0 },
    };
    // Each width and gap takes what is left of the row when the bar is narrow.
    int x = rowLeft;
    const int rowRight = rowLeft + rowWidth;
    for (const auto& s : slots)
    {
        // With a 300 px row, skip forward's gap ends at 260, the time label gets min(120, 40) =
        // 40, and every later control gets zero width at the row's right edge.
        const int w = juce::jmin (s.width, rowRight - x);
        s.component->setBounds (x, rowTop, w, rowHeight);
        x += w;
        x += juce::jmin (s.gapAfter, rowRight - x);
    }
}

} // namespace cvt::tunewright
