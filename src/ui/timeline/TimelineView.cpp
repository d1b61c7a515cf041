// TimelineView and its stem list; see TimelineView.h.
#include "ui/timeline/TimelineView.h"

#include "app/MixControl.h"
#include "audio/PracticeEngine.h"
#include "ui/theme/ButtonColours.h"
#include "ui/theme/ThemeAssets.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr int overviewBins = AudioFileData::overviewBins;

juce::Colour slotColour (int slot, const ThemePalette& palette)
{
    // The colours repeat every 8 slots, so slot 9 gets the same colour as slot 1.
    switch (slot % 8)
    {
        case 0: return palette.accentMagenta;
        case 1: return palette.accentAmber;
        case 2: return palette.accentCyan;
        case 3: return palette.accentViolet;
        case 4: return juce::Colour (0xff2ce09b);
        case 5: return palette.accentCoral;
        case 6: return juce::Colour (0xff4c8dff);
        default: return juce::Colour (0xffff7d3b);
    }
}

int64_t audioLength (const AudioFileDataPtr& audio) noexcept
{
    // A missing audio object counts as length 0, so a slot is "loaded" only when it holds audio
    // with samples.
    return audio != nullptr ? audio->numSamples : 0;
}

float largestPeak (const AudioFileData& audio, int b0, int b1) noexcept
{
    float peak = 0.0f;
    // This is the largest overview peak over bins [b0, b1); an empty range gives 0.
    for (int b = b0; b < b1; ++b)
        peak = std::max (peak, audio.getOverviewPeak (b));
    return peak;
}

} // namespace

//==============================================================================
// The rows of the stems view; lives inside the viewport and reads everything
// from the view that owns it.
class TimelineView::StemListContent : public juce::Component
{
public:
    // The reference to the owner is kept, and the owner's destructor detaches and releases
    // everything tied to this list before the list is destroyed.
    explicit StemListContent (TimelineView& ownerView) : owner (ownerView) {}

