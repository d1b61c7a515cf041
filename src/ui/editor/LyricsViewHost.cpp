/*
 * Keeps one lyrics view for each place it can live: a LyricWindowContent parented to the dock
 * parent, and a LyricWindow. Each is made on its first open and after that is only hidden or
 * shown. open picks the place from the docked flag. toggleDock reads the current edit mode, flips
 * the flag and reopens, so a move keeps that mode. The docked view's visibility changes only in
 * setDockedShowing, which reports each change through onDockedShowingChanged, and changes worth
 * recording end in presentationChanged.
 */
#include "ui/editor/LyricsViewHost.h"

namespace cvt::tunewright
{

LyricsViewHost::LyricsViewHost (PracticeEngine& e, SongDocument& d, juce::Component& parent, bool startDocked)
    : engine (e), document (d), dockParent (parent), docked (startDocked)
{
}

LyricsViewHost::~LyricsViewHost()
{
    // The callbacks point into the editor, which is going.
    onPresentationChanged = nullptr;
    onDockedShowingChanged = nullptr;
    // The view is owned here but parented to dockParent, so it is detached before the unique_ptr
    // deletes it and the parent keeps no dangling child.
    if (dockedView != nullptr)
        dockParent.removeChildComponent (dockedView.get());
}

void LyricsViewHost::open (bool editMode, const PresentationState& stored, const ThemePalette& palette)
{
    if (docked)
        openDocked (editMode, stored, palette);
    else
        openWindow (editMode, stored, palette);
    // Runs after either path, even when the view was already open, so the session records it as
    // shown.
    presentationChanged();
}

void LyricsViewHost::openDocked (bool editMode, const PresentationState& stored, const ThemePalette& palette)
{
    // Only one place shows at a time; the window is hidden, not destroyed, so its bounds and
    // settings survive until it is used again.
    if (window != nullptr)
        window->setVisible (false);
    if (dockedView == nullptr)
    {
        // wireContent runs only here and when the window is made, once for each view.
        dockedView = std::make_unique<LyricWindowContent> (engine, document);
        if (wireContent)
            wireContent (*dockedView);
        // addChildComponent leaves it hidden; it appears only through setDockedShowing (true)
        // below.
        dockParent.addChildComponent (*dockedView);
    }
    dockedView->setDockedMode (true);
    // The docked view takes the stored font and follow mode on every open. openWindow applies them
    // only when it creates the window.
    dockedView->setFontSize (stored.lyricFontSize);
    dockedView->setFollowMode (stored.followMode);
    dockedView->setTheme (palette);
    dockedView->setEditMode (editMode);
    dockedView->refreshFromEngine();
    setDockedShowing (true);
}

void LyricsViewHost::openWindow (bool editMode, const PresentationState& stored, const ThemePalette& palette)
{
    // Notifies the editor even when no docked view exists; the callback then receives false.
    setDockedShowing (false);
    if (window == nullptr)
    {
        window = std::make_unique<LyricWindow> (engine, document, palette);
        // Applied before onBoundsChanged is set, so restoring the saved bounds does not report a
        // change.
        applyStored (stored);
        // Closing the window only hides it, and the session is told the view is gone.
        window->onClosed = [this] {
            window->setVisible (false);
            presentationChanged();
        };
        window->onBoundsChanged = [this] (const juce::String&) { presentationChanged(); };
        if (windowKeys != nullptr)
            window->addKeyListener (windowKeys);
        if (wireContent)
            wireContent (window->getContent());
    }
    auto& content = window->getContent();
    content.setDockedMode (false);
    content.setEditMode (editMode);
    content.refreshFromEngine();
    window->setVisible (true);
    window->toFront (true);
}

void LyricsViewHost::toggleDock (const PresentationState& stored, const ThemePalette& palette)
{
    // Taken from the shown docked view, else from the window even if hidden; false when neither
    // exists.
    bool editMode = false;
    if (isDockedShowing())
        editMode = dockedView->isEditMode();
    else if (window != nullptr)
        editMode = window->getContent().isEditMode();
    // Docked true becomes false, so open below goes through openWindow.
    docked = ! docked;
    open (editMode, stored, palette);
}

bool LyricsViewHost::closeForEscape()
{
    bool closed = false;
    // Both places are checked, so a docked view and a window shown together are both hidden with
    // one report.
    if (isWindowShowing())
    {
        window->setVisible (false);
        closed = true;
    }
    if (isDockedShowing())
    {
        setDockedShowing (false);
        closed = true;
    }
    if (closed)
        presentationChanged();
    return closed;
}

void LyricsViewHost::hideDocked()
{
    setDockedShowing (false);
}

void LyricsViewHost::applyStored (const PresentationState& stored)
{
    if (window == nullptr)
        return;
    window->getContent().setFontSize (stored.lyricFontSize);
    window->getContent().setFollowMode (stored.followMode);
    // An empty bounds string leaves the window where LyricWindow put it.
    if (stored.lyricWindowBounds.isNotEmpty())
        window->restoreBoundsFromString (stored.lyricWindowBounds);
}

void LyricsViewHost::setTheme (const ThemePalette& palette)
{
    if (window != nullptr)
        window->setTheme (palette);
    if (dockedView != nullptr)
        dockedView->setTheme (palette);
}

void LyricsViewHost::setLyricsSource (const juce::String& text)
{
    if (dockedView != nullptr)
        dockedView->setLyricsSource (text);
    if (window != nullptr)
        window->getContent().setLyricsSource (text);
}

void LyricsViewHost::refreshShowing()
{
    if (isDockedShowing())
        dockedView->refreshFromEngine();
    if (isWindowShowing())
        window->getContent().refreshFromEngine();
}

void LyricsViewHost::setDockedBounds (juce::Rectangle<int> area)
{
    if (dockedView != nullptr)
        dockedView->setBounds (area);
}

LyricsViewHost::Presentation LyricsViewHost::describe (const PresentationState& stored) const
{
    Presentation p;
    p.showing = isDockedShowing() || isWindowShowing();
    p.fontSize = stored.lyricFontSize;
    p.followMode = stored.followMode;
    // The view the user last had in front speaks for both.
    if (isDockedShowing())
    {
        p.fontSize = dockedView->getFontSize();
        p.followMode = dockedView->isFollowMode();
    }
    else if (window != nullptr)
    {
        p.fontSize = window->getContent().getFontSize();
        p.followMode = window->getContent().isFollowMode();
    }
    // Once the window exists its live state is recorded even while hidden; before that the stored
    // string passes through unchanged.
    p.windowBounds = window != nullptr ? window->getWindowStateAsString() : stored.lyricWindowBounds;
    return p;
}

bool LyricsViewHost::isDockedShowing() const
{
    return dockedView != nullptr && dockedView->isVisible();
}

bool LyricsViewHost::isWindowShowing() const
{
    return window != nullptr && window->isVisible();
}

void LyricsViewHost::setDockedShowing (bool showing)
{
    if (dockedView != nullptr)
        dockedView->setVisible (showing);
    // Reports false when no docked view exists, even if true was asked.
    if (onDockedShowingChanged)
        onDockedShowingChanged (showing && dockedView != nullptr);
}

void LyricsViewHost::presentationChanged()
{
    if (onPresentationChanged)
        onPresentationChanged();
}

} // namespace cvt::tunewright
