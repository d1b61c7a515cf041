// LyricRibbon: the word layout, what a paint shows (the sung word filled in
// cyan or amber up to its progress with its underline, sung words dimmed,
// untimed words muted, nothing for an empty ribbon), the camera with and without
// reduced motion, the status line's texts, and how display refreshes follow the
// engine's snapshots (lyric offset, seeks, rebuilds on document edits).
#include "ui/lyrics/LyricRibbon.h"
#include "ThemeTestSupport.h"

#include "audio/PracticeEngine.h"
#include "document/SongDocument.h"

#include <vector>

namespace cvt::tunewright
{
namespace
{
// Every sample position in this file is derived from this rate, so one second is 44100 samples and
// half a second is 22050.
constexpr double rate = 44100.0;

// Converts song seconds to the nearest whole sample, for example 0.25 s becomes 11025 and 1.5 s
// becomes 66150.
int64_t at (double seconds)
{
    return (int64_t) std::llround (seconds * rate);
}

// Builds a word timed from start to end in samples, so the ribbon's timeline can place it on the
// song's clock.
LyricWord timedWord (const char* text, double start, double end)
{
    LyricWord w;
    w.text = text;
    w.startSample = at (start);
    w.endSample = at (end);
    return w;
}

// Joins the word texts with single spaces into the line text and marks the line as word-timed.
// Callers pass at least one word, because front() and back() are read.
LyricLine wordLine (std::vector<LyricWord> words, Provenance provenance = Provenance::Manual)
{
    LyricLine l;
    for (const auto& w : words)
        l.text += (l.text.isEmpty() ? "" : " ") + w.text;
    l.timingLevel = TimingLevel::Word;
    l.provenance = provenance;
    // The line spans from the first word's start to the last word's end, so the gap before the
    // next line falls outside this line.
    l.startSample = words.front().startSample;
    l.endSample = words.back().endSample;
    l.words = std::move (words);
    return l;
}

// An untimed line: only text, with no start, end or words, which the ribbon treats as untimed
// lyrics.
LyricLine plainLine (const char* text)
{
    LyricLine l;
    l.text = text;
    return l;
}

// An instrumental line has no text and only covers a time span; a pause inside one is a covered
// pause in the status tests.
LyricLine instrumental (double start, double end)
{
    LyricLine l;
    l.isInstrumental = true;
    l.startSample = at (start);
    l.endSample = at (end);
    return l;
}

// A paused transport snapshot at a song position. The defaults give a publish time and seek
// generation that later calls can replace with newer ones.
TransportSnapshot pausedAt (double seconds, double publishedAtMs = 1000.0, uint64_t generation = 1)
{
    TransportSnapshot s;
    s.playheadSample = at (seconds);
    // A ten-minute song length keeps every position used in these tests inside the song.
    s.numSamples = at (600.0);
    s.sampleRate = rate;
    s.publishedAtMs = publishedAtMs;
    s.seekGeneration = generation;
    return s;
}

// Brightest pixel of a row range inside a box: what was drawn there.
float brightestIn (const juce::Image& image, juce::Rectangle<int> box)
{
    // Clipping the box to the image first keeps getPixelAt inside the image when a word's box runs
    // off the edge.
    box = box.getIntersection (image.getBounds());
    float best = 0.0f;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            best = std::max (best, image.getPixelAt (x, y).getBrightness());
    return best;
}

// Each test gets a fresh engine, document and ribbon. The ribbon is built from the first two, so
// the members must be declared in this order.
class Ribbon : public ::testing::Test
{
protected:
    Ribbon()
    {
        // A 900 by 58 ribbon. The tests below use 0.38 × 900 = 342 as the anchor x and the rows
        // from 41 down as the status band.
        ribbon.setSize (900, 58);
    }

    void load (std::vector<LyricLine> lines)
    {
        document.setLines (std::move (lines));
    }