    void paint (juce::Graphics& g) override
    {
        const int width = getWidth();
        if (width <= 0 || getHeight() <= 0)
            return;
        const auto& palette = owner.palette;
        const auto slots = owner.computeVisibleStemSlots();
        // This is the waveform width right of stemWaveformLeft, kept at least 40 px so narrow
        // lists still draw something.
        const float a = (float) std::max (width - stemWaveformLeft, 40);

        bool anySoloed = false;
        // Solo only counts for rows that are both shown and loaded.
        for (int s : slots)
            anySoloed = anySoloed || (owner.isSlotLoaded (s) && owner.stems[(size_t) s].solo);

        for (size_t k = 0; k < slots.size(); ++k)
        {
            const int s = slots[k];
            const auto& stem = owner.stems[(size_t) s];
            const float u = (float) (stemRowHeight * (int) k);
            const auto colour = slotColour (s, palette);
            const bool loaded = owner.isSlotLoaded (s);
            // Mute always wins. With no solo anywhere, a stem plays unless muted; once any stem is
            // soloed, an unmuted stem plays only if it is soloed itself. For example, if drums are
            // soloed, an unmuted bass is silent.
            const bool audible = loaded && ((! anySoloed || stem.muted) ? ! stem.muted : stem.solo);
            const bool isSource = owner.isLyricSourceSlot (s);

            // The row chosen as the lyric source gets a tint, stronger when its analysis is valid.
            if (isSource)
            {
                g.setColour (colour.withAlpha (owner.lyricValid ? 0.14f : 0.08f));
                g.fillRect (0.0f, u, (float) width, (float) stemRowHeight);
            }

            const juce::Rectangle<float> box ((float) stemWaveformLeft, u + 2.0f, a - 2.0f, 26.0f);
            g.setColour (juce::Colour (0x9a04060d));
            g.fillRoundedRectangle (box, 4.0f);
            if (stem.solo)
            {
                g.setColour (colour);
                g.drawRoundedRectangle (box, 4.0f, 1.3f);
            }
            else
            {
                g.setColour (palette.outline.withAlpha (0.55f));
                g.drawRoundedRectangle (box, 4.0f, 0.8f);
            }

            const auto defaultName = stemSlotDefaultName (s);
            // The stem's own name shows only for a loaded slot or the lyric source; otherwise the
            // row shows the slot's default name.
            const auto name = ((loaded || isSource) && stem.name.isNotEmpty()) ? stem.name : defaultName;
            // Audible rows are drawn at full strength, loaded but silent rows at 0.45, and empty
            // rows at 0.8 so their prompt still reads.
            g.setColour (colour.withAlpha (audible ? 1.0f : (loaded ? 0.45f : 0.8f)));
            g.setFont (juce::FontOptions (11.0f, juce::Font::bold));
            g.drawText (name, juce::Rectangle<float> (4.0f, u, 80.0f, (float) stemRowHeight),
                        juce::Justification::centredLeft, true);

            if (loaded)
            {
                const auto& audio = *stem.audio;
                const int n = std::max ((int) a, 1);
                const float centre = u + 15.0f;
                juce::RectangleList<float> columns;   // filled in one call
                columns.ensureStorageAllocated (n);
                for (int j = 0; j < n; ++j)
                {
                    // Each pixel column takes a proportional share of the overview bins, always at
                    // least one. The product is computed in 64 bits so that bins times column
                    // index cannot overflow int.
                    const int b0 = (int) ((int64_t) overviewBins * j / n);
                    const int b1 = std::max ((int) ((int64_t) overviewBins * (j + 1) / n), b0 + 1);
                    // A full-scale peak gives a half-height of 10.92 px about the centre 15 px
                    // below the row top, nearly filling the 26 px box; quiet columns are still
                    // drawn 2 px tall.
                    const float half = std::max (largestPeak (audio, b0, b1) * 10.92f, 1.0f);
                    columns.addWithoutMerging ({ (float) (stemWaveformLeft + j), centre - half, 1.0f, 2.0f * half });
                }
                g.setColour (colour.withAlpha (audible ? 0.92f : 0.22f));
                g.fillRectList (columns);
            }
            else
            {
                g.setColour (palette.textMuted.withAlpha (0.7f));
                g.setFont (juce::FontOptions (10.5f));
                g.drawText ("Click to load " + defaultName.toLowerCase() + " stem (or use 'Import Stems' for all)",
                            box, juce::Justification::centred, true);
            }

            if (isSource)
            {
                // The LYRICS badge sits at the left of the waveform box, over the waveform.
                const juce::Rectangle<float> badge ((float) stemWaveformLeft + 5.0f, u + 7.0f, 46.0f, 16.0f);
                g.setColour ((owner.lyricValid ? colour : palette.accentCoral).withAlpha (0.88f));
                g.fillRoundedRectangle (badge, 4.0f);
                g.setColour (juce::Colours::black);
                g.setFont (juce::FontOptions (9.0f, juce::Font::bold));
                g.drawText ("LYRICS", badge, juce::Justification::centred, false);
            }
        }

        const auto len = owner.songLength();
        // Without a song length there is nothing to place the loop or playhead against.
        if (len <= 0)
            return;
        const auto accent = palette.primaryAccent();
        const float rowsHeight = (float) (stemRowHeight * (int) slots.size());
        const auto xOf = [&] (int64_t sample) {
            // The fraction is clamped, so samples past the song's end pin to the right edge.
            return (float) stemWaveformLeft + juce::jlimit (0.0f, 1.0f, (float) ((double) sample / (double) len)) * a;
        };
        const auto& snap = owner.snapshot;
        if (snap.loopStartSample < snap.loopEndSample)
        {
            const float xa = xOf (snap.loopStartSample);
            const float xb = xOf (snap.loopEndSample);
            g.setColour (accent.withAlpha (snap.loopEnabled ? 0.18f : 0.08f));
            // A loop keeps at least 2 px of width so a very short loop stays visible.
            g.fillRect (xa, 0.0f, std::max (xb - xa, 2.0f), rowsHeight);
            g.setColour (accent.withAlpha (0.75f));
            g.drawLine (xa, 0.0f, xa, rowsHeight, 1.0f);
            g.drawLine (xb, 0.0f, xb, rowsHeight, 1.0f);
        }
        const float x = (float) stemWaveformLeft
                        + juce::jlimit (0.0f, 1.0f, (float) ((double) snap.playheadSample / (double) std::max<int64_t> (len, 1))) * a;
        g.setColour (accent.withAlpha (0.35f));
        g.drawLine (x, 0.0f, x, rowsHeight, 3.5f);
        g.setColour (juce::Colours::white);
        g.drawLine (x, 0.0f, x, rowsHeight, 1.6f);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const int y = juce::roundToInt (e.position.y);
        const float x = e.position.x;
        // Integer division truncates toward zero, so y from -(stemRowHeight - 1) to -1 still gives
        // row 0; only lower y are dropped here.
        if (y < -(stemRowHeight - 1))
            return;
        const int row = y / stemRowHeight;
        const auto slots = owner.computeVisibleStemSlots();
        if (row < 0 || row >= (int) slots.size())
            return;
        const int s = slots[(size_t) row];
        // On a loaded row, the name column picks the lyric source and the waveform seeks; presses
        // between them, over the row's own controls, do nothing here. On an empty row only a press
        // on the waveform box asks to load the slot.
        if (owner.isSlotLoaded (s))
        {
            if (x < (float) stemNameRight)
            {
                if (owner.onLyricSourceSlotChosen)
                    owner.onLyricSourceSlotChosen (s);
            }
            else if (x >= (float) stemWaveformLeft)
            {
                const auto len = owner.songLength();
                if (len > 0 && owner.onSeek)
                {
                    // The fraction across the waveform area picks the seek sample; a click halfway
                    // across a 1,000,000-sample song seeks to 500,000.
                    const double f = juce::jlimit (0.0, 1.0, (double) (x - (float) stemWaveformLeft)
                                                                 / (double) std::max (getWidth() - stemWaveformLeft, 1));
                    owner.onSeek ((int64_t) std::llround (f * (double) len));
                }
            }
        }
        else if (x >= (float) stemWaveformLeft && owner.onLoadStemSlot)
        {
            owner.onLoadStemSlot (s);
        }
    }

private:
    TimelineView& owner;
};

