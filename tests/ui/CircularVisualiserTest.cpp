// CircularVisualiser: geometry and the ribbon's place, the displayed-line rule
// for untimed lyrics, when the ribbon shows, the lyric panel's texts, the chord
// read-out's colours, the ring's turn and pulse (still in reduced motion), the
// spectrum, nothing drawn for an empty panel, and the cached background and
// glow against drawing them directly.
#include "ui/visualiser/CircularVisualiser.h"
#include "ThemeTestSupport.h"

#include "audio/PracticeEngine.h"
#include "document/SongDocument.h"
#include "ui/visualiser/CircularVisualiserDrawing.h"
#include "ui/theme/ThemeAssets.h"

#include <algorithm>

namespace cvt::tunewright
{
namespace
{
// Every helper converts seconds with this one rate, and playingAt stores it as the snapshot's
// sampleRate, so sample positions and the rate always agree.
constexpr double rate = 44100.0;

// Rounds to the nearest sample. For example, 5.5 s gives 242550 and 9.0 s gives 396900.
int64_t at (double seconds)
{
    return (int64_t) std::llround (seconds * rate);
}

// Only the text is set; timing fields keep their defaults. resolveDisplayedLineIndex treats such
// lines as approximate and spreads them over the song.
LyricLine untimedLine (const char* text)
{
    LyricLine l;
    l.text = text;
    return l;
}

// TimingLevel::Line is what makes the displayed-line rule pick this line only while the playhead
// lies between its start and end samples.
LyricLine timedLine (const char* text, double start, double end)
{
    LyricLine l;
    l.text = text;
    l.startSample = at (start);
    l.endSample = at (end);
    l.timingLevel = TimingLevel::Line;
    return l;
}

// The chord tests join segments end to start and sample only inside a segment, never on a shared
// boundary.
ChordSegment chord (const char* label, double start, double end)
{
    ChordSegment c;
    c.label = label;
    c.startSample = at (start);
    c.endSample = at (end);
    return c;
}

// Length, rate and publish time are fixed, so successive pushes differ only in playhead position,
// which drives the ring angle and the chord read-out.
TransportSnapshot playingAt (double seconds)
{
    TransportSnapshot s;
    s.playheadSample = at (seconds);
    s.numSamples = at (200.0);
    s.sampleRate = rate;
    s.isPlaying = true;
    s.publishedAtMs = 1000.0;
    return s;
}

// The ribbon is attached in the constructor after the size is set. The first ribbon test expects
// its bounds for a 900×600 panel before any resize.
class Visualiser : public ::testing::Test
{
protected:
    Visualiser()
    {
        visualiser.setSize (900, 600);
        visualiser.attachLyricRibbon (engine, document);
    }

    // The defaults mean a loaded song, idle analysis, progress -1 (none reported) and an available
    // model. The fixture's own document is always passed.
    void push (const TransportSnapshot& snapshot, bool hasSong = true, AnalysisState state = AnalysisState::Idle,
               float progress = -1.0f, bool modelAvailable = true)
    {
        visualiser.setSnapshot (snapshot, hasSong, &document, state, progress, modelAvailable);
    }

