// LyricRibbon; see LyricRibbon.h.
#include "ui/lyrics/LyricRibbon.h"

#include "audio/PracticeEngine.h"
#include "document/SampleMath.h"
#include "document/SongDocument.h"
#include "presentation/LyricAdaptation.h"
#include "ui/lyrics/LyricRibbonStatus.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr float edgeMargin = 6.0f;        // words this far outside are still drawn (italic overhangs)
constexpr float phraseGapSpaces = 3.5f;   // extra room between phrases, in spaces
constexpr float statusFontHeight = 12.5f;

// The same font is built for measuring in rebuild and for drawing in paintWords, so laid-out
// widths match drawn text.
juce::Font wordFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}
} // namespace

LyricRibbon::LyricRibbon (const PracticeEngine& engineToRead, const SongDocument& documentToRead)
    : engine (engineToRead), document (documentToRead), vblank (this, [this] { tick(); })
{
    // Clicks pass through to whatever is underneath, and the ribbon is not opaque, so the parent's
    // background shows behind the words.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

LyricRibbon::~LyricRibbon() = default;

void LyricRibbon::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    repaint();
}

void LyricRibbon::setReducedMotion (bool on)
{
    reducedMotion = on;
    repaint();
}

void LyricRibbon::setAnalysis (AnalysisState state, float progress)
{
    // Skips the repaint when the state is unchanged and progress moved by less than half a
    // percent, such as 0.401 to 0.404.
    if (state == analysisState && std::abs (progress - analysisProgress) < 0.005f)
        return;
    analysisState = state;
    analysisProgress = progress;
    repaint();
}

void LyricRibbon::setFontSize (float size)
{
    // Clamps to the allowed range and marks the layout dirty so the next advance re-measures every
    // word.
    fontSize = std::clamp (size, minimumFontSize, maximumFontSize);
    dirty = true;
    repaint();
}

void LyricRibbon::tick()
{
    // Reads the live snapshot and clock here; advance takes both as arguments, so it can also be
    // driven with given values.
    advance (engine.getSnapshot(), juce::Time::getMillisecondCounterHiRes());
}

void LyricRibbon::advance (const TransportSnapshot& snapshot, double nowMs)
{
    // A timestamped snapshot is one report; one without a timestamp (before the
    // audio device ran) is taken afresh every refresh.
    if (snapshot.publishedAtMs <= 0.0 || snapshot.publishedAtMs != lastSnapshotTimeMs)
    {
        // Remembers the timestamp so the same report is not fed to the clock twice.
        lastSnapshotTimeMs = snapshot.publishedAtMs;
        clock.onSample (lyrics::clockSampleFrom (snapshot, nowMs));
    }
    // A missing or zero rate falls back to 44100 so layout and timing settings always get a
    // positive rate.
    sampleRate = snapshot.sampleRate > 0.0 ? snapshot.sampleRate : 44100.0;
    speed = snapshot.speed;
    playing = snapshot.isPlaying;

    // The layout depends on the rate just read, so the rebuild check comes after it.
    rebuildIfNeeded();

    // The document's global lyric offset is taken off the clock position, so a positive offset
    // shows an earlier point in the lyrics.
    const int64_t p = saturatingSubtract (clock.positionAt (nowMs), document.getState().globalLyricOffsetSamples);
    // Repaints only when the shown position moved, so a paused ribbon costs no paint per refresh.
    if (p == shownPosition)
        return;
    shownPosition = p;
    repaint();
}

void LyricRibbon::rebuildIfNeeded()
{
    if (dirty || document.getRevision() != builtRevision || fontSize != builtFontSize
        || sampleRate != builtSampleRate)
        rebuild();
}

float LyricRibbon::wordWidth (const juce::Font& font, const juce::String& text)
{
    // Widths are cached by text, so a repeated word is measured once per font size.
    const auto found = wordWidths.find (text);
    if (found != wordWidths.end())
        return found->second;
    const float width = juce::GlyphArrangement::getStringWidth (font, text);
    wordWidths.emplace (text, width);
    return width;
}