//==============================================================================
TimelineView::TimelineView()
    : stemList (std::make_unique<StemListContent> (*this)), outputGainControl (PracticeEngine::maxOutputGain)
{
    // The view buttons switch the view here first and then report the new state.
    waveformButton.onClick = [this] {
        setShowStemsView (false);
        if (onStemsViewChanged)
            onStemsViewChanged (false);
    };
    stemsButton.onClick = [this] {
        setShowStemsView (true);
        if (onStemsViewChanged)
            onStemsViewChanged (true);
    };
    zoomOutButton.onClick = [this] {
        // Zoom halves or doubles within its limits, and the result is reported even when the clamp
        // left it unchanged.
        zoom = juce::jlimit (minimumZoom, maximumZoom, zoom * 0.5);
        repaint();
        if (onZoomChanged)
            onZoomChanged (zoom);
    };
    zoomInButton.onClick = [this] {
        zoom = juce::jlimit (minimumZoom, maximumZoom, zoom * 2.0);
        repaint();
        if (onZoomChanged)
            onZoomChanged (zoom);
    };
    waveformButton.setTooltip ("Show the song's waveform with the loop and the playhead");
    stemsButton.setTooltip ("Show the stems and their mix");
    zoomOutButton.setTooltip ("Zoom the waveform out");
    zoomInButton.setTooltip ("Zoom the waveform in");
    importStemsButton.setTooltip ("Import multiple stems at once (Vocals, Drums, Bass, Guitar, Keys...)");
    importStemsButton.onClick = [this] {
        if (onImportAllStems)
            onImportAllStems();
    };
    playAllButton.setTooltip ("Un-solo and un-mute all stems so everything plays together");
    playAllButton.onClick = [this] {
        if (onPlayAllStems)
            onPlayAllStems();
    };

    for (auto* b : { &waveformButton, &stemsButton, &zoomOutButton, &zoomInButton })
        addAndMakeVisible (*b);
    // The stems-only header controls start hidden; setShowStemsView shows them.
    addChildComponent (importStemsButton);
    addChildComponent (playAllButton);

    sourceLabel.setFont (juce::FontOptions (10.5f));
    sourceLabel.setJustificationType (juce::Justification::centredLeft);
    sourceLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sourceLabel);

    stemViewport.setScrollBarsShown (true, false);
    // The viewport is told not to own the list, because stemList's unique_ptr owns it.
    stemViewport.setViewedComponent (stemList.get(), false);
    addChildComponent (stemViewport);

    // Each slot's row controls are made once, as hidden children of the stem list; resized()
    // places and shows the ones for visible rows.
    for (int s = 0; s < stemSlotCount; ++s)
    {
        auto mute = std::make_unique<juce::TextButton> ("M");
        mute->setTooltip ("Mute this stem");
        // The opposite of the stored state is reported rather than toggled here; the new state
        // comes back through setStemSet.
        mute->onClick = [this, s] {
            if (onStemMuteToggled)
                onStemMuteToggled (s, ! stems[(size_t) s].muted);
        };
        auto solo = std::make_unique<juce::TextButton> ("S");
        solo->setTooltip ("Solo this stem so you hear only it (click again or click 'All' to hear all stems)");
        solo->onClick = [this, s] {
            if (onStemSoloToggled)
                onStemSoloToggled (s, ! stems[(size_t) s].solo);
        };
        stemList->addChildComponent (*mute);
        stemList->addChildComponent (*solo);
        muteButtons[(size_t) s] = std::move (mute);
        soloButtons[(size_t) s] = std::move (solo);

        // Each gain callback forwards its gesture event with the slot index, so the owner sees
        // start, values and end per stem.
        auto gain = std::make_unique<GainControl> (PracticeEngine::maxOfferedStemGain);
        gain->setTooltip ("This stem's volume: drag sideways (Shift for fine steps), double-click for 0 dB");
        gain->onGestureStarted = [this, s] {
            if (onStemGainGestureStarted)
                onStemGainGestureStarted (s);
        };
        gain->onGainChanged = [this, s] (float g) {
            if (onStemGainChanged)
                onStemGainChanged (s, g);
        };
        gain->onGestureEnded = [this, s] {
            if (onStemGainGestureEnded)
                onStemGainGestureEnded (s);
        };
        auto nudge = std::make_unique<OffsetNudge> (stemOffsetNudgeMs, maxStemOffsetMs);
        nudge->onOffsetChosen = [this, s] (double ms) {
            if (onStemOffsetChosen)
                onStemOffsetChosen (s, ms);
        };
        // Each stem's meter has one channel and is fed that stem's peak in setSnapshot.
        auto meter = std::make_unique<LevelMeter> (1);
        meter->setTooltip ("This stem's level (peak, -60 dB ... +6 dB)");
        stemList->addChildComponent (*gain);
        stemList->addChildComponent (*nudge);
        stemList->addChildComponent (*meter);
        gainControls[(size_t) s] = std::move (gain);
        offsetNudges[(size_t) s] = std::move (nudge);
        stemMeters[(size_t) s] = std::move (meter);
    }

    outputGainControl.setTooltip ("Output volume: drag sideways (Shift for fine steps), double-click for 0 dB");
    outputGainControl.onGestureStarted = [this] {
        if (onOutputGainGestureStarted)
            onOutputGainGestureStarted();
    };
    outputGainControl.onGainChanged = [this] (float g) {
        if (onOutputGainChanged)
            onOutputGainChanged (g);
    };
    outputGainControl.onGestureEnded = [this] {
        if (onOutputGainGestureEnded)
            onOutputGainGestureEnded();
    };
    outputMeter.setTooltip ("Output level, left and right (peak, -60 dB ... +6 dB)");
    clipButton.setTooltip ("Lights when the output clipped; click to reset the clip indicator");
    clipButton.onClick = [this] {
        // The indicator is cleared locally first so it goes dark at once, whatever the owner does
        // with the report.
        noteClipIndicatorCleared();
        if (onResetClipIndicator)
            onResetClipIndicator();
    };
    addChildComponent (outputGainControl);
    addChildComponent (outputMeter);
    addChildComponent (clipButton);

    updateSourceModeLabel();
    // setTheme also runs setStemSet with the current stems, so every control starts coloured,
    // enabled and shown to match.
    setTheme (palette);
}

TimelineView::~TimelineView()
{
    // The row controls are children of the stem list: release them before it goes.
    for (auto& b : muteButtons)
        b.reset();
    for (auto& b : soloButtons)
        b.reset();
    for (auto& c : gainControls)
        c.reset();
    for (auto& c : offsetNudges)
        c.reset();
    for (auto& c : stemMeters)
        c.reset();
    // The viewport is detached before stemList's unique_ptr destroys the list it shows.
    stemViewport.setViewedComponent (nullptr, false);
}

juce::Component& TimelineView::getStemList() noexcept
{
    return *stemList;
}

int64_t TimelineView::songLength() const noexcept
{
    return audioLength (song);
}

bool TimelineView::isSlotLoaded (int slot) const
{
    // An out-of-range slot counts as not loaded.
    return slot >= 0 && slot < stemSlotCount && audioLength (stems[(size_t) slot].audio) > 0;
}

//==============================================================================
void TimelineView::setSong (AudioFileDataPtr newSong)
{
    song = std::move (newSong);
    // A pending seek position from before belongs to the old song, so it is dropped.
    pendingSeek = false;
    repaint();
}