    // The engine and document are declared before the visualiser. They are therefore built before
    // it and destroyed after it, so they outlive the ribbon attached to them.
    PracticeEngine engine;
    SongDocument document;
    CircularVisualiser visualiser;
};

//==============================================================================
TEST (VisualiserGeometry, FollowsThePanelSize)
{
    const auto g = CircularVisualiser::geometryFor ({ 0.0f, 0.0f, 900.0f, 600.0f });
    EXPECT_FLOAT_EQ (g.spectrumHeight, 114.0f);
    EXPECT_FLOAT_EQ (g.ringAreaHeight, 478.0f);
    EXPECT_NEAR (g.base, 205.54f, 0.001f);
    EXPECT_FLOAT_EQ (g.radius, 195.0f);
    EXPECT_EQ (g.centre, juce::Point<float> (450.0f, 239.0f));

    // The lane is centred on the ring centre. Its x is 450 - 497.25 / 2 = 201.375, and its y of
    // 219 is centre y 239 minus half its 40 px height.
    const auto lyric = CircularVisualiser::lyricRectFor ({ 0.0f, 0.0f, 900.0f, 600.0f });
    EXPECT_NEAR (lyric.getWidth(), 497.25f, 0.001f);
    EXPECT_NEAR (lyric.getX(), 450.0f - 248.625f, 0.001f);
    EXPECT_FLOAT_EQ (lyric.getY(), 219.0f);
    EXPECT_FLOAT_EQ (lyric.getHeight(), 40.0f);

    // Small panels: the radius and the spectrum band keep their minimums, the
    // lyric lane its margins.
    const auto small = CircularVisualiser::geometryFor ({ 10.0f, 20.0f, 150.0f, 200.0f });
    // These minimums hold even though a 200 px tall panel leaves little room.
    EXPECT_FLOAT_EQ (small.spectrumHeight, 64.0f);
    EXPECT_FLOAT_EQ (small.radius, 78.0f);
    EXPECT_EQ (small.centre, juce::Point<float> (85.0f, 20.0f + 64.0f));
    // A 150 px panel still gets a 102 px lane. At 30 px the margins use up the width and the lane
    // is 0 wide, not negative.
    EXPECT_FLOAT_EQ (CircularVisualiser::lyricRectFor ({ 0.0f, 0.0f, 150.0f, 200.0f }).getWidth(), 102.0f);
    EXPECT_FLOAT_EQ (CircularVisualiser::lyricRectFor ({ 0.0f, 0.0f, 30.0f, 200.0f }).getWidth(), 0.0f);
}

TEST_F (Visualiser, PlacesTheRibbonOnTheLyricLaneWithItsStatusLineBelow)
{
    auto* ribbon = visualiser.getLyricRibbon();
    ASSERT_NE (ribbon, nullptr);
    // In whole pixels the float lane 201.375 / 497.25 becomes x 201 and width 497. The height of
    // 58 is the 40 px lane plus 18 px for the status line beneath it.
    EXPECT_EQ (ribbon->getBounds(), juce::Rectangle<int> (201, 219, 497, 58));
    // A resize alone moves the ribbon to ribbonBoundsFor the new size, still centred at half the
    // width (600).
    visualiser.setSize (1200, 700);
    EXPECT_EQ (ribbon->getBounds(), CircularVisualiser::ribbonBoundsFor ({ 0.0f, 0.0f, 1200.0f, 700.0f }));
    EXPECT_NEAR (ribbon->getBounds().getCentreX(), 600, 1);
}

TEST_F (Visualiser, ShowsTheRibbonOnlyWithASongAndLyricLines)
{
    auto* ribbon = visualiser.getLyricRibbon();
    // Before any snapshot the ribbon stays hidden.
    EXPECT_FALSE (ribbon->isVisible());
    push (playingAt (1.0));
    EXPECT_FALSE (ribbon->isVisible());  // no lines yet
    document.setLines ({ untimedLine ("hello there") });
    push (playingAt (1.0));
    EXPECT_TRUE (ribbon->isVisible());
    // With hasSong false the ribbon hides even though the document now has lines.
    push (playingAt (1.0), false);
    EXPECT_FALSE (ribbon->isVisible());
    // A null document also hides the ribbon, whatever hasSong says.
    visualiser.setSnapshot (playingAt (1.0), true, nullptr, AnalysisState::Idle, -1.0f, true);
    EXPECT_FALSE (ribbon->isVisible());

    // Theme, reduced motion and analysis reach the ribbon; a new ribbon gets them too.
    const auto palette = ThemePalette::withAccent (0.3f, 0.6f);
    visualiser.setTheme (palette);
    visualiser.setReducedMotion (true);
    push (playingAt (1.0), true, AnalysisState::Processing, 0.25f);
    EXPECT_EQ (ribbon->getTheme(), palette);
    EXPECT_TRUE (ribbon->isReducedMotion());
    EXPECT_EQ (ribbon->getAnalysisState(), AnalysisState::Processing);
    // Re-attaching replaces the ribbon rather than adding one, so there is still a single child.
    // The new ribbon takes the stored theme, reduced motion and visibility without another push.
    visualiser.attachLyricRibbon (engine, document);
    EXPECT_NE (visualiser.getLyricRibbon(), nullptr);
    EXPECT_EQ (visualiser.getLyricRibbon()->getTheme(), palette);
    EXPECT_TRUE (visualiser.getLyricRibbon()->isReducedMotion());
    EXPECT_TRUE (visualiser.getLyricRibbon()->isVisible());
    EXPECT_EQ (visualiser.getNumChildComponents(), 1);
}

TEST_F (Visualiser, LyricPanelTextsFollowSongModelAndAnalysis)
{
    struct Case
    {
        bool hasSong;
        AnalysisState state;
        float progress;
        bool model;
        const char* text;
    };
    // Progress is shown as a whole percentage: 0.456 rounds to 46%, -1 shows 0% and 1.7 is held at
    // 100%. A missing song outranks any analysis state. A missing model still shows progress while
    // processing.
    const Case cases[] {
        { false, AnalysisState::Processing, 0.5f, true, "Load a song to practise its lyrics and chords" },
        { true, AnalysisState::Queued, -1.0f, true, "Lyrics queued for automatic transcription..." },
        { true, AnalysisState::Processing, 0.456f, true, "Lyrics analysing (46%)..." },
        { true, AnalysisState::Processing, -1.0f, true, "Lyrics analysing (0%)..." },
        { true, AnalysisState::Processing, 1.7f, false, "Lyrics analysing (100%)..." },
        { true, AnalysisState::Idle, -1.0f, false, "Auto-lyrics: download Whisper model (~142 MB) or open Lyrics" },
        { true, AnalysisState::Failed, -1.0f, true, "Open Lyrics to import or edit" },
    };
    for (const auto& c : cases)
    {
        push (playingAt (1.0), c.hasSong, c.state, c.progress, c.model);
        EXPECT_EQ (visualiser.lyricPanelText(), c.text);
    }
    // Once the document has lines the panel text is empty, because the ribbon shows the words
    // instead.
    document.setLines ({ untimedLine ("words") });
    push (playingAt (1.0));
    EXPECT_EQ (visualiser.lyricPanelText(), "");
}

//==============================================================================
TEST (VisualiserDisplayedLine, SpreadsUntimedLinesEvenlyOverTheSong)
{
    SongDocumentState state;
    for (const char* text : { "one", "two", "three", "four", "five" })
        state.lines.push_back (untimedLine (text));
    struct Case
    {
        double position, length;
        int expected;
    };
    // These expectations match position / length × 5 rounded down and kept within 0..4. For
    // example, 30/100 × 5 = 1.5 gives 1, 99.99 gives 4, and 100 or 150 clamp to 4. Negative
    // positions and a zero length give 0.
    const Case cases[] { { 30.0, 100.0, 1 }, { 99.99, 100.0, 4 }, { 0.0, 100.0, 0 }, { 100.0, 100.0, 4 },
                         { 150.0, 100.0, 4 }, { -5.0, 100.0, 0 }, { 30.0, 0.0, 0 } };
    for (const auto& c : cases)
    {
        bool approximate = false;
        EXPECT_EQ (CircularVisualiser::resolveDisplayedLineIndex (state, at (c.position), at (c.length), approximate),
                   c.expected)
            << c.position;
        // Every untimed case flags the result as approximate, even the zero-length one.
        EXPECT_TRUE (approximate) << c.position;
    }
}

TEST (VisualiserDisplayedLine, TimedLyricsUseTheActiveLineOnly)
{
    SongDocumentState state;
    bool approximate = true;
    // `approximate` starts true here, so this checks that an empty document clears it as well as
    // returning -1.
    EXPECT_EQ (CircularVisualiser::resolveDisplayedLineIndex (state, 0, 100, approximate), -1);
    EXPECT_FALSE (approximate);

    // One timed line is enough to stop spreading: "loose" is skipped, and 5.5 s falls inside the
    // third line's 5–6 s.
    state.lines = { timedLine ("one", 1.0, 2.0), untimedLine ("loose"), timedLine ("three", 5.0, 6.0) };
    EXPECT_EQ (CircularVisualiser::resolveDisplayedLineIndex (state, at (5.5), at (100.0), approximate), 2);
    EXPECT_FALSE (approximate);
    // Between timed lines nothing is shown; the nearest line is not used.
    EXPECT_EQ (CircularVisualiser::resolveDisplayedLineIndex (state, at (3.0), at (100.0), approximate), -1);
    EXPECT_FALSE (approximate);
    // The lyric offset moves the lyrics later.
    state.globalLyricOffsetSamples = at (1.0);
    // The 1 s offset moves the third line to 6–7 s, so 6.5 s selects it.
    EXPECT_EQ (CircularVisualiser::resolveDisplayedLineIndex (state, at (6.5), at (100.0), approximate), 2);

    // A lone untimed line is shown at any position and stays approximate.
    state.lines = { untimedLine ("only") };
    EXPECT_EQ (CircularVisualiser::resolveDisplayedLineIndex (state, at (70.0), at (100.0), approximate), 0);
    EXPECT_TRUE (approximate);
}

//==============================================================================
TEST_F (Visualiser, ChordLabelsAreDrawnInTheirChordColours)
{
    document.setChords ({ chord ("C#m", 0.0, 2.0), chord ("Bb", 2.0, 4.0), chord ("G", 4.0, 6.0) });
    const auto palette = visualiser.getTheme();
    // The boxes come from the same geometry the paint uses for the fixture's 900×600 size, so they
    // cover the drawn labels.
    const auto geometry = CircularVisualiser::geometryFor (visualiser.getLocalBounds().toFloat());
    const auto currentBox = VisualiserDrawing::currentChordBox (geometry).toNearestInt();
    const auto nextBox = VisualiserDrawing::nextChordBox (geometry).toNearestInt();

    struct Case
    {
        double seconds;
        const char* current;
        const char* next;
    };
    const Case cases[] { { 1.0, "C#m", "Bb" }, { 3.0, "Bb", "G" } };
    for (const auto& c : cases)
    {
        push (playingAt (c.seconds));
        const auto image = test::paintedComponent (visualiser);
        // The current label is blended 25% toward white and the next one 40%; `boxContains` allows
        // a tolerance of 3 per channel.
        const auto current = ThemeAssets::chordColourForLabel (c.current, palette).interpolatedWith (juce::Colours::white, 0.25f);
        const auto next = ThemeAssets::chordColourForLabel (c.next, palette).interpolatedWith (juce::Colours::white, 0.4f);
        EXPECT_TRUE (test::boxContains (image, currentBox, current, 3)) << c.seconds << " " << test::describe (current);
        EXPECT_TRUE (test::boxContains (image, nextBox, next, 3)) << c.seconds << " " << test::describe (next);
        // The next chord's colour must not appear in the current box, which catches the two labels
        // being swapped.
        EXPECT_FALSE (test::boxContains (image, currentBox, next, 3)) << c.seconds;
    }

    // A chord that is not a note name takes the accent; "no chord" is muted.
    document.setChords ({ chord ("N.C.", 0.0, 2.0), chord ("H7", 2.0, 4.0) });
    push (playingAt (1.0));
    const auto image = test::paintedComponent (visualiser);
    EXPECT_TRUE (test::boxContains (image, currentBox, palette.textMuted.interpolatedWith (juce::Colours::white, 0.25f), 3));
    EXPECT_TRUE (test::boxContains (image, nextBox, palette.primaryAccent().interpolatedWith (juce::Colours::white, 0.4f), 3));
}

TEST_F (Visualiser, TheRingTurnsAndPulsesUnlessMotionIsReduced)
{
    auto snapshot = playingAt (2.0);
    // A quarter turn at 2 s means one full turn every 8 s. Reduced motion pins the angle at 0.
    EXPECT_NEAR (CircularVisualiser::ringAngleFor (snapshot, false), juce::MathConstants<float>::halfPi, 1e-4f);
    EXPECT_EQ (CircularVisualiser::ringAngleFor (snapshot, true), 0.0f);
    // 9 s is 9/8 of a turn, and the eighth left over is π/4.
    snapshot.playheadSample = at (9.0);  // a whole turn and an eighth
    EXPECT_NEAR (CircularVisualiser::ringAngleFor (snapshot, false), juce::MathConstants<float>::pi / 4.0f, 1e-4f);
    // A zero sample rate returns 0 rather than dividing by it.
    snapshot.sampleRate = 0.0;
    EXPECT_EQ (CircularVisualiser::ringAngleFor (snapshot, false), 0.0f);
    // With motion, the pulse scales the base size of 255 by 1.04 at level 0.8. Reduced motion
    // keeps the base size.
    EXPECT_FLOAT_EQ (CircularVisualiser::ringSizeFor (100.0f, 0.8f, false), 255.0f * 1.04f);
    EXPECT_FLOAT_EQ (CircularVisualiser::ringSizeFor (100.0f, 0.8f, true), 255.0f);

    // Painted at two moments of the song at the same loudness: the same picture
    // in reduced motion, a turned ring otherwise.
    auto early = playingAt (1.0);
    auto later = playingAt (3.0);
    // Both snapshots carry the same waveform, so only the playhead differs between the two paints.
    early.waveform.fill (0.5f);
    later.waveform.fill (0.5f);
    const auto paintAt = [this] (const TransportSnapshot& s)
    {
        push (s);
        return test::paintedComponent (visualiser);
    };
    // Counts differing pixels, assuming both images are the same size.
    const auto differences = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };
    visualiser.setReducedMotion (true);
    // Each paint pushes its snapshot first. In reduced motion the two moments must give identical
    // pixels.
    EXPECT_EQ (differences (paintAt (early), paintAt (later)), 0);
    visualiser.setReducedMotion (false);
    // With motion on, the ring turns by 2 s worth between the paints, so thousands of pixels
    // change.
    EXPECT_GT (differences (paintAt (early), paintAt (later)), 5000);
}

TEST_F (Visualiser, SpectrumBarsFollowTheBands)
{
    auto snapshot = playingAt (1.0);
    for (size_t i = 0; i < snapshot.spectrumBands.size(); ++i)
        snapshot.spectrumBands[i] = i == 10 ? 1.0f : 0.0f;
    push (snapshot);
    const auto image = test::paintedComponent (visualiser);
    // The test assumes 64 bars across the width starting at x 24. It samples 2 px into a bar, so
    // band 10 sits at x 166 and band 20 at x 307.
    const float step = 900.0f / 64.0f;
    const int baseline = 600 - 10;
    // The bar height limit is taken as the 114 px spectrum band less 22. Half of it above the 590
    // baseline is y 544.
    const int limit = 114 - 22;
    const int tallBar = (int) (24.0f + 10.0f * step + 2.0f);
    const int flatBar = (int) (24.0f + 20.0f * step + 2.0f);
    // Half-way up, band 10 is lit and band 20 is not.
    const auto lit = image.getPixelAt (tallBar, baseline - limit / 2);
    const auto unlit = image.getPixelAt (flatBar, baseline - limit / 2);
    EXPECT_GT (lit.getBrightness(), unlit.getBrightness() + 0.3f) << test::describe (lit) << " " << test::describe (unlit);
}

TEST_F (Visualiser, DrawsNothingWithoutRoom)
{
    // A 0×0 panel with a loaded song must still paint nothing.
    visualiser.setSize (0, 0);
    push (playingAt (1.0));
    // The sentinel-filled 20×20 canvas shows any stray drawing outside the component's empty
    // bounds.
    const auto image = test::paintedImage (20, 20, test::sentinel, [this] (juce::Graphics& g) { visualiser.paint (g); });
    EXPECT_TRUE (test::allPixelsAre (image, test::sentinel));
}

} // namespace
} // namespace cvt::tunewright