void LyricRibbon::rebuild()
{
    // The cache is cleared only when the font size changed; rebuilds for a new revision or rate
    // keep the measured widths.
    if (fontSize != builtFontSize)
        wordWidths.clear();
    dirty = false;
    builtRevision = document.getRevision();
    builtFontSize = fontSize;
    builtSampleRate = sampleRate;

    auto adapted = lyrics::adaptLines (document.getState().lines);
    timeline.build (std::move (adapted.words), std::move (adapted.phrases), lyrics::defaultSettings (sampleRate),
                    adapted.validatedGaps);

    const auto font = wordFont (fontSize);
    // The space width separates words, and 3.5 times it separates phrases.
    const float space = wordWidth (font, " ");
    const auto& words = timeline.getWords();
    wordLeftX.assign (words.size(), 0.0f);
    wordRightX.assign (words.size(), 0.0f);
    phraseX.clear();

    // x only grows across the song: with a space of 4 and two 10 px words in one phrase, they sit
    // at 0-10 and 14-24, x becomes 28, and a word starting a new phrase begins at 28 + 14 = 42.
    float x = 0.0f;
    int32_t phrase = -1;
    for (size_t i = 0; i < words.size(); ++i)
    {
        const auto& w = words[i];
        if (w.phraseIndex != phrase)
        {
            if (phrase >= 0)
                x += phraseGapSpaces * space;
            if (w.phraseIndex >= 0)
            {
                // Skipped phrase numbers are filled with the current x, so a phrase with no words
                // maps to where the next present phrase starts.
                if ((size_t) w.phraseIndex >= phraseX.size())
                    phraseX.resize ((size_t) w.phraseIndex + 1, x);
                phraseX[(size_t) w.phraseIndex] = x;
            }
            phrase = w.phraseIndex;
        }
        wordLeftX[i] = x;
        wordRightX[i] = x + wordWidth (font, w.text);
        x = wordRightX[i] + space;
    }

    scrollMap.build (timeline, wordLeftX, wordRightX, lyrics::defaultScrollParams (sampleRate));
    // Clearing the shown position makes the next advance repaint even if the clock has not moved.
    shownPosition = noPosition;
}

// In reduced motion the camera jumps from phrase to phrase: it takes the start of the phrase
// holding the current word, else the next word, else the previous word, else word 0.
float LyricRibbon::reducedCameraX (const lyrics::Region& region) const
{
    const auto& words = timeline.getWords();
    if (words.empty())
        return 0.0f;
    int32_t chosen = region.kind == lyrics::RegionKind::InWord ? region.word : -1;
    if (chosen < 0)
        chosen = region.nextWord;
    if (chosen < 0)
        chosen = region.previousWord;
    if (chosen < 0 || (size_t) chosen >= words.size())
        chosen = 0;
    const int32_t phrase = words[(size_t) chosen].phraseIndex;
    if (phrase >= 0 && (size_t) phrase < phraseX.size())
        return phraseX[(size_t) phrase];
    // A word outside any phrase falls back to its own left edge.
    return (size_t) chosen < wordLeftX.size() ? wordLeftX[(size_t) chosen] : 0.0f;
}

juce::String LyricRibbon::statusText (const lyrics::Region& region, int64_t position) const
{
    return ribbonStatusText (timeline, region, position, { sampleRate, speed, analysisState, analysisProgress });
}

float LyricRibbon::cameraXAt (int64_t position) const
{
    // Makes the same camera choice as paint, so wordBounds matches what is drawn.
    return reducedMotion ? reducedCameraX (timeline.regionAt (position)) : scrollMap.cameraXAt (position);
}

juce::Rectangle<float> LyricRibbon::wordBounds (int wordIndex) const
{
    if (wordIndex < 0 || (size_t) wordIndex >= wordLeftX.size())
        return {};
    // Before any position is known, words are placed as at position 0.
    const int64_t t = shownPosition == noPosition ? 0 : shownPosition;
    const auto bounds = getLocalBounds().toFloat();
    // The shift puts the camera's x at anchorFraction of the width, so a word whose left edge
    // equals the camera x starts at that anchor point.
    const float shift = bounds.getX() + anchorFraction * bounds.getWidth() - cameraXAt (t);
    const float left = shift + wordLeftX[(size_t) wordIndex];
    const float right = shift + wordRightX[(size_t) wordIndex];
    // The height is limited to the word lane; an out-of-range index gives an empty rectangle.
    return { left, bounds.getY(), right - left, std::min (bounds.getHeight(), laneHeight) };
}