void TimelineView::setDocument (const SongDocumentState* newDocument)
{
    // Only the pointer is kept, and paint reads through it, so the document must stay alive while
    // it is set; nullptr turns the chord lane off.
    document = newDocument;
}

void TimelineView::setStemSet (const StemSet& stemSet)
{
    // The loaded state is compared before copying, because only a change in which slots hold audio
    // can change the rows that layout needs.
    bool loadedStatusChanged = false;
    for (int s = 0; s < stemSlotCount; ++s)
        loadedStatusChanged = loadedStatusChanged
                              || (audioLength (stems[(size_t) s].audio) > 0) != (audioLength (stemSet.stems[(size_t) s].audio) > 0);
    stems = stemSet.stems;

    const auto visible = computeVisibleStemSlots();
    const auto accent = palette.primaryAccent();
    bool anyMutedOrSoloed = false;
    for (int s = 0; s < stemSlotCount; ++s)
    {
        const auto& stem = stems[(size_t) s];
        // A row's controls are shown only in the stems view and only for slots in the visible
        // list.
        const bool shown = showStemsView && std::find (visible.begin(), visible.end(), s) != visible.end();
        for (auto* b : { muteButtons[(size_t) s].get(), soloButtons[(size_t) s].get() })
        {
            b->setVisible (shown);
            // Empty slots keep their controls visible but disabled.
            b->setEnabled (isSlotLoaded (s));
        }
        auto& mute = *muteButtons[(size_t) s];
        auto& solo = *soloButtons[(size_t) s];
        mute.setToggleState (stem.muted, juce::dontSendNotification);
        solo.setToggleState (stem.solo, juce::dontSendNotification);
        colourTextButton (mute, stem.muted ? palette.accentCoral : accent);
        colourTextButton (solo, stem.solo ? palette.accentCyan : accent);
        anyMutedOrSoloed = anyMutedOrSoloed || stem.muted || stem.solo;

        auto& gain = *gainControls[(size_t) s];
        auto& nudge = *offsetNudges[(size_t) s];
        auto& meter = *stemMeters[(size_t) s];
        for (juce::Component* c : { (juce::Component*) &gain, (juce::Component*) &nudge, (juce::Component*) &meter })
        {
            c->setVisible (shown);
            c->setEnabled (isSlotLoaded (s));
        }
        gain.setGain (stem.gain);
        // Samples become milliseconds at the song's rate; for example, 11025 samples at 44100 Hz
        // is 250 ms.
        nudge.setOffsetMs ((double) stem.offsetSamples * 1000.0 / songRate());
    }
    // Play all is enabled only while some stem is muted or soloed.
    playAllButton.setEnabled (anyMutedOrSoloed);

    if (showStemsView)
    {
        // The layout is redone only when the set of loaded slots changed; otherwise a repaint of
        // the rows is enough.
        if (loadedStatusChanged)
            resized();
        stemList->repaint();
    }
}

void TimelineView::setSnapshot (const TransportSnapshot& newSnapshot)
{
    // The source label depends only on these two flags, so it is rebuilt only when one of them
    // changes.
    const bool modeChanged = newSnapshot.stemMixActive != snapshot.stemMixActive
                             || newSnapshot.noActiveStems != snapshot.noActiveStems;
    snapshot = newSnapshot;
    if (modeChanged)
        updateSourceModeLabel();

    for (int s = 0; s < stemSlotCount; ++s)
        stemMeters[(size_t) s]->pushPeaks (snapshot.stemPeaks[(size_t) s], 0.0f, snapshot.publishedAtMs);
    outputMeter.pushPeaks (snapshot.peakLeft, snapshot.peakRight, snapshot.publishedAtMs);
    // The indicator lights only for a clipped snapshot published after the last local clear, so
    // snapshots still flagged from before the click stay dark.
    const bool lit = snapshot.clipped && snapshot.publishedAtMs > clipClearedAtMs;
    if (lit != clipLit)
    {
        clipLit = lit;
        applyClipColours();
    }
    repaint();
}

void TimelineView::setOutputGain (float gain)
{
    outputGainControl.setGain (gain);
}

void TimelineView::noteClipIndicatorCleared()
{
    // Clearing is timed by the newest snapshot received, so only later snapshots can light the
    // indicator again.
    clipClearedAtMs = snapshot.publishedAtMs;
    if (clipLit)
    {
        clipLit = false;
        applyClipColours();
    }
}

void TimelineView::applyClipColours()
{
    clipButton.setToggleState (clipLit, juce::dontSendNotification);
    // When unlit, the button gets muted text on top of the outline colour, so it reads as
    // inactive.
    colourTextButton (clipButton, clipLit ? palette.accentCoral : palette.outline);
    if (! clipLit)
    {
        clipButton.setColour (juce::TextButton::textColourOffId, palette.textMuted);
        clipButton.setColour (juce::TextButton::textColourOnId, palette.textMuted);
    }
}

double TimelineView::songRate() const noexcept
{
    if (song != nullptr && song->sampleRate > 0.0)
        return song->sampleRate;
    // The rate comes from the song, else from the engine's snapshot, else 44100 Hz.
    return snapshot.sampleRate > 0.0 ? snapshot.sampleRate : 44100.0;
}

void TimelineView::setChordTranspose (int semitones, AccidentalSpelling spelling)
{
    // An unchanged transposition costs no repaint.
    if (semitones == chordSemitones && spelling == chordSpelling)
        return;
    chordSemitones = semitones;
    chordSpelling = spelling;
    repaint();
}