namespace cvt::tunewright
{
namespace
{
// The largest channel difference between two images of the same size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // Compares red, green and blue only, not alpha. Both images must have the same size, because
    // only a's dimensions are walked.
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}

TEST (VisualiserCache, CachedLayersLookLikeDirectDrawing)
{
    // One cache is reused for both palettes, so the second background must be redrawn for the new
    // palette, not reused from the first.
    CircularVisualiserCache cache;
    const juce::Rectangle<int> area { 0, 0, 300, 200 };
    const auto grey = juce::Colour (0xff506070);
    for (const auto& palette : { ThemePalette(), ThemePalette::withAccent (0.1f, 0.4f) })
    {
        const auto cached = test::paintedImage (300, 200, grey, [&] (juce::Graphics& g) { cache.drawBackground (g, area, palette); });
        const auto direct = test::paintedImage (300, 200, grey, [&] (juce::Graphics& g)
                                                { ThemeAssets::drawWorkAreaBackground (g, area.toFloat(), 12.0f, palette, 0.54f, 0.52f); });
        EXPECT_LE (largestDifference (cached, direct), 1) << palette.hue;

        // A fractional centre checks that the cached glow is placed to the sub-pixel.
        const juce::Point<float> centre { 150.3f, 99.6f };
        const auto accent = palette.primaryAccent();
        const auto glow = test::paintedImage (300, 200, juce::Colours::black, [&] (juce::Graphics& g)
                                              { cache.drawGlow (g, centre, 60.0f, accent, 0.3f); });
        const auto gradient = test::paintedImage (300, 200, juce::Colours::black, [&] (juce::Graphics& g)
        {
            // The reference is a radial gradient from alpha 0.3 at the centre to 0 at 87 px,
            // filled over a 180 px circle. The cached glow called with radius 60 must match it
            // within 2.
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.3f), centre.x, centre.y, accent.withAlpha (0.0f),
                                                     centre.x + 87.0f, centre.y, true));
            g.fillEllipse (centre.x - 90.0f, centre.y - 90.0f, 180.0f, 180.0f);
        });
        EXPECT_LE (largestDifference (glow, gradient), 2) << palette.hue;
    }
}

} // namespace
} // namespace cvt::tunewright
