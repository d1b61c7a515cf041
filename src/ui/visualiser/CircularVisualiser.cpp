// CircularVisualiser: state, geometry, the displayed-line rule and the paint
// order; the layers themselves are in CircularVisualiserDrawing.cpp.
#include "ui/visualiser/CircularVisualiser.h"

#include "audio/PracticeEngine.h"
#include "document/DocumentQueries.h"
#include "document/SongDocument.h"
#include "ui/visualiser/CircularVisualiserDrawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cvt::tunewright
{

CircularVisualiser::CircularVisualiser() = default;

CircularVisualiser::~CircularVisualiser() = default;

// Stores everything the next paint needs and forwards the analysis state to the ribbon; the
// ribbon's visibility is recomputed here because both the song flag and the document can change
// with each call.
void CircularVisualiser::setSnapshot (const TransportSnapshot& newSnapshot, bool newHasSong,
                                      const SongDocument* newDocument, AnalysisState state, float progress,
                                      bool newModelAvailable)
{
    snapshot = newSnapshot;
    hasSong = newHasSong;
    document = newDocument;
    analysisState = state;
    analysisProgress = progress;
    modelAvailable = newModelAvailable;
    if (ribbon != nullptr)
        ribbon->setAnalysis (state, progress);
    updateRibbonVisibility();
    repaint();
}

void CircularVisualiser::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    if (ribbon != nullptr)
        ribbon->setTheme (palette);
    repaint();
}

void CircularVisualiser::setReducedMotion (bool on)
{
    reducedMotion = on;
    if (ribbon != nullptr)
        ribbon->setReducedMotion (on);
    repaint();
}

void CircularVisualiser::attachLyricRibbon (const PracticeEngine& engine, const SongDocument& lyricsDocument)
{
    // The old ribbon is detached before the unique_ptr replaces it, so this component never keeps
    // a child that has been destroyed.
    if (ribbon != nullptr)
        removeChildComponent (ribbon.get());
    // The new ribbon receives the current theme, motion setting and analysis state so it matches
    // the visualiser before it is first shown.
    ribbon = std::make_unique<LyricRibbon> (engine, lyricsDocument);
    ribbon->setTheme (palette);
    ribbon->setReducedMotion (reducedMotion);
    ribbon->setAnalysis (analysisState, analysisProgress);
    // It is added hidden; resized() gives it its bounds, then updateRibbonVisibility() decides
    // whether it shows.
    addChildComponent (*ribbon);
    resized();
    updateRibbonVisibility();
}

bool CircularVisualiser::documentHasLines() const noexcept
{
    return document != nullptr && ! document->getState().lines.empty();
}

void CircularVisualiser::updateRibbonVisibility()
{
    if (ribbon != nullptr)
        ribbon->setVisible (hasSong && documentHasLines());
}

// Example for a 600 x 400 area: spectrumHeight = clamp(76, 64, 118) = 76, ringAreaHeight = 400 -
// 76 - 8 = 316, base = min(135.9, 204) = 135.9, radius = 135.9, centre 158 below the top.
CircularVisualiser::Geometry CircularVisualiser::geometryFor (juce::Rectangle<float> bounds) noexcept
{
    Geometry geometry;
    const float w = bounds.getWidth(), h = bounds.getHeight();
    geometry.spectrumHeight = std::clamp (0.19f * h, 64.0f, 118.0f);
    geometry.ringAreaHeight = h - geometry.spectrumHeight - 8.0f;
    geometry.base = std::min (0.43f * geometry.ringAreaHeight, 0.34f * w);
    geometry.radius = std::clamp (geometry.base, 78.0f, 195.0f);
    geometry.centre = { bounds.getX() + 0.5f * w, bounds.getY() + 0.5f * geometry.ringAreaHeight };
    return geometry;
}

juce::Rectangle<float> CircularVisualiser::lyricRectFor (juce::Rectangle<float> bounds) noexcept
{
    const auto geometry = geometryFor (bounds);
    // The lane is as wide as the unpulsed ring (2.55 x radius), kept 24 px from each side and
    // never negative; with radius 135.9 in a 600-wide area it is about 346.5 px wide and 40 px
    // tall, centred on the ring.
    const float w = std::max (0.0f, std::min (2.55f * geometry.radius, bounds.getWidth() - 48.0f));
    return { geometry.centre.x - 0.5f * w, geometry.centre.y - 20.0f, w, 40.0f };
}

juce::Rectangle<int> CircularVisualiser::ribbonBoundsFor (juce::Rectangle<float> bounds) noexcept
{
    const auto lane = lyricRectFor (bounds);
    // The ribbon takes the lyric lane plus its status line underneath, rounded to whole pixels.
    return lane.withHeight (lane.getHeight() + ribbonStatusHeight).toNearestInt();
}

float CircularVisualiser::ringAngleFor (const TransportSnapshot& s, bool reduced) noexcept
{
    if (reduced || s.sampleRate <= 0.0)
        return 0.0f;
    // One full turn every 8 seconds of playback: at 44100 Hz, sample 441000 is 10 s, 1.25 turns,
    // and the fractional 0.25 gives an angle of pi/2.
    const double turns = (double) s.playheadSample / s.sampleRate * 0.125;
    return (float) (juce::MathConstants<double>::twoPi * (turns - std::floor (turns)));
}

