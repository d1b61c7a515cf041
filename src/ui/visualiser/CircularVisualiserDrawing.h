// The layers CircularVisualiser::paint draws, back to front, after the cached
// background and glow: ring artwork, chord read-out, lyric panel, speed
// read-out and spectrum. Each reads one Scene, the values of a single paint.
#pragma once

#include "ui/visualiser/CircularVisualiser.h"

namespace cvt::tunewright::VisualiserDrawing
{

struct Scene
{
    juce::Rectangle<float> bounds;
    CircularVisualiser::Geometry geometry;
    const TransportSnapshot& snapshot;
    const ThemePalette& palette;
    bool hasSong = false;
    bool reducedMotion = false;
    float level = 0.0f;       // mean waveform value with a song, else 0
    float brightness = 0.0f;  // the palette's brightness held to 0.35 ... 1
};

// Where the current and next chord labels go, for painting and for tests.
juce::Rectangle<float> currentChordBox (const CircularVisualiser::Geometry& geometry) noexcept;
juce::Rectangle<float> nextChordBox (const CircularVisualiser::Geometry& geometry) noexcept;

// Strength of the accent glow behind the ring (CircularVisualiserCache draws it).
float glowAlpha (const Scene& scene) noexcept;
void drawRing (juce::Graphics& g, const Scene& scene);
// current / next: the chord labels ("--" where there is none); ignored without a song.
void drawChords (juce::Graphics& g, const Scene& scene, const juce::String& current, const juce::String& next);
// panel: the area behind the lyrics; text: drawn in lyricRect when not empty.
void drawLyricPanel (juce::Graphics& g, const Scene& scene, juce::Rectangle<float> panel,
                     juce::Rectangle<float> lyricRect, const juce::String& text);
void drawSpeed (juce::Graphics& g, const Scene& scene);
void drawSpectrum (juce::Graphics& g, const Scene& scene);

} // namespace cvt::tunewright::VisualiserDrawing