    // Shows the ribbon at a song position, as a display refresh would with the
    // transport paused there.
    void showAt (double seconds)
    {
        // Each call publishes a snapshot 20 ms newer than the last, so the ribbon always takes it
        // as a fresh refresh and not as a repeat.
        publishedAt += 20.0;
        // The refresh happens 1 ms after publishing. Because the snapshot is paused, the shown
        // position is the playhead minus any lyric offset.
        ribbon.advance (pausedAt (seconds, publishedAt), publishedAt + 1.0);
    }

    juce::Image paint() { return test::paintedComponent (ribbon); }

    // Finds a word's index in the ribbon's timeline by its text and returns the first match, or -1
    // if none is found.
    int wordIndex (const char* text) const
    {
        const auto& words = ribbon.getTimeline().getWords();
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i].text == text)
                return (int) i;
        return -1;
    }

    PracticeEngine engine;
    SongDocument document;
    LyricRibbon ribbon { engine, document };
    double publishedAt = 1000.0;
};

//==============================================================================
TEST_F (Ribbon, LaysWordsOutWithAWiderGapBetweenPhrases)
{
    // Two phrases: "one" and "two" in the first line, then "three" in its own line, so there is
    // exactly one phrase break to measure.
    load ({ wordLine ({ timedWord ("one", 1.0, 1.5), timedWord ("two", 1.6, 2.0) }),
            wordLine ({ timedWord ("three", 3.0, 3.5) }) });
    showAt (0.0);
    const auto left = ribbon.getWordLeftX();
    const auto right = ribbon.getWordRightX();
    ASSERT_EQ (left.size(), 3u);
    const juce::Font font (juce::FontOptions (LyricRibbon::defaultFontSize));
    const float space = juce::GlyphArrangement::getStringWidth (font, " ");
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_NEAR (right[0], juce::GlyphArrangement::getStringWidth (font, "one"), 0.01f);
    EXPECT_NEAR (left[1], right[0] + space, 0.01f);
    // Between phrases the gap is one space plus 3.5 more spaces, 4.5 spaces in all, while words
    // inside a phrase are one space apart.
    EXPECT_NEAR (left[2], right[1] + space + 3.5f * space, 0.01f);
    // Each phrase starts at the left x of its first word: 0 for the first and the left edge of
    // "three" for the second.
    EXPECT_EQ (ribbon.getPhraseX(), (std::vector<float> { 0.0f, left[2] }));

    // A bigger font lays the words out again on the next refresh.
    ribbon.setFontSize (40.0f);
    showAt (0.0);
    // The layout is refreshed only on the next advance, which is why showAt is called before
    // reading the widths again.
    EXPECT_GT (ribbon.getWordRightX()[0], right[0] * 1.5f);
    // Sizes outside the allowed range are clamped to the limits and not rejected.
    ribbon.setFontSize (200.0f);
    EXPECT_EQ (ribbon.getFontSize(), LyricRibbon::maximumFontSize);
    ribbon.setFontSize (1.0f);
    EXPECT_EQ (ribbon.getFontSize(), LyricRibbon::minimumFontSize);
}