void LyricRibbon::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // With no words or no area nothing is drawn, not even the status line.
    if (timeline.getWords().empty() || bounds.isEmpty())
        return;

    const int64_t t = shownPosition == noPosition ? 0 : shownPosition;
    const auto region = timeline.regionAt (t);
    const float camera = reducedMotion ? reducedCameraX (region) : scrollMap.cameraXAt (t);
    // Words use a lane at the top; the status line only appears in height left over below it.
    const float lane = std::min (bounds.getHeight(), laneHeight);
    const float shift = bounds.getX() + anchorFraction * bounds.getWidth() - camera;

    paintWords (g, region, t, shift, lane);
    paintEdgeFades (g, lane);

    const auto status = statusText (region, t);
    if (status.isNotEmpty() && bounds.getHeight() > lane)
    {
        g.setColour (palette.textMuted.withAlpha (0.95f));
        g.setFont (juce::FontOptions (statusFontHeight));
        g.drawText (status, bounds.withTrimmedTop (lane), juce::Justification::centred, true);
    }
}

void LyricRibbon::paintWords (juce::Graphics& g, const lyrics::Region& region, int64_t t, float shift,
                              float lane) const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto& words = timeline.getWords();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth();
    g.setFont (wordFont (fontSize));

    // Word edges only grow along the line, so the first visible word is found by
    // a binary search instead of a walk over every line of the song.
    const float firstVisibleRight = x - edgeMargin - shift;
    // Binary search for the first word whose right edge reaches the left margin.
    auto i = (size_t) (std::lower_bound (wordRightX.begin(), wordRightX.end(), firstVisibleRight) - wordRightX.begin());
    for (; i < words.size(); ++i)
    {
        const float left = shift + wordLeftX[i];
        const float right = shift + wordRightX[i];
        if (right < x - edgeMargin)
            continue;
        // Later words lie further right, so the loop stops at the first one past the right margin.
        if (left > x + w + edgeMargin)
            break;

        const auto& word = words[i];
        const bool timed = lyrics::isTimed (word);
        juce::Colour colour = palette.textMuted;
        // Untimed words stay muted; a timed word is primary until the position reaches its end,
        // then dimmed.
        if (timed)
            colour = t < *word.end ? palette.textPrimary : palette.textSecondary.withAlpha (0.5f);
        // The box is 4 px wider than the measured text, giving the last glyph room inside the box.
        const juce::Rectangle<float> box (left, y, right - left + 4.0f, lane);
        g.setColour (colour);
        g.drawText (word.text, box, juce::Justification::centredLeft, false);

        // The sung word is drawn again in the highlight colour, clipped to its progress so it
        // fills left to right: left 100, width 40 and progress 0.25 clip to 100-110. Uncertain
        // timing uses amber instead of cyan.
        if (region.kind == lyrics::RegionKind::InWord && region.word == (int32_t) i)
        {
            const auto highlight = word.timingState == lyrics::TimingState::Uncertain ? palette.accentAmber
                                                                                      : palette.accentCyan;
            const double progress = std::clamp (region.progress, 0.0, 1.0);
            const int clipLeft = (int) std::floor (left);
            const int clipRight = (int) std::ceil ((double) left + (double) (right - left) * progress);
            // Save and restore keep the progress clip on the overdraw only.
            g.saveState();
            g.reduceClipRegion (clipLeft, (int) std::floor (y), clipRight - clipLeft, (int) std::ceil (lane));
            g.setColour (highlight);
            g.drawText (word.text, box, juce::Justification::centredLeft, false);
            g.restoreState();
            g.setColour (highlight.withAlpha (0.75f));
            // A 2 px underline, 6 px above the lane's bottom, spans the whole word regardless of
            // progress.
            g.fillRect (juce::Rectangle<float> (left, y + lane - 6.0f, right - left, 2.0f));
        }
    }
}

void LyricRibbon::paintEdgeFades (juce::Graphics& g, float lane) const
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth();
    // Fades take 12 % of the width up to 48 px: a 300 px ribbon gets 36 px, and a 1000 px one gets
    // 48.
    const float f = std::min (0.12f * w, 48.0f);
    if (f <= 0.0f)
        return;
    // Each fade runs from 90 % background at the outer edge to clear inward and covers only the
    // lane, so the status line is not faded.
    const auto opaque = palette.background.withAlpha (0.9f);
    const auto clear = palette.background.withAlpha (0.0f);
    g.setGradientFill (juce::ColourGradient (opaque, x, y, clear, x + f, y, false));
    g.fillRect (juce::Rectangle<float> (x, y, f, lane));
    g.setGradientFill (juce::ColourGradient (clear, x + w - f, y, opaque, x + w, y, false));
    g.fillRect (juce::Rectangle<float> (x + w - f, y, f, lane));
}

} // namespace cvt::tunewright
