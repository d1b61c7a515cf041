// CircularVisualiser: the practice player's centre panel. A glowing ring
// artwork turns slowly with the song, the current and next chord stand above
// the centre, the lyric ribbon runs across it, the playback speed sits below,
// and a 64-band spectrum runs along the bottom. The main editor pushes the
// engine's snapshot and the document into it on every timer tick; it never
// changes anything itself. It owns the LyricRibbon and holds the rule, shared
// with the lyric window, for which line to show when the lyrics are not timed.
#pragma once

#include "audio/TransportSnapshot.h"
#include "document/AnalysisState.h"
#include "document/ChordLabel.h"
#include "document/SongDocumentState.h"
#include "ui/lyrics/LyricRibbon.h"
#include "ui/theme/ThemePalette.h"
#include "ui/visualiser/CircularVisualiserCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

namespace cvt::tunewright
{

class PracticeEngine;
class SongDocument;

class CircularVisualiser : public juce::Component
{
public:
    // The panel's proportions for a given area.
    struct Geometry
    {
        float spectrumHeight = 0.0f;  // G: the band along the bottom
        float ringAreaHeight = 0.0f;  // F: everything above it
        float base = 0.0f;            // the radius the area would allow
        float radius = 0.0f;          // R: base held to 78 ... 195
        juce::Point<float> centre;
    };

    // Height of the ribbon's status line, given to the ribbon below its lane.
    static constexpr float ribbonStatusHeight = 18.0f;

    CircularVisualiser();
    ~CircularVisualiser() override;

    // hasSong: a song with samples is loaded. document may be null.
    void setSnapshot (const TransportSnapshot& snapshot, bool hasSong, const SongDocument* document,
                      AnalysisState analysisState, float progress, bool modelAvailable);
    void setTheme (const ThemePalette& palette);
    void setReducedMotion (bool on);
    // Chords are shown as heard: moved by the transpose, spelled for the key.
    void setChordTranspose (int semitones, AccidentalSpelling spelling);
    // The current and next chord labels the ring shows ("--" where there is none).
    std::pair<juce::String, juce::String> getShownChords() const;
    // Creates the ribbon on the engine and the document (replacing any earlier
    // one); both must outlive the visualiser. The ribbon starts hidden.
    void attachLyricRibbon (const PracticeEngine& engine, const SongDocument& document);

    LyricRibbon* getLyricRibbon() const noexcept { return ribbon.get(); }
    const ThemePalette& getTheme() const noexcept { return palette; }
    bool isReducedMotion() const noexcept { return reducedMotion; }
    const TransportSnapshot& getSnapshot() const noexcept { return snapshot; }

    static Geometry geometryFor (juce::Rectangle<float> bounds) noexcept;
    // The lyric lane across the centre: 40 pixels high.
    static juce::Rectangle<float> lyricRectFor (juce::Rectangle<float> bounds) noexcept;
    // Where the ribbon goes: the lyric lane with the status line under it.
    static juce::Rectangle<int> ribbonBoundsFor (juce::Rectangle<float> bounds) noexcept;

    // Turn of the ring artwork in radians: one turn per 8 seconds of song time,
    // still in reduced motion.
    static float ringAngleFor (const TransportSnapshot& snapshot, bool reducedMotion) noexcept;
    // Side of the ring artwork: 2.55 x the radius, pulsing by up to 5 % with the
    // level unless motion is reduced.
    static float ringSizeFor (float radius, float level, bool reducedMotion) noexcept;
    // Mean of the snapshot's waveform values: how loud the music is now.
    static float levelOf (const TransportSnapshot& snapshot) noexcept;

    // The line the lyric views show at a playback position: the active line, or
    // for lyrics without any timing the song divided evenly among the lines
    // (approximate set). -1 when there is none.
    static int resolveDisplayedLineIndex (const SongDocumentState& document, int64_t position, int64_t length,
                                          bool& approximate);
    static int resolveDisplayedLineIndex (const SongDocument& document, int64_t position, int64_t length,
                                          bool& approximate);

    // The text in the lyric panel when the ribbon is not shown; empty when it is.
    juce::String lyricPanelText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int chordSemitones = 0;
    AccidentalSpelling chordSpelling = AccidentalSpelling::sharps;
    bool documentHasLines() const noexcept;
    void updateRibbonVisibility();

    TransportSnapshot snapshot;
    bool hasSong = false;
    bool reducedMotion = false;
    const SongDocument* document = nullptr;
    AnalysisState analysisState = AnalysisState::Idle;
    float analysisProgress = -1.0f;
    bool modelAvailable = true;
    ThemePalette palette;
    CircularVisualiserCache cache;
    std::unique_ptr<LyricRibbon> ribbon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircularVisualiser)
};

} // namespace cvt::tunewright