TEST_F (Ribbon, FillsTheSungWordUpToItsProgress)
{
    struct Case
    {
        Provenance provenance;
        // A pointer to a palette member, so that one loop can check the cyan highlight for manual
        // timing and the amber one for automatic timing against whatever theme the ribbon has.
        juce::Colour ThemePalette::*highlight;
    };
    const Case cases[] { { Provenance::Manual, &ThemePalette::accentCyan }, { Provenance::Auto, &ThemePalette::accentAmber } };
    for (const auto& c : cases)
    {
        load ({ wordLine ({ timedWord ("before", 0.5, 1.0), timedWord ("WWWWWW", 1.0, 2.0), timedWord ("after", 2.5, 3.0) },
                          c.provenance) });
        // At 1.5 s the "WWWWWW" word, sung from 1.0 to 2.0 s, is exactly halfway through, so its
        // left half should be filled.
        showAt (1.5);
        const int i = wordIndex ("WWWWWW");
        // The sung word's centre is expected at the anchor, 0.38 × 900 = 342, within one pixel.
        const auto box = ribbon.wordBounds (i);
        // The word sweeps under the anchor while it is sung.
        EXPECT_NEAR (box.getX() + 0.5f * box.getWidth(), 0.38f * 900.0f, 1.0f);

        const auto image = paint();
        const auto& palette = ribbon.getTheme();
        const auto highlight = palette.*(c.highlight);
        // The word's midpoint is where the fill stops. The checks below stay one or two pixels
        // clear of it on each side to allow for antialiasing.
        const int mid = (int) (box.getX() + 0.5f * box.getWidth());
        const auto lane = box.toNearestInt().withHeight (30);
        // Left of the midpoint the glyphs carry the highlight colour. Right of it they must show
        // the primary text colour and not the highlight, which is checked with the looser
        // tolerance of 40.
        EXPECT_TRUE (test::boxContains (image, lane.withRight (mid - 1), highlight, 8)) << (int) c.provenance;
        EXPECT_FALSE (test::boxContains (image, lane.withLeft (mid + 2), highlight, 40)) << (int) c.provenance;
        EXPECT_TRUE (test::boxContains (image, lane.withLeft (mid + 2), palette.textPrimary, 8)) << (int) c.provenance;
        // The underline runs under the whole word at three quarters opacity.
        const auto bar = image.getPixelAt (mid + 10, 40 - 5);
        // The underline pixel sits at y = 35, below the glyphs. Its expected colour is the
        // highlight at 75% blended over the black background.
        EXPECT_TRUE (test::coloursNear (bar, juce::Colours::black.interpolatedWith (highlight, 0.75f), 3))
            << test::describe (bar);
    }
}

TEST_F (Ribbon, DimsSungWordsAndMutesUntimedOnes)
{
    load ({ wordLine ({ timedWord ("sung", 0.5, 1.0), timedWord ("WWWW", 1.0, 2.0), timedWord ("next", 2.5, 3.0) }),
            plainLine ("later") });
    showAt (1.5);
    const auto image = paint();
    const auto& palette = ribbon.getTheme();
    const auto lane = [&] (const char* text) { return ribbon.wordBounds (wordIndex (text)).toNearestInt().withHeight (40); };

    // Words already sung are drawn in the secondary text colour at half strength over black. The
    // brightness check below also requires that nothing in their box is brighter than 55% of that
    // colour.
    const auto dim = juce::Colours::black.interpolatedWith (palette.textSecondary, 0.5f);
    EXPECT_TRUE (test::boxContains (image, lane ("sung"), dim, 6));
    EXPECT_LT (brightestIn (image, lane ("sung")), palette.textSecondary.getBrightness() * 0.55f);
    EXPECT_TRUE (test::boxContains (image, lane ("next"), palette.textPrimary, 6));
    EXPECT_TRUE (test::boxContains (image, lane ("later"), palette.textMuted, 6));
    // The untimed line "later" uses the muted colour, and no pixel may rise more than 0.02
    // brightness above it.
    EXPECT_LT (brightestIn (image, lane ("later")), palette.textMuted.getBrightness() + 0.02f);
}

TEST_F (Ribbon, DrawsNothingWithoutWordsOrRoom)
{
    // With no lines loaded nothing may be painted, so the sentinel background must survive
    // untouched.
    showAt (1.0);
    EXPECT_TRUE (test::allPixelsAre (test::paintedComponent (ribbon, test::sentinel), test::sentinel));

    load ({ wordLine ({ timedWord ("one", 1.0, 2.0) }) });
    showAt (1.5);
    // A zero-sized ribbon still receives paint calls. Painting straight into a 20 by 20 image
    // checks that it draws nothing, even into an area larger than its own.
    ribbon.setSize (0, 0);
    const auto image = test::paintedImage (20, 20, test::sentinel, [this] (juce::Graphics& g) { ribbon.paint (g); });
    EXPECT_TRUE (test::allPixelsAre (image, test::sentinel));
}