void TimelineView::setLyricAnalysisSource (std::optional<int> slot, const juce::String& label, bool valid)
{
    // A call that changes nothing does no work.
    if (slot == lyricSlot && label == lyricLabel && valid == lyricValid)
        return;
    const bool slotChanged = slot != lyricSlot;
    lyricSlot = slot;
    lyricLabel = label;
    lyricValid = valid;
    updateSourceModeLabel();
    if (showStemsView)
    {
        // Only a new slot can change the visible rows, because the lyric source slot is always
        // listed.
        if (slotChanged)
            resized();
        stemList->repaint();
    }
}

void TimelineView::setZoom (double newZoom)
{
    // A zoom set from outside is not reported back through onZoomChanged.
    zoom = juce::jlimit (minimumZoom, maximumZoom, newZoom);
    repaint();
}

void TimelineView::setShowStemsView (bool shown)
{
    if (shown == showStemsView)
        return;
    showStemsView = shown;
    // Zoom belongs to the waveform view only, while import, play-all, the stem rows and the output
    // section belong to the stems view only.
    zoomOutButton.setVisible (! shown);
    zoomInButton.setVisible (! shown);
    importStemsButton.setVisible (shown);
    playAllButton.setVisible (shown);
    stemViewport.setVisible (shown);
    outputGainControl.setVisible (shown);
    outputMeter.setVisible (shown);
    clipButton.setVisible (shown);
    updateSourceModeLabel();
    // setTheme reapplies the toggle colours and, through setStemSet, each row's visibility for the
    // new view.
    setTheme (palette);
    resized();
    repaint();
}

void TimelineView::applyToggleColours()
{
    waveformButton.setToggleState (! showStemsView, juce::dontSendNotification);
    stemsButton.setToggleState (showStemsView, juce::dontSendNotification);
    colourTextButton (waveformButton, ! showStemsView ? palette.accentCyan : palette.primaryAccent());
    colourTextButton (stemsButton, showStemsView ? palette.accentCyan : palette.primaryAccent());
}

void TimelineView::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    applyToggleColours();
    const auto accent = palette.primaryAccent();
    colourTextButton (zoomOutButton, accent);
    colourTextButton (zoomInButton, accent);
    colourTextButton (playAllButton, accent);
    colourTextButton (importStemsButton, palette.accentCyan);
    sourceLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.85f));

    for (int s = 0; s < stemSlotCount; ++s)
    {
        const auto colour = slotColour (s, palette);
        gainControls[(size_t) s]->setColour (colour, palette.outline);
        offsetNudges[(size_t) s]->setColours (accent, palette.textSecondary);
        stemMeters[(size_t) s]->setColours (palette.accentCyan, palette.accentAmber, palette.accentCoral);
    }
    outputGainControl.setColour (accent, palette.outline);
    outputMeter.setColours (palette.accentCyan, palette.accentAmber, palette.accentCoral);
    applyClipColours();

    StemSet current;
    current.stems = stems;
    // Running the current stems back through setStemSet recolours the mute and solo buttons and
    // refreshes each row's state.
    setStemSet (current);
    repaint();
}

void TimelineView::updateSourceModeLabel()
{
    // "All stems muted" takes precedence over the stem mix flag.
    const juce::String mode = snapshot.noActiveStems ? "All stems muted"
                              : snapshot.stemMixActive ? "Stem Mix"
                                                       : "Original Mix";
    // An invalid source shows as "Unavailable", or as its label followed by "(Unavailable)" when
    // there is a label.
    const juce::String lyric = lyricValid ? lyricLabel
                               : lyricLabel.isEmpty() ? juce::String ("Unavailable")
                                                      : lyricLabel + " (Unavailable)";
    // The stems view has one 20 px line for the label, and the waveform view gives it two lines in
    // a 48 px box.
    const juce::String separator = showStemsView ? " | " : "\n";
    sourceLabel.setText ("Audio: " + mode + separator + "Lyrics: " + lyric, juce::dontSendNotification);
}

//==============================================================================
juce::Rectangle<float> TimelineView::waveformArea() const
{
    const auto b = getLocalBounds().toFloat();
    // The waveform area keeps 10 px side and 8 px top and bottom margins, a header column of up to
    // 162 px at the left and up to 26 px above for the chord lane. A 600 x 200 view gives x 172, y
    // 34, width 418 and height 158.
    const float c = std::min (std::max (b.getWidth() - 20.0f, 0.0f), 162.0f);
    const float e = std::min (std::max (b.getHeight() - 16.0f, 0.0f), 26.0f);
    return { b.getX() + 10.0f + c, b.getY() + 8.0f + e, std::max (b.getWidth() - 20.0f, 0.0f) - c,
             std::max (b.getHeight() - 16.0f, 0.0f) - e };
}

juce::Rectangle<float> TimelineView::chordLaneArea() const
{
    const auto area = waveformArea();
    // The chord lane spans the waveform's width in a 20 px strip 8 px from the top.
    return { area.getX(), (float) getLocalBounds().getY() + 8.0f, area.getWidth(), 20.0f };
}

std::pair<int64_t, int64_t> TimelineView::visibleSampleRange() const
{
    const auto len = songLength();
    if (len <= 0)
        return { 0, 0 };
    // The window is the song length over the zoom, centred on the playhead and held inside the
    // song. With 1,000,000 samples at zoom 4 the window is 250,000; at playhead 100,000 the
    // centred start would be negative, so it starts at 0.
    auto visible = (int64_t) std::llround ((double) len / juce::jlimit (minimumZoom, maximumZoom, zoom));
    // A window that would round to 0 or 1 sample is kept at 1.
    if (visible < 2)
        visible = 1;
    if (visible >= len)
        return { 0, len };
    const auto start = juce::jlimit<int64_t> (0, len - visible,
                                              juce::jlimit<int64_t> (0, len, snapshot.playheadSample) - visible / 2);
    return { start, start + visible };
}

