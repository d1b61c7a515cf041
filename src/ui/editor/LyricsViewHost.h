// Where the lyrics view lives: docked inside the main window (in a plug-in
// host, or when the user docks it) or in a window of its own (LyricWindow),
// created on first use and then hidden rather than destroyed. The host keeps
// both, moves the view between them and says what the session should record
// about it; the editor wires the view's actions (import, paste, re-sync) and
// lays out the docked view where the visualiser stood.
//
// Message thread only.
#pragma once

#include "app/PluginProcessor.h"
#include "ui/lyrics/LyricWindow.h"
#include "ui/lyrics/LyricWindowContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cvt::tunewright
{

class LyricsViewHost
{
public:
    // dockParent: the component the docked view becomes a child of.
    LyricsViewHost (PracticeEngine& engine, SongDocument& document, juce::Component& dockParent, bool startDocked);
    ~LyricsViewHost();

    LyricsViewHost (const LyricsViewHost&) = delete;
    LyricsViewHost& operator= (const LyricsViewHost&) = delete;

    // Listens to the keys of the lyric window once it exists; must outlive the host.
    juce::KeyListener* windowKeys = nullptr;
    // Connects a newly made view's actions; called once per view.
    std::function<void (LyricWindowContent&)> wireContent;
    // What the session records about the view changed (shown, hidden, font,
    // follow mode, the window's place).
    std::function<void()> onPresentationChanged;
    // The docked view was shown or hidden: the editor swaps the visualiser and lays out.
    std::function<void (bool dockedShowing)> onDockedShowingChanged;

    // Shows the view where it lives now, with the stored font, follow mode and
    // window place, and the edit mode asked for.
    void open (bool editMode, const PresentationState& stored, const ThemePalette& palette);
    // Moves the view between the window and the main window, keeping its edit mode.
    void toggleDock (const PresentationState& stored, const ThemePalette& palette);
    // Hides whatever shows; true when something did.
    bool closeForEscape();
    void hideDocked();
    // The stored values for a window that exists but is not shown.
    void applyStored (const PresentationState& stored);

    void setTheme (const ThemePalette& palette);
    // Shown by every lyrics view there is (see LyricWindowContent::setLyricsSource).
    void setLyricsSource (const juce::String& text);
    void refreshShowing();
    void setDockedBounds (juce::Rectangle<int> area);

    // What the session records about the view; the stored values where no view says otherwise.
    struct Presentation
    {
        bool showing = false;
        float fontSize = 18.0f;
        bool followMode = true;
        juce::String windowBounds;
    };
    Presentation describe (const PresentationState& stored) const;

    bool isDocked() const noexcept { return docked; }
    bool isDockedShowing() const;
    bool isWindowShowing() const;
    LyricWindow* getWindow() noexcept { return window.get(); }
    LyricWindowContent* getDockedView() noexcept { return dockedView.get(); }

private:
    void openDocked (bool editMode, const PresentationState& stored, const ThemePalette& palette);
    void openWindow (bool editMode, const PresentationState& stored, const ThemePalette& palette);
    void setDockedShowing (bool showing);
    void presentationChanged();

    PracticeEngine& engine;
    SongDocument& document;
    juce::Component& dockParent;
    bool docked;
    std::unique_ptr<LyricWindow> window;
    std::unique_ptr<LyricWindowContent> dockedView;
};

} // namespace cvt::tunewright