TEST_F (Ribbon, ReducedMotionHoldsTheCameraOnThePhraseStart)
{
    load ({ wordLine ({ timedWord ("one", 1.0, 1.5), timedWord ("two", 1.6, 2.0), timedWord ("three", 2.1, 2.5) }),
            wordLine ({ timedWord ("four", 3.0, 3.5), timedWord ("five", 3.6, 4.0) }) });
    showAt (0.0);
    const auto& phraseX = ribbon.getPhraseX();
    // Three words in the first line and two in the second give exactly two phrase positions.
    ASSERT_EQ (phraseX.size(), 2u);

    // With reduced motion the camera jumps from phrase to phrase and does not glide word by word.
    ribbon.setReducedMotion (true);
    for (const double s : { 0.0, 1.2, 1.55, 1.8, 2.4 })
        EXPECT_EQ (ribbon.cameraXAt (at (s)), phraseX[0]) << s;
    // From the pause before the next phrase on, the camera waits at that phrase.
    for (const double s : { 2.7, 3.2, 3.8, 9.0 })
        EXPECT_EQ (ribbon.cameraXAt (at (s)), phraseX[1]) << s;
    // The words stand still on screen while their phrase is sung.
    showAt (1.2);
    const auto first = ribbon.wordBounds (0);
    showAt (2.4);
    EXPECT_EQ (ribbon.wordBounds (0), first);

    // With motion the camera sweeps across the words.
    ribbon.setReducedMotion (false);
    // Without reduced motion the camera position grows steadily through the phrase: 1.2 s < 1.4 s
    // < 2.4 s.
    EXPECT_LT (ribbon.cameraXAt (at (1.2)), ribbon.cameraXAt (at (1.4)));
    EXPECT_LT (ribbon.cameraXAt (at (1.4)), ribbon.cameraXAt (at (2.4)));
    showAt (1.2);
    const auto moving = ribbon.wordBounds (0);
    showAt (2.4);
    // As the camera advances, the first word moves left on screen.
    EXPECT_LT (ribbon.wordBounds (0).getX(), moving.getX());
}

TEST_F (Ribbon, UntimedLyricsKeepTheFirstPhraseAtTheAnchor)
{
    load ({ plainLine ("not yet timed"), plainLine ("second line") });
    showAt (12.0);
    // With no timed words the camera stays at 0, so the first word's left edge is held at the
    // anchor at any song position.
    EXPECT_EQ (ribbon.cameraXAt (at (12.0)), 0.0f);
    EXPECT_NEAR (ribbon.wordBounds (0).getX(), 0.38f * 900.0f, 0.01f);
}

TEST_F (Ribbon, ALineTimedAsAWholeLightsItsWordsInAmberAcrossTheLine)
{
    // The common LRC file: lines with times, words without.
    auto first = plainLine ("hold me closer");
    // Only the line has a time span (1 to 4 s); its three words have none, and the ribbon spreads
    // them across the line.
    first.startSample = at (1.0);
    first.endSample = at (4.0);
    // The second line has a start but no end.
    auto second = plainLine ("tiny dancer");
    second.startSample = at (4.0);
    load ({ first, second });

    showAt (3.5);   // late in the line: its last word
    const auto box = ribbon.wordBounds (wordIndex ("closer"));
    const auto image = paint();
    EXPECT_TRUE (test::boxContains (image, box.toNearestInt().withHeight (30), ribbon.getTheme().accentAmber, 8));
    // At 3.5 s the region is inside a word (the last of the three), and inside a word the status
    // line is empty.
    const auto region = ribbon.getTimeline().regionAt (at (3.5));
    EXPECT_EQ (region.kind, lyrics::RegionKind::InWord);
    EXPECT_EQ (ribbon.statusText (region, at (3.5)), "");
}

