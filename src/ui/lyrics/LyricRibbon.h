// LyricRibbon: one horizontal line of lyrics that scrolls under a fixed anchor
// while the song plays, karaoke style. The word being sung fills with colour
// from left to right (cyan when its timing is trusted, amber when it awaits
// review), sung words dim, untimed words are muted, and a status line under the
// lane says what is happening while nothing is sung. It lives inside the
// CircularVisualiser, which creates, places and shows it; it redraws on every
// display refresh (its own vertical-blank attachment), independently of the
// editor's 30 Hz timer, from the engine's snapshot through the lyric timeline,
// the scroll map and the smoothed transport clock.
#pragma once

#include "document/AnalysisState.h"
#include "audio/TransportSnapshot.h"
#include "presentation/LyricTimeline.h"
#include "presentation/ScrollMap.h"
#include "presentation/TransportClock.h"
#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace cvt::tunewright
{

class PracticeEngine;
class SongDocument;

class LyricRibbon : public juce::Component
{
public:
    static constexpr float defaultFontSize = 25.0f;
    static constexpr float minimumFontSize = 14.0f;
    static constexpr float maximumFontSize = 64.0f;
    static constexpr float laneHeight = 40.0f;          // the lyric lane; below it the status line
    static constexpr float anchorFraction = 0.38f;      // where the camera's x stands, of the width
    static constexpr int64_t noPosition = std::numeric_limits<int64_t>::min();

    // Both must outlive the ribbon (the processor owns them).
    LyricRibbon (const PracticeEngine& engine, const SongDocument& document);
    ~LyricRibbon() override;

    void setTheme (const ThemePalette& palette);
    void setReducedMotion (bool on);
    void setAnalysis (AnalysisState state, float progress);
    void setFontSize (float size);

    // One display refresh: reads the engine's snapshot and the clock's time.
    void tick();
    // tick's work on a given snapshot at a given time (the high-resolution
    // millisecond counter); what the tests drive.
    void advance (const TransportSnapshot& snapshot, double nowMs);

    void rebuild();
    void rebuildIfNeeded();
    float reducedCameraX (const lyrics::Region& region) const;
    juce::String statusText (const lyrics::Region& region, int64_t position) const;

    // The camera and the word boxes of the next paint, in local coordinates.
    float cameraXAt (int64_t position) const;
    juce::Rectangle<float> wordBounds (int wordIndex) const;

    const ThemePalette& getTheme() const noexcept { return palette; }
    bool isReducedMotion() const noexcept { return reducedMotion; }
    float getFontSize() const noexcept { return fontSize; }
    AnalysisState getAnalysisState() const noexcept { return analysisState; }
    float getAnalysisProgress() const noexcept { return analysisProgress; }
    int64_t getShownPosition() const noexcept { return shownPosition; }
    const lyrics::LyricTimeline& getTimeline() const noexcept { return timeline; }
    const lyrics::ScrollMap& getScrollMap() const noexcept { return scrollMap; }
    const std::vector<float>& getWordLeftX() const noexcept { return wordLeftX; }
    const std::vector<float>& getWordRightX() const noexcept { return wordRightX; }
    const std::vector<float>& getPhraseX() const noexcept { return phraseX; }

    void paint (juce::Graphics& g) override;

private:
    struct WordWidthHash
    {
        size_t operator() (const juce::String& text) const noexcept { return (size_t) text.hash(); }
    };

    float wordWidth (const juce::Font& font, const juce::String& text);
    void paintWords (juce::Graphics& g, const lyrics::Region& region, int64_t t, float shift, float lane) const;
    void paintEdgeFades (juce::Graphics& g, float lane) const;

    const PracticeEngine& engine;
    const SongDocument& document;
    ThemePalette palette;
    bool reducedMotion = false;
    AnalysisState analysisState = AnalysisState::Idle;
    float analysisProgress = -1.0f;
    float fontSize = defaultFontSize;

    lyrics::TransportClock clock;
    lyrics::LyricTimeline timeline;
    lyrics::ScrollMap scrollMap;
    std::vector<float> wordLeftX, wordRightX;
    std::vector<float> phraseX;
    // Text widths at builtFontSize: an edit re-measures only the words it changed.
    std::unordered_map<juce::String, float, WordWidthHash> wordWidths;

    uint64_t builtRevision = 0;
    float builtFontSize = 0.0f;
    double builtSampleRate = 0.0;
    bool dirty = true;

    double lastSnapshotTimeMs = -1.0;
    double sampleRate = 44100.0;
    double speed = 1.0;
    bool playing = false;
    int64_t shownPosition = noPosition;

    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricRibbon)
};

} // namespace cvt::tunewright