float TimelineView::sourceSampleToX (int64_t sample) const
{
    const auto area = waveformArea();
    if (! hasSong())
        return area.getX();
    const auto [start, end] = visibleSampleRange();
    const auto span = end - start < 2 ? int64_t { 1 } : end - start;
    // Samples outside the window pin to the area's edges.
    const double f = juce::jlimit (0.0, 1.0, (double) (sample - start) / (double) span);
    return area.getX() + (float) f * area.getWidth();
}

int64_t TimelineView::xToSourceSample (float x) const
{
    if (songLength() < 1)
        return 0;
    const auto area = waveformArea();
    const auto [start, end] = visibleSampleRange();
    const auto span = end - start < 2 ? int64_t { 1 } : end - start;
    // Positions outside the area pin to the window's ends, and the width floor of 1 avoids a
    // division by zero.
    const double f = juce::jlimit (0.0, 1.0, (double) (x - area.getX()) / (double) std::max (area.getWidth(), 1.0f));
    return start + (int64_t) std::llround (f * (double) span);
}

juce::Rectangle<float> TimelineView::outputCaptionArea() const
{
    // Right-aligned: caption, gain (96), meter (90), clip (40), 6 px apart.
    const float right = (float) getWidth() - 10.0f - 40.0f - 6.0f - 90.0f - 6.0f - 96.0f - 4.0f;
    // The caption never moves left of x 172, the end of the header column.
    return { std::max (right - 48.0f, 172.0f), 38.0f, 48.0f, 20.0f };
}

std::vector<int> TimelineView::computeVisibleStemSlots() const
{
    // Slots 0 to 4 always have rows; later slots appear only when loaded or chosen as the lyric
    // source. Rows follow slot order.
    std::vector<int> slots { 0, 1, 2, 3, 4 };
    for (int s = 5; s < stemSlotCount; ++s)
        if (isSlotLoaded (s) || isLyricSourceSlot (s))
            slots.push_back (s);
    return slots;
}

//==============================================================================
void TimelineView::resized()
{
    const auto b = getLocalBounds();
    const int x0 = b.getX() + 10;
    const int y0 = b.getY() + 10;
    const int w = std::max (b.getWidth() - 20, 0);
    const int h = std::max (b.getHeight() - 20, 0);
    // The header buttons are 24 px tall, or less in a shorter view.
    const int hh = std::min (h, 24);

    // Places a control of the wanted width at x, cut to what is left of the row.
    const auto place = [&] (juce::Component& c, int x, int y, int width, int height) {
        const int right = x0 + w;
        const int bottom = y0 + h;
        // Each control is cut at the content's right and bottom edges and never gets a negative
        // size.
        const int clippedWidth = std::max (std::min (width, right - x), 0);
        const int clippedHeight = std::max (std::min (height, bottom - y), 0);
        c.setBounds (x, y, clippedWidth, clippedHeight);
    };

    place (waveformButton, x0, y0, 74, hh);
    place (stemsButton, x0 + 78, y0, 74, hh);

    if (! showStemsView)
    {
        // In the waveform view every stems-only control gets empty bounds.
        for (juce::Component* c : { (juce::Component*) &importStemsButton, (juce::Component*) &playAllButton,
                                    (juce::Component*) &stemViewport })
            c->setBounds ({});
        for (int s = 0; s < stemSlotCount; ++s)
            for (juce::Component* c : { (juce::Component*) muteButtons[(size_t) s].get(),
                                        (juce::Component*) soloButtons[(size_t) s].get(),
                                        (juce::Component*) gainControls[(size_t) s].get(),
                                        (juce::Component*) offsetNudges[(size_t) s].get(),
                                        (juce::Component*) stemMeters[(size_t) s].get() })
                c->setBounds ({});
        for (juce::Component* c : { (juce::Component*) &outputGainControl, (juce::Component*) &outputMeter,
                                    (juce::Component*) &clipButton })
            c->setBounds ({});
        const int row2 = y0 + hh + 6;
        place (zoomOutButton, x0, row2, 28, 20);
        place (zoomInButton, x0 + 32, row2, 28, 20);
        place (sourceLabel, x0, row2 + 20 + 4, 152, 48);
        return;
    }

    zoomOutButton.setBounds ({});
    zoomInButton.setBounds ({});
    // The output section ends the header's second row; the source label takes
    // what is left between the stems view's buttons and it.
    const int row2 = y0 + hh + 4;
    const auto output = outputCaptionArea().toNearestInt();
    // The output gain starts 4 px right of the caption, and the meter and clip button follow 6 px
    // apart.
    const int gainX = output.getRight() + 4;
    place (outputGainControl, gainX, row2, 96, 20);
    place (outputMeter, gainX + 96 + 6, row2 + 1, 90, 18);
    place (clipButton, gainX + 96 + 6 + 90 + 6, row2, 40, 20);
    // The source label fills from x 172 to 8 px before the caption, or gets no width when the
    // caption is too close.
    sourceLabel.setBounds (172, 38, std::max (output.getX() - 8 - 172, 0), 20);
    place (importStemsButton, x0, row2, 96, 20);
    place (playAllButton, x0 + 100, row2, 52, 20);

    // A very small view still gets a 180 x 40 viewport.
    const int viewportWidth = b.getWidth() <= 200 ? 180 : b.getWidth() - 20;
    const int viewportHeight = b.getHeight() <= 110 ? 40 : b.getHeight() - 70;
    stemViewport.setBounds (10, 62, viewportWidth, viewportHeight);

    const auto slots = computeVisibleStemSlots();
    const int listHeight = stemRowHeight * std::max ((int) slots.size(), 1);
    // When the rows are taller than the viewport, the list narrows by the scrollbar's thickness so
    // the scrollbar does not cover it; it is never narrower than 180 px.
    const int listWidth = std::max (180, listHeight > viewportHeight ? viewportWidth - stemViewport.getScrollBarThickness()
                                                                     : viewportWidth);
    stemList->setSize (listWidth, listHeight);

    // Every row control is hidden first, so slots that dropped out of the visible list stay
    // hidden; only the visible rows are shown again below.
    for (int s = 0; s < stemSlotCount; ++s)
        for (juce::Component* c : { (juce::Component*) muteButtons[(size_t) s].get(),
                                    (juce::Component*) soloButtons[(size_t) s].get(),
                                    (juce::Component*) gainControls[(size_t) s].get(),
                                    (juce::Component*) offsetNudges[(size_t) s].get(),
                                    (juce::Component*) stemMeters[(size_t) s].get() })
            c->setVisible (false);
    for (size_t k = 0; k < slots.size(); ++k)
    {
        const auto s = (size_t) slots[k];
        // Controls sit 5 px below their row's top, and the meters a further 4 px down to centre
        // their 12 px height.
        const int top = 5 + stemRowHeight * (int) k;
        muteButtons[s]->setBounds (88, top, 26, 20);
        soloButtons[s]->setBounds (118, top, 26, 20);
        gainControls[s]->setBounds (stemGainLeft, top, stemGainWidth, 20);
        offsetNudges[s]->setBounds (stemNudgeLeft, top, stemNudgeWidth, 20);
        stemMeters[s]->setBounds (stemMeterLeft, top + 4, stemMeterWidth, 12);
        for (juce::Component* c : { (juce::Component*) muteButtons[s].get(), (juce::Component*) soloButtons[s].get(),
                                    (juce::Component*) gainControls[s].get(), (juce::Component*) offsetNudges[s].get(),
                                    (juce::Component*) stemMeters[s].get() })
            c->setVisible (true);
    }
}