//==============================================================================
TEST_F (Ribbon, StatusTextSaysWhatHappensBetweenWords)
{
    // "a" 10-11 s; 2 s covered pause; "b" 13-14 s; 5 s uncovered pause;
    // "c" 19-20 s; 2 s uncovered pause between lines; "d" 22-23 s; 1 s covered
    // pause; "e" 24-25 s.
    load ({ wordLine ({ timedWord ("a", 10.0, 11.0) }), instrumental (11.0, 13.0), wordLine ({ timedWord ("b", 13.0, 14.0) }),
            wordLine ({ timedWord ("c", 19.0, 20.0) }), wordLine ({ timedWord ("d", 22.0, 23.0) }), instrumental (23.0, 24.0),
            wordLine ({ timedWord ("e", 24.0, 25.0) }) });
    // Lays out the words once before the cases, which then refresh with newer snapshots of their
    // own.
    showAt (0.0);
    struct Case
    {
        double seconds;
        double speed;
        const char* text;
    };
    // Countdowns are rounded up and divided by playback speed. At 7.8 s, 2.2 s remain before 10 s,
    // which shows as 3 s. At 0.75 speed from 7.0 s, 3 / 0.75 = 4 s. In the 5 s uncovered pause at
    // 15.0 s, "c" is 4 s away, or 8 s at half speed. The 2 s uncovered pause and the 1 s covered
    // pause show no text.
    const Case cases[] {
        { 7.8, 1.0, "First lyric in 3 s" },
        { 7.0, 0.75, "First lyric in 4 s" },
        { 9.99, 1.0, "First lyric in 1 s" },
        { 10.5, 1.0, "" },
        { 11.5, 1.0, "Instrumental - next lyric in 2 s" },
        { 15.0, 1.0, "next lyric in 4 s" },
        { 15.0, 0.5, "next lyric in 8 s" },
        { 21.0, 1.0, "" },
        { 23.5, 1.0, "" },
        { 26.0, 1.0, "End of lyrics" },
    };
    for (const auto& c : cases)
    {
        // Each case publishes a newer snapshot and refreshes at the very moment of publishing, so
        // the speed set on it takes effect.
        auto snapshot = pausedAt (c.seconds, publishedAt += 20.0);
        snapshot.speed = c.speed;
        ribbon.advance (snapshot, publishedAt);
        const auto region = ribbon.getTimeline().regionAt (at (c.seconds));
        EXPECT_EQ (ribbon.statusText (region, at (c.seconds)), c.text) << c.seconds << " at " << c.speed;
    }
}

TEST_F (Ribbon, StatusTextWithoutTimedWordsFollowsTheAnalysis)
{
    // A document with no timed words, so the status line reports the analysis and not a countdown.
    load ({ plainLine ("nothing timed here") });
    showAt (3.0);
    struct Case
    {
        AnalysisState state;
        float progress;
        const char* text;
    };
    // Processing progress is shown as a rounded percent (0.426 becomes 43%), and a progress of 0
    // still shows "0%". Queued and Failed pass -1, and their texts have no percent. Idle and Ready
    // give the same "not timed yet" prompt.
    const Case cases[] {
        { AnalysisState::Queued, -1.0f, "Syncing lyrics to the vocal..." },
        { AnalysisState::Processing, 0.426f, "Syncing lyrics to the vocal... 43%" },
        { AnalysisState::Processing, 0.0f, "Syncing lyrics to the vocal... 0%" },
        { AnalysisState::Failed, -1.0f, "Couldn't sync the lyrics - use Re-sync, or Tap Time" },
        { AnalysisState::Idle, -1.0f, "Lyrics are not timed yet - run Auto Sync or Tap Time" },
        { AnalysisState::Ready, 1.0f, "Lyrics are not timed yet - run Auto Sync or Tap Time" },
    };
    for (const auto& c : cases)
    {
        // The status text is computed from the analysis state set here, with no refresh in
        // between.
        ribbon.setAnalysis (c.state, c.progress);
        const auto region = ribbon.getTimeline().regionAt (at (3.0));
        EXPECT_EQ (ribbon.statusText (region, at (3.0)), c.text) << (int) c.state;
    }
    // Progress changes below half a percent are not worth a repaint.
    ribbon.setAnalysis (AnalysisState::Processing, 0.5f);
    // 0.503 is only 0.003 above the stored 0.5, under half a percent, so the stored value stays
    // 0.5.
    ribbon.setAnalysis (AnalysisState::Processing, 0.503f);
    EXPECT_EQ (ribbon.getAnalysisProgress(), 0.5f);
    // 0.506 is 0.006 above the stored 0.5, over half a percent, so it is taken as given.
    ribbon.setAnalysis (AnalysisState::Processing, 0.506f);
    EXPECT_EQ (ribbon.getAnalysisProgress(), 0.506f);
}