float CircularVisualiser::ringSizeFor (float radius, float level, bool reduced) noexcept
{
    // Level pulses the ring by up to 5 %: radius 100 at level 1 gives 267.75, while reduced motion
    // keeps it at 255.
    return 2.55f * radius * (reduced ? 1.0f : 1.0f + 0.05f * level);
}

float CircularVisualiser::levelOf (const TransportSnapshot& s) noexcept
{
    // The level is the mean of the snapshot's waveform values.
    return std::accumulate (s.waveform.begin(), s.waveform.end(), 0.0f) / (float) s.waveform.size();
}

int CircularVisualiser::resolveDisplayedLineIndex (const SongDocumentState& state, int64_t position,
                                                   int64_t length, bool& approximate)
{
    approximate = false;
    const int count = (int) state.lines.size();
    const int active = findActiveLineIndex (state, position);
    // A line that matches the playhead always wins and is exact.
    if (active >= 0 && active < count)
        return active;
    if (count == 0)
        return -1;
    // If any line carries timing, no position is guessed for the others and nothing is shown.
    if (std::any_of (state.lines.begin(), state.lines.end(), [] (const LyricLine& l) { return l.startSample.has_value(); }))
        return -1;

    approximate = true;
    if (length <= 0 || count == 1)
        return 0;
    // With no timing at all, the line is picked by proportion: 10 lines at 45 % of the song give
    // index 4; the 0.999999 cap keeps position == length from reaching index 10.
    const double fraction = std::clamp ((double) position / (double) length, 0.0, 0.999999);
    return std::min (count - 1, (int) (fraction * (double) count));
}

int CircularVisualiser::resolveDisplayedLineIndex (const SongDocument& doc, int64_t position, int64_t length,
                                                   bool& approximate)
{
    return resolveDisplayedLineIndex (doc.getState(), position, length, approximate);
}

juce::String CircularVisualiser::lyricPanelText() const
{
    // The messages are checked in order, so a missing song hides any analysis status.
    if (! hasSong)
        return "Load a song to practise its lyrics and chords";
    // Empty when lines exist, since the ribbon shows them instead.
    if (documentHasLines())
        return {};
    if (analysisState == AnalysisState::Queued)
        return "Lyrics queued for automatic transcription...";
    if (analysisState == AnalysisState::Processing)
    {
        // Negative progress shows 0 % and values above 1 show 100 %; 0.374 shows 37 %.
        const int percent = analysisProgress < 0.0f ? 0 : juce::roundToInt (std::min (analysisProgress, 1.0f) * 100.0f);
        return "Lyrics analysing (" + juce::String (percent) + "%)...";
    }
    if (! modelAvailable)
        return "Auto-lyrics: download Whisper model (~142 MB) or open Lyrics";
    return "Open Lyrics to import or edit";
}

void CircularVisualiser::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (bounds.isEmpty())
        return;

    // Layers are painted back to front, so each later call draws over the earlier ones.
    cache.drawBackground (g, getLocalBounds(), palette);

    const VisualiserDrawing::Scene scene { bounds,
                                           geometryFor (bounds),
                                           snapshot,
                                           palette,
                                           hasSong,
                                           reducedMotion,
                                           hasSong ? levelOf (snapshot) : 0.0f,
                                           std::clamp (palette.brightness, 0.35f, 1.0f) };
    cache.drawGlow (g, scene.geometry.centre, scene.geometry.radius, palette.primaryAccent(),
                    VisualiserDrawing::glowAlpha (scene));
    VisualiserDrawing::drawRing (g, scene);

    const auto [current, next] = getShownChords();
    VisualiserDrawing::drawChords (g, scene, current, next);

    // The panel also covers the ribbon's status line while the ribbon shows.
    const auto lyricRect = lyricRectFor (bounds);
    const bool ribbonShown = ribbon != nullptr && ribbon->isVisible();
    const auto panelArea = ribbonShown ? lyricRect.withHeight (lyricRect.getHeight() + ribbonStatusHeight) : lyricRect;
    // While the ribbon is shown the panel gets no text, so it only backs the ribbon.
    VisualiserDrawing::drawLyricPanel (g, scene, panelArea.expanded (8.0f, 2.0f), lyricRect,
                                       ribbonShown ? juce::String() : lyricPanelText());

    VisualiserDrawing::drawSpeed (g, scene);
    VisualiserDrawing::drawSpectrum (g, scene);
}

void CircularVisualiser::setChordTranspose (int semitones, AccidentalSpelling spelling)
{
    // An unchanged transpose and spelling cause no repaint.
    if (semitones == chordSemitones && spelling == chordSpelling)
        return;
    chordSemitones = semitones;
    chordSpelling = spelling;
    repaint();
}

std::pair<juce::String, juce::String> CircularVisualiser::getShownChords() const
{
    // Without a song or document both chord slots show "--".
    if (! hasSong || document == nullptr)
        return { "--", "--" };
    const auto [current, next] = document->getCurrentAndNextChord (snapshot.playheadSample);
    return { transposeChordLabel (current, chordSemitones, chordSpelling),
             transposeChordLabel (next, chordSemitones, chordSpelling) };
}

void CircularVisualiser::resized()
{
    // The ribbon is the only child placed here.
    if (ribbon != nullptr)
        ribbon->setBounds (ribbonBoundsFor (getLocalBounds().toFloat()));
}

} // namespace cvt::tunewright