//==============================================================================
void TimelineView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (bounds.isEmpty())
        return;
    ThemeAssets::drawWorkAreaBackground (g, bounds, 10.0f, palette, 0.62f, 0.46f);

    const auto area = waveformArea();
    const auto lane = chordLaneArea();

    g.setColour (juce::Colours::white.withAlpha (0.88f));
    g.setFont (juce::FontOptions (11.5f, juce::Font::bold));
    // The "Chords >" caption is right-aligned, ending 4 px before the waveform area's left edge,
    // in line with the chord lane.
    g.drawText ("Chords >", juce::Rectangle<float> (area.getX() - 62.0f, bounds.getY() + 8.0f, 58.0f, 20.0f),
                juce::Justification::centredRight, false);

    g.setColour (juce::Colour (0xaa04060d));
    g.fillRoundedRectangle (lane, 4.0f);
    g.setColour (palette.outline.withAlpha (0.8f));
    g.drawRoundedRectangle (lane, 4.0f, 1.0f);

    const auto position = snapshot.playheadSample;
    if (hasSong() && document != nullptr)
    {
        for (const auto& chord : document->chords)
        {
            const float x1 = sourceSampleToX (chord.startSample);
            const float x2 = sourceSampleToX (chord.endSample);
            // Chords under 2 px wide at this zoom are skipped.
            if (x2 - x1 < 2.0f)
                continue;
            const auto label = transposeChordLabel (chord.label, chordSemitones, chordSpelling);
            const auto colour = ThemeAssets::chordColourForLabel (label, palette);
            // A chord is active while the playhead is in [start, end).
            const bool active = chord.startSample <= position && position < chord.endSample;
            const juce::Rectangle<float> box (x1 + 1.0f, bounds.getY() + 9.5f, x2 - x1 - 2.0f, 17.0f);
            g.setColour (colour.withAlpha (active ? 0.56f : 0.24f));
            g.fillRoundedRectangle (box, 3.5f);
            g.setColour (colour.withAlpha (active ? 1.0f : 0.85f));
            g.drawRoundedRectangle (box, 3.5f, active ? 1.6f : 1.0f);
            // A box with no room for even an ellipsis shows no text; skipping the text
            // layout there keeps a whole-song view of many short chords cheap to paint.
            if (box.getWidth() - 6.0f >= 4.0f)
            {
                g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.92f));
                g.setFont (juce::FontOptions (11.5f, juce::Font::bold));
                g.drawText (label, box.withTrimmedLeft (3.0f).withWidth (box.getWidth() - 6.0f),
                            juce::Justification::centred, true);
            }
        }
    }

    // In the stems view the rows are the stem list's own painting: it is a child,
    // so it is repainted with this view. Asking for a repaint from inside paint
    // would only schedule another paint after this one, without end.
    if (showStemsView)
    {
        g.setColour (palette.textSecondary);
        g.setFont (juce::FontOptions (10.5f, juce::Font::bold));
        g.drawText ("OUTPUT", outputCaptionArea(), juce::Justification::centredRight, false);
        return;
    }

    const auto accent = palette.primaryAccent();
    g.setColour (juce::Colour (0xa604060d));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (accent.withAlpha (0.45f));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    if (! hasSong())
    {
        g.setColour (palette.textMuted);
        g.setFont (juce::FontOptions (13.0f));
        g.drawText ("Load a song, click 'Import Stems', or switch to Stems to solo Guitar / Drums / Keys / Vocals",
                    area, juce::Justification::centred, true);
        return;
    }

    const auto [start, end] = visibleSampleRange();
    // A span of 0 or 1 sample is drawn as 1.
    paintWaveform (g, area, start, end - start < 2 ? 1 : end - start);

    if (snapshot.loopStartSample < snapshot.loopEndSample)
    {
        const float xa = sourceSampleToX (snapshot.loopStartSample);
        const float xb = sourceSampleToX (snapshot.loopEndSample);
        g.setColour (accent.withAlpha (snapshot.loopEnabled ? 0.22f : 0.1f));
        g.fillRect (xa, area.getY(), std::max (xb - xa, 2.0f), area.getHeight());
        const float lineAlpha = snapshot.loopEnabled ? 0.85f : 0.4f;
        // The A and B badges sit just above the waveform at the loop's two edges.
        for (const auto& [x, text] : { std::pair { xa, "A" }, std::pair { xb, "B" } })
        {
            g.setColour (accent.withAlpha (lineAlpha));
            g.drawLine (x, area.getY(), x, area.getBottom(), 1.0f);
            const juce::Rectangle<float> badge (x - 9.0f, area.getY() - 16.0f, 18.0f, 15.0f);
            g.setColour (accent);
            g.fillRoundedRectangle (badge, 3.0f);
            g.setColour (juce::Colours::white);
            g.setFont (juce::FontOptions (10.0f, juce::Font::bold));
            g.drawText (text, badge, juce::Justification::centred, false);
        }
    }

    // During a seek drag the playhead follows the pointer rather than the engine's position.
    const float x = sourceSampleToX (pendingSeek && dragMode == Drag::seek ? pendingSeekSample : position);
    g.setColour (accent.withAlpha (0.35f));
    g.drawLine (x, area.getY(), x, area.getBottom(), 4.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (x, area.getY(), x, area.getBottom(), 1.8f);
    g.setColour (accent);
    g.fillEllipse (x - 4.5f, area.getY() - 4.5f, 9.0f, 9.0f);
}

