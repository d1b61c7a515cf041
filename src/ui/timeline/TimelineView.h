// TimelineView: the strip along the bottom of the main window. The waveform
// view shows a chord lane above a zoomable overview of the song with the A-B
// loop and the playhead (click or drag to seek, drag the loop markers, click a
// chord to jump to it); the stems view keeps the chord lane and lists the stem
// slots, each with mute / solo buttons, a gain control, a time-offset nudge, a
// level meter and a small waveform, under a header with the output gain, the
// output meter and the clip indicator. The view only draws
// copies of what the editor pushes in and reports gestures through its
// callbacks; it never changes the engine itself.
#pragma once

#include "audio/AudioFileData.h"
#include "audio/StemSet.h"
#include "audio/TransportSnapshot.h"
#include "document/ChordLabel.h"
#include "document/SongDocumentState.h"
#include "ui/theme/ThemePalette.h"
#include "ui/timeline/GainControl.h"
#include "ui/timeline/LevelMeter.h"
#include "ui/timeline/OffsetNudge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace cvt::tunewright
{

class TimelineView : public juce::Component
{
public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 16.0;
    static constexpr int stemRowHeight = 30;
    static constexpr int stemNameRight = 84;       // clicks left of this choose the lyric source
    // A stem row's controls from left to right, then its waveform.
    static constexpr int stemGainLeft = 150;
    static constexpr int stemGainWidth = 84;
    static constexpr int stemNudgeLeft = 240;
    static constexpr int stemNudgeWidth = 96;
    static constexpr int stemMeterLeft = 342;
    static constexpr int stemMeterWidth = 64;
    static constexpr int stemWaveformLeft = 414; // x where a stem row's waveform starts

    TimelineView();
    ~TimelineView() override;

    // Unset callbacks make their gestures do nothing.
    std::function<void (int64_t sample)> onSeek;
    std::function<void (int64_t sample)> onLoopStartMoved;
    std::function<void (int64_t sample)> onLoopEndMoved;
    std::function<void (int slot, bool muted)> onStemMuteToggled;
    std::function<void (int slot, bool solo)> onStemSoloToggled;
    std::function<void (int slot)> onLoadStemSlot;
    std::function<void (int slot)> onLyricSourceSlotChosen;
    std::function<void()> onImportAllStems;
    std::function<void()> onPlayAllStems;
    std::function<void (double zoom)> onZoomChanged;
    std::function<void (bool shown)> onStemsViewChanged;
    // A drag of a gain control (or a double-click, back to 0 dB) is one
    // gesture: started, each value on the way, ended.
    std::function<void (int slot)> onStemGainGestureStarted;
    std::function<void (int slot, float gain)> onStemGainChanged;
    std::function<void (int slot)> onStemGainGestureEnded;
    std::function<void (int slot, double ms)> onStemOffsetChosen;
    std::function<void()> onOutputGainGestureStarted;
    std::function<void (float gain)> onOutputGainChanged;
    std::function<void()> onOutputGainGestureEnded;
    std::function<void()> onResetClipIndicator;

    void setSong (AudioFileDataPtr song);
    // Only the chord segments are read; the pointer must outlive its use here.
    void setDocument (const SongDocumentState* document);
    // Chords are drawn as heard: moved by the transpose, spelled for the key.
    void setChordTranspose (int semitones, AccidentalSpelling spelling);
    std::pair<int, AccidentalSpelling> getChordTranspose() const noexcept { return { chordSemitones, chordSpelling }; }
    void setStemSet (const StemSet& stemSet);
    // Also feeds the meters (stem peaks, output peaks) and the clip indicator.
    void setSnapshot (const TransportSnapshot& snapshot);
    void setOutputGain (float gain);
    // The clip flag was cleared: the indicator stays dark until a snapshot
    // published after now says it clipped again.
    void noteClipIndicatorCleared();
    void setLyricAnalysisSource (std::optional<int> slot, const juce::String& label, bool valid);
    void setZoom (double zoom);
    void setShowStemsView (bool shown);
    void setTheme (const ThemePalette& palette);

    double getZoom() const noexcept { return zoom; }
    bool isShowingStemsView() const noexcept { return showStemsView; }
    bool isClipIndicatorLit() const noexcept { return clipLit; }
    const ThemePalette& getTheme() const noexcept { return palette; }

    juce::Rectangle<float> waveformArea() const;
    juce::Rectangle<float> chordLaneArea() const;
    std::pair<int64_t, int64_t> visibleSampleRange() const;
    int64_t xToSourceSample (float x) const;
    float sourceSampleToX (int64_t sample) const;
    std::vector<int> computeVisibleStemSlots() const;
    void updateSourceModeLabel();

    // For the editor's layout and for tests.
    juce::TextButton& getWaveformButton() noexcept { return waveformButton; }
    juce::TextButton& getStemsButton() noexcept { return stemsButton; }
    juce::TextButton& getZoomOutButton() noexcept { return zoomOutButton; }
    juce::TextButton& getZoomInButton() noexcept { return zoomInButton; }
    juce::TextButton& getImportStemsButton() noexcept { return importStemsButton; }
    juce::TextButton& getPlayAllButton() noexcept { return playAllButton; }
    juce::TextButton& getMuteButton (int slot) { return *muteButtons.at ((size_t) slot); }
    juce::TextButton& getSoloButton (int slot) { return *soloButtons.at ((size_t) slot); }
    GainControl& getGainControl (int slot) { return *gainControls.at ((size_t) slot); }
    OffsetNudge& getOffsetNudge (int slot) { return *offsetNudges.at ((size_t) slot); }
    LevelMeter& getStemMeter (int slot) { return *stemMeters.at ((size_t) slot); }
    GainControl& getOutputGainControl() noexcept { return outputGainControl; }
    LevelMeter& getOutputMeter() noexcept { return outputMeter; }
    juce::TextButton& getClipButton() noexcept { return clipButton; }
    juce::Label& getSourceLabel() noexcept { return sourceLabel; }
    juce::Viewport& getStemViewport() noexcept { return stemViewport; }
    juce::Component& getStemList() noexcept;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    class StemListContent;
    friend class StemListContent;

    int64_t songLength() const noexcept;
    bool hasSong() const noexcept { return songLength() > 0; }
    bool isSlotLoaded (int slot) const;
    bool isLyricSourceSlot (int slot) const noexcept { return lyricSlot.has_value() && *lyricSlot == slot; }
    void paintWaveform (juce::Graphics& g, juce::Rectangle<float> area, int64_t start, int64_t span) const;
    void applyToggleColours();
    void applyClipColours();
    double songRate() const noexcept;
    juce::Rectangle<float> outputCaptionArea() const;

    AudioFileDataPtr song;
    const SongDocumentState* document = nullptr;
    std::array<StemChannelState, stemSlotCount> stems {};
    std::optional<int> lyricSlot;
    juce::String lyricLabel;
    bool lyricValid = false;
    TransportSnapshot snapshot;
    ThemePalette palette;
    double zoom = 1.0;
    bool showStemsView = false;
    int chordSemitones = 0;
    AccidentalSpelling chordSpelling = AccidentalSpelling::sharps;

    juce::TextButton waveformButton { "Waveform" };
    juce::TextButton stemsButton { "Stems" };
    juce::TextButton zoomOutButton { "-" };
    juce::TextButton zoomInButton { "+" };
    juce::TextButton importStemsButton { "+ Stems" };
    juce::TextButton playAllButton { "All" };
    juce::Label sourceLabel;
    juce::Viewport stemViewport;
    std::unique_ptr<StemListContent> stemList;
    std::array<std::unique_ptr<juce::TextButton>, stemSlotCount> muteButtons;
    std::array<std::unique_ptr<juce::TextButton>, stemSlotCount> soloButtons;
    std::array<std::unique_ptr<GainControl>, stemSlotCount> gainControls;
    std::array<std::unique_ptr<OffsetNudge>, stemSlotCount> offsetNudges;
    std::array<std::unique_ptr<LevelMeter>, stemSlotCount> stemMeters;
    GainControl outputGainControl;
    LevelMeter outputMeter { 2 };
    juce::TextButton clipButton { "CLIP" };
    bool clipLit = false;
    double clipClearedAtMs = -1.0; // snapshots published up to then do not light the indicator

    enum class Drag
    {
        none,
        seek,
        loopStart,
        loopEnd
    };
    Drag dragMode = Drag::none;
    bool pendingSeek = false;
    int64_t pendingSeekSample = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineView)
};

} // namespace cvt::tunewright