TEST_F (Ribbon, StatusLineIsDrawnUnderTheLane)
{
    load ({ wordLine ({ timedWord ("word", 10.0, 11.0) }) });
    // The status band is rows 41 to 57 across the full 900 width, below the word lane.
    const juce::Rectangle<int> statusBand { 0, 41, 900, 17 };
    showAt (5.0);
    const auto before = paint();
    EXPECT_TRUE (test::boxContains (before, statusBand, ribbon.getTheme().textMuted, 20));
    showAt (10.5);
    // Inside a word the status text is empty, so the whole band stays black.
    EXPECT_TRUE (test::allPixelsAre (paint().getClippedImage (statusBand), juce::Colours::black));
}

//==============================================================================
TEST_F (Ribbon, FollowsTheEngineMinusTheLyricOffset)
{
    // Engine position minus the lyric offset gives the lyric clock. With a 0.5 s offset, an engine
    // position of 3.0 s shows 2.5 s.
    load ({ wordLine ({ timedWord ("one", 1.0, 2.0) }) });
    document.setGlobalLyricOffsetSamples (at (0.5));
    showAt (3.0);
    EXPECT_EQ (ribbon.getShownPosition(), at (2.5));

    // While playing, later refreshes move forward with the clock.
    auto playing = pausedAt (3.0, 5000.0);
    playing.isPlaying = true;
    // The first playing snapshot sets the clock. The next one is 441 samples (10 ms) later and
    // published 10 ms later, matching real time.
    ribbon.advance (playing, 5000.0);
    playing.playheadSample += 441;
    playing.publishedAtMs = 5010.0;
    ribbon.advance (playing, 5010.0);
    const auto a = ribbon.getShownPosition();
    // With no new snapshot, the shown position is extrapolated from the publish time: 16 ms ×
    // 44100 = 705.6 samples further, within 2 samples.
    ribbon.advance (playing, 5026.0);  // the same snapshot, a display frame later
    EXPECT_NEAR ((double) ribbon.getShownPosition(), (double) a + 0.016 * rate, 2.0);

    // A seek backwards (new seek generation) shows at once.
    auto seeked = pausedAt (0.25, 5030.0, 2);
    seeked.isPlaying = true;
    // Seek generation 2 marks a jump. It is shown at once, with no easing, even though it moves
    // backwards.
    ribbon.advance (seeked, 5031.0);
    // 0.25 s minus the 0.5 s offset is negative: 11025 − 22050 = −11025 samples.
    EXPECT_EQ (ribbon.getShownPosition(), at (0.25) - at (0.5));
}

TEST_F (Ribbon, RebuildsAfterADocumentEdit)
{
    load ({ wordLine ({ timedWord ("one", 1.0, 2.0) }) });
    showAt (1.5);
    EXPECT_EQ (ribbon.getTimeline().getWords().size(), 1u);
    // Setting new lines must reach the ribbon without any call on it other than the next refresh.
    // Three words plus one word give four words, and two lines give two phrases.
    document.setLines ({ plainLine ("a b c"), plainLine ("d") });
    showAt (1.5);
    EXPECT_EQ (ribbon.getTimeline().getWords().size(), 4u);
    EXPECT_EQ (ribbon.getPhraseX().size(), 2u);
    // Undo restores the single timed word, and 1.5 s again falls inside word 0.
    document.undo();
    showAt (1.5);
    ASSERT_EQ (ribbon.getTimeline().getWords().size(), 1u);
    EXPECT_EQ (ribbon.getTimeline().regionAt (at (1.5)).word, 0);
}

} // namespace
} // namespace cvt::tunewright