void TimelineView::paintOverChildren (juce::Graphics& g)
{
    // A lit clip indicator is filled, not only outlined, so that it is seen
    // from the corner of the eye while playing.
    if (clipLit && clipButton.isVisible() && ! clipButton.getBounds().isEmpty())
    {
        g.setColour (palette.accentCoral.withAlpha (0.45f));
        g.fillRoundedRectangle (clipButton.getBounds().toFloat().reduced (2.0f), 4.0f);
    }
}

void TimelineView::paintWaveform (juce::Graphics& g, juce::Rectangle<float> area, int64_t start, int64_t span) const
{
    const auto& audio = *song;
    const double len = (double) std::max<int64_t> (audio.numSamples, 1);
    const double startFraction = (double) start / len;
    const double f = (double) span / len;
    const int n = std::max ((int) area.getWidth(), 1);
    const float centre = area.getY() + 0.5f * area.getHeight();
    const auto accent = palette.primaryAccent();
    for (int i = 0; i < n; ++i)
    {
        const int b0 = juce::jlimit (0, overviewBins - 1, (int) (overviewBins * (startFraction + f * i / n)));
        // Each pixel column maps to its share of the visible window in overview bins, clamped
        // inside the bin range and at least one bin wide.
        int b1 = std::min ((int) (overviewBins * (startFraction + f * (i + 1) / n)), overviewBins);
        if (b1 <= b0)
            b1 = b0 + 1;
        // A full-scale peak fills 88% of the area's height, and silence still draws 3 px.
        const float half = std::max (0.44f * area.getHeight() * largestPeak (audio, b0, b1), 1.5f);
        // The colour moves from the accent toward cyan across the width, at most 55% of the way.
        g.setColour (accent.interpolatedWith (palette.accentCyan, (float) i / (float) n * 0.55f).withAlpha (0.85f));
        g.drawVerticalLine ((int) (area.getX() + (float) i), centre - half, centre + half);
    }
}

//==============================================================================
void TimelineView::mouseDown (const juce::MouseEvent& e)
{
    if (! hasSong())
        return;
    const float x = e.position.x;
    const float y = e.position.y;
    const auto area = waveformArea();

    // A click in the chord lane's strip seeks to the start of the chord under it, or to the exact
    // sample when no chord covers it.
    if (x >= area.getX() && x < area.getRight() && y >= 8.0f && y < 28.0f && document != nullptr && onSeek)
    {
        auto s = xToSourceSample (x);
        for (const auto& chord : document->chords)
            if (chord.startSample <= s && s < chord.endSample)
            {
                s = chord.startSample;
                break;
            }
        onSeek (s);
        return;
    }

    // The grab area reaches 8 px past each side and 18 px above and below, so presses on the A and
    // B badges count.
    const juce::Rectangle<float> grabArea (area.getX() - 8.0f, area.getY() - 18.0f, area.getWidth() + 16.0f,
                                           area.getHeight() + 36.0f);
    // The stems view has no waveform here to drag, so only the chord lane above takes presses in
    // it.
    if (showStemsView || ! grabArea.contains (x, y))
        return;

    // Loop edges within 8 px are grabbed before any seek; when both edges are that close, the
    // start wins.
    if (snapshot.loopStartSample < snapshot.loopEndSample)
    {
        if (std::abs (x - sourceSampleToX (snapshot.loopStartSample)) < 8.0f)
        {
            dragMode = Drag::loopStart;
            return;
        }
        if (std::abs (x - sourceSampleToX (snapshot.loopEndSample)) < 8.0f)
        {
            dragMode = Drag::loopEnd;
            return;
        }
    }
    // A seek is only drawn while dragging and is reported on release.
    dragMode = Drag::seek;
    pendingSeek = true;
    pendingSeekSample = xToSourceSample (x);
    repaint();
}

void TimelineView::mouseDrag (const juce::MouseEvent& e)
{
    if (! hasSong())
        return;
    const auto sample = xToSourceSample (e.position.x);
    // Loop edge drags report every move, while a seek drag only moves the drawn playhead.
    if (dragMode == Drag::seek)
    {
        pendingSeekSample = sample;
        repaint();
    }
    else if (dragMode == Drag::loopStart)
    {
        if (onLoopStartMoved)
            onLoopStartMoved (sample);
    }
    else if (dragMode == Drag::loopEnd)
    {
        if (onLoopEndMoved)
            onLoopEndMoved (sample);
    }
}

void TimelineView::mouseUp (const juce::MouseEvent& e)
{
    if (! hasSong())
        return;
    // The seek goes to where the button was released.
    if (dragMode == Drag::seek && onSeek)
        onSeek (xToSourceSample (e.position.x));
    // Every release ends the gesture, whatever it was.
    dragMode = Drag::none;
    pendingSeek = false;
    repaint();
}

} // namespace cvt::tunewright
