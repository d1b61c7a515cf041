// TimelineView: the visible range under zoom, the sample <-> pixel mapping, what
// it paints (playhead column, loop markers, chord colours, nothing for an empty
// area), seeking, loop dragging and chord clicks with real mouse events, the
// zoom and view buttons, the source label and the stems view's rows and clicks,
// and its mix controls: gain and offset gestures, meters and the clip indicator.
#include "ui/timeline/TimelineView.h"
#include "ScreenshotFolder.h"
#include "ThemeTestSupport.h"

#include "app/MixControl.h"
#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"
#include "ui/theme/NeonLookAndFeel.h"
#include "ui/theme/ThemeAssets.h"

#include <vector>

namespace cvt::tunewright
{
namespace
{
// Every synthetic song uses this rate, so seconds become samples by multiplication: 2 s is 88 200
// samples.
constexpr double rate = 44100.0;

// A quiet sine, so that the waveform stays near the centre line and leaves the
// upper and lower parts of the area free for the markers under test.
AudioFileDataPtr quietSong (int64_t length, float amplitude = 0.05f)
{
    // A length of 0 gives an empty buffer. The stems test uses that for a slot that counts as not
    // loaded.
    std::vector<float> samples ((size_t) length);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (0.05 * (double) i);
    // The same buffer is passed for both channels, so left and right are identical.
    return AudioFileLoader::createFromMemory (samples.data(), samples.data(), length, rate, "song");
}

// Fields not set here keep TransportSnapshot's defaults. The default loop arguments (0, 0,
// disabled) mean no loop.
TransportSnapshot snapshotAt (int64_t position, int64_t loopStart = 0, int64_t loopEnd = 0, bool loopEnabled = false)
{
    TransportSnapshot s;
    s.playheadSample = position;
    s.loopStartSample = loopStart;
    s.loopEndSample = loopEnd;
    s.loopEnabled = loopEnabled;
    return s;
}

ChordSegment chord (const char* label, int64_t start, int64_t end)
{
    ChordSegment c;
    c.label = label;
    c.startSample = start;
    c.endSample = end;
    return c;
}

// Whiteness: bright and unsaturated.
float whiteness (juce::Colour c)
{
    // Pure white scores 1 and black 0. A bright, saturated colour scores low: brightness 1 with
    // saturation 0.82 gives 0.18. That is why the whitest pixel of a row picks out the playhead
    // rather than accent-coloured marks. The range is -1 to 1.
    return c.getBrightness() - c.getSaturation();
}

// Each test gets a fresh view at 1000 × 200, with its seek and loop callbacks recording every call
// in order. Tests can then assert exact counts and sequences.
class Timeline : public ::testing::Test
{
protected:
    Timeline()
    {
        // 172 + 818 ends the area at x 990 and 34 + 158 ends it at y 192; the later tests' pixel
        // rows and clamps are derived from these edges.
        view.setSize (1000, 200);   // waveform area (172, 34, 818, 158)
        view.onSeek = [this] (int64_t s) { seeks.push_back (s); };
        view.onLoopStartMoved = [this] (int64_t s) { loopStarts.push_back (s); };
        view.onLoopEndMoved = [this] (int64_t s) { loopEnds.push_back (s); };
    }

    // The handlers are called directly on the view, so no window or desktop peer is needed. Each
    // call builds a new event whose down position is its own.
    void press (float x, float y) { view.mouseDown (test::mouseEventAt (view, { x, y })); }
    void drag (float x, float y) { view.mouseDrag (test::mouseEventAt (view, { x, y })); }
    void release (float x, float y) { view.mouseUp (test::mouseEventAt (view, { x, y })); }

    // Column of the whitest pixel of one row inside the waveform area.
    int whitestColumn (const juce::Image& image, int y) const
    {
        const auto area = view.waveformArea();
        // -2 lies below any possible whiteness, so the first pixel always becomes the best. -1
        // survives only when the area has no columns.
        int best = -1;
        float bestWhiteness = -2.0f;
        // The comparison is strict, so on a tie the leftmost column wins.
        for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
            if (const float w = whiteness (image.getPixelAt (x, y)); w > bestWhiteness)
            {
                bestWhiteness = w;
                best = x;
            }
        return best;
    }

    TimelineView view;
    std::vector<int64_t> seeks, loopStarts, loopEnds;
};

//==============================================================================
TEST_F (Timeline, GeometryFollowsTheBounds)
{
    EXPECT_EQ (view.waveformArea(), juce::Rectangle<float> (172.0f, 34.0f, 818.0f, 158.0f));
    EXPECT_EQ (view.chordLaneArea(), juce::Rectangle<float> (172.0f, 8.0f, 818.0f, 20.0f));
    // Too small for the margins, the area collapses to zero width and height at (10, 8) instead of
    // taking negative sizes.
    view.setSize (10, 5);
    EXPECT_EQ (view.waveformArea(), juce::Rectangle<float> (10.0f, 8.0f, 0.0f, 0.0f));
}

TEST_F (Timeline, VisibleRangeCentresOnThePlayheadWhenZoomed)
{
    struct Case
    {
        int64_t length;
        double zoom;
        int64_t playhead;
        int64_t start, end;
    };
    // Visible length is the song length divided by zoom, centred on the playhead and shifted to
    // stay inside the song. Take 160 000 samples at zoom 16: 10 000 are visible, so playhead 80
    // 000 shows 75 000 … 85 000, and 158 000 is pushed back to 150 000 … 160 000. At zoom 4, 40
    // 000 are visible around 100 000.
    const Case cases[] {
        { 160'000, 16.0, 5'000, 0, 10'000 },
        { 160'000, 16.0, 158'000, 150'000, 160'000 },
        { 160'000, 16.0, 80'000, 75'000, 85'000 },
        { 160'000, 16.0, -500, 0, 10'000 },       // a position before the start counts as 0
        { 160'000, 16.0, 999'999, 150'000, 160'000 },
        { 160'000, 1.0, 158'000, 0, 160'000 },     // zoom 1 shows everything wherever the playhead is
        { 160'000, 1.0, 0, 0, 160'000 },
        { 160'000, 4.0, 100'000, 80'000, 120'000 },
        { 160'000, 64.0, 5'000, 0, 10'000 },       // zoom is held to 16
        { 10, 16.0, 5, 5, 6 },                     // round(10 / 16) = 1 sample visible
    };
    for (const auto& c : cases)
    {
        view.setSong (quietSong (c.length));
        view.setZoom (c.zoom);
        view.setSnapshot (snapshotAt (c.playhead));
        EXPECT_EQ (view.visibleSampleRange(), std::make_pair (c.start, c.end))
            << c.length << " zoom " << c.zoom << " at " << c.playhead;
    }
    // With no song the range is empty. Every sample then maps to the area's left edge and every x
    // maps back to sample 0.
    view.setSong (nullptr);
    EXPECT_EQ (view.visibleSampleRange(), std::make_pair (int64_t { 0 }, int64_t { 0 }));
    EXPECT_EQ (view.sourceSampleToX (1000), 172.0f);
    EXPECT_EQ (view.xToSourceSample (500.0f), 0);
}

TEST_F (Timeline, MapsSamplesToPixelsAndBack)
{
    // 81 800 samples spread over 818 pixels gives exactly 100 samples per pixel. Sample 40 900
    // therefore lies at 172 + 409 = 581.
    view.setSong (quietSong (818 * 100));
    struct Case
    {
        int64_t sample;
        float x;
    };
    const Case cases[] { { 0, 172.0f }, { 40'900, 581.0f }, { 81'800, 990.0f }, { -5, 172.0f }, { 900'000, 990.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (view.sourceSampleToX (c.sample), c.x) << c.sample;
    EXPECT_EQ (view.xToSourceSample (581.0f), 40'900);
    EXPECT_EQ (view.xToSourceSample (100.0f), 0);       // left of the area
    EXPECT_EQ (view.xToSourceSample (2000.0f), 81'800); // right of the area
    // A pixel spans 100 samples but x is a float, so the round trip is expected to land within one
    // sample, not one pixel.
    for (const int64_t s : { 1'000, 12'345, 77'777 })
        EXPECT_NEAR ((double) view.xToSourceSample (view.sourceSampleToX (s)), (double) s, 1.0);
}

//==============================================================================
TEST_F (Timeline, PlayheadColumnMatchesTheSnapshot)
{
    view.setSong (quietSong (818 * 100));
    // The sine's amplitude of 0.05 keeps the trace near the centre row 113. Row 184 is then left
    // to the playhead line alone.
    const int row = 34 + 150; // near the bottom of the area, below the quiet waveform
    struct Case
    {
        double zoom;
        int64_t playhead;
    };
    // The first case puts playhead 50 half a pixel in (x 172.5). At zoom 16, 81 000 sits near the
    // end of 81 800, so the view is clamped to the song's end and the playhead lies right of
    // centre.
    const Case cases[] { { 1.0, 0 + 50 }, { 1.0, 20'000 }, { 1.0, 61'234 }, { 4.0, 61'234 }, { 16.0, 81'000 } };
    for (const auto& c : cases)
    {
        view.setZoom (c.zoom);
        view.setSnapshot (snapshotAt (c.playhead));
        const auto image = test::paintedComponent (view);
        const float expected = view.sourceSampleToX (c.playhead);
        EXPECT_NEAR (whitestColumn (image, row), expected, 1.0) << "zoom " << c.zoom << " at " << c.playhead;
        // Zoomed in, the playhead sits at the centre of the view unless the song's end is near.
        if (c.zoom == 4.0)
        {
            // At zoom 4, 20 450 samples are visible. Centring on 61 234 gives 51 009 … 71 459,
            // which stays within the song, so the playhead lands at the middle column 172 + 409.
            EXPECT_NEAR (expected, 172.0f + 409.0f, 1.0f);
        }
    }
}

TEST_F (Timeline, LoopMarkersAndBadgesSitAtTheLoopPoints)
{
    // With an 8 s song each second is 818 / 8 = 102.25 px. The 2 s loop start is then at 376.5 and
    // the 4 s end at 581.
    const int64_t length = (int64_t) (8.0 * rate);
    view.setSong (quietSong (length));
    view.setSnapshot (snapshotAt (0));
    // This paint has no loop; the later checks compare against it pixel by pixel.
    const auto without = test::paintedComponent (view);

    view.setSnapshot (snapshotAt (0, (int64_t) (2.0 * rate), (int64_t) (4.0 * rate), true));
    const auto with = test::paintedComponent (view);
    const float xa = view.sourceSampleToX ((int64_t) (2.0 * rate));
    const float xb = view.sourceSampleToX ((int64_t) (4.0 * rate));
    EXPECT_NEAR (xa, 172.0f + 818.0f / 4.0f, 0.01f);
    EXPECT_NEAR (xb, 172.0f + 818.0f / 2.0f, 0.01f);

    const auto accent = view.getTheme().primaryAccent();
    for (const float x : { xa, xb })
    {
        // The badge above the area is the accent at its left edge (clear of the letter).
        EXPECT_TRUE (test::coloursNear (with.getPixelAt ((int) x - 7, 34 - 8), accent, 2)) << x;
        // The loose tolerance of 40 shows that the loop-free paint is nowhere near the accent at
        // that spot, so the match above comes from the badge.
        EXPECT_FALSE (test::coloursNear (without.getPixelAt ((int) x - 7, 34 - 8), accent, 40)) << x;
    }
    // Inside the loop the area is tinted towards the accent; outside it is untouched.
    const int row = 34 + 140;
    // Midway between the markers (about x 478) is inside the loop; 100 px right of the end marker
    // is outside it.
    const int inside = (int) ((xa + xb) / 2.0f);
    const int outside = (int) xb + 100;
    EXPECT_NE (with.getPixelAt (inside, row), without.getPixelAt (inside, row));
    EXPECT_EQ (with.getPixelAt (outside, row), without.getPixelAt (outside, row));
    const auto tinted = with.getPixelAt (inside, row);
    const auto plain = without.getPixelAt (inside, row);
    // The expected tint is the loop-free pixel overlaid with the accent at 22 % alpha.
    EXPECT_TRUE (test::coloursNear (tinted, plain.overlaidWith (accent.withAlpha (0.22f)), 2)) << test::describe (tinted);

    // A loop whose start is not before its end is not drawn at all.
    view.setSnapshot (snapshotAt (0, (int64_t) (4.0 * rate), (int64_t) (2.0 * rate), true));
    const auto reversed = test::paintedComponent (view);
    // Every third pixel in each direction is sampled to keep the scan cheap. ASSERT stops at the
    // first difference instead of reporting thousands.
    for (int y = 0; y < reversed.getHeight(); y += 3)
        for (int x = 0; x < reversed.getWidth(); x += 3)
            ASSERT_EQ (reversed.getPixelAt (x, y), without.getPixelAt (x, y)) << x << "," << y;
}

TEST_F (Timeline, ChordLaneColoursFollowTheChordColourRule)
{
    const int64_t length = (int64_t) (8.0 * rate);
    view.setSong (quietSong (length));
    // A playhead at 3 s makes "Am" (2.5 … 4 s) the only active chord.
    view.setSnapshot (snapshotAt ((int64_t) (3.0 * rate)));
    const auto bare = test::paintedComponent (view);

    SongDocumentState document;
    const int64_t second = (int64_t) rate;
    document.chords = { chord ("C", 0, 2 * second), chord ("Am", 2 * second + second / 2, 4 * second),
                        chord ("F#m7", 5 * second, 7 * second), chord ("G", 7 * second, 7 * second + 100) };
    view.setDocument (&document);
    const auto painted = test::paintedComponent (view);

    const int y = 12; // inside the boxes (y 9.5 ... 26.5), above the labels
    for (const auto& c : document.chords)
    {
        const float x1 = view.sourceSampleToX (c.startSample);
        const float x2 = view.sourceSampleToX (c.endSample);
        const int x = (int) x1 + 5;
        // "G" spans 100 samples. At 818 px per 352 800 samples that is about 0.23 px, under the 2
        // px limit.
        if (x2 - x1 < 2.0f)
        {
            // Too narrow to show (the 100-sample "G").
            EXPECT_EQ (painted.getPixelAt ((int) x1 + 1, y), bare.getPixelAt ((int) x1 + 1, y)) << c.label;
            continue;
        }
        const bool active = c.startSample <= 3 * second && 3 * second < c.endSample;
        const auto colour = ThemeAssets::chordColourForLabel (c.label, view.getTheme());
        // Active chords are overlaid at 0.56 alpha and the rest at 0.24, both on top of the
        // chord-free paint.
        const auto expected = bare.getPixelAt (x, y).overlaidWith (colour.withAlpha (active ? 0.56f : 0.24f));
        EXPECT_TRUE (test::coloursNear (painted.getPixelAt (x, y), expected, 2)) << c.label.toStdString();
    }
    // The gap between "C" and "Am" stays bare.
    const int gap = (int) view.sourceSampleToX (2 * second + second / 4);
    EXPECT_EQ (painted.getPixelAt (gap, y), bare.getPixelAt (gap, y));

    // Without a song no chord is drawn even with a document.
    view.setSong (nullptr);
    const auto noSong = test::paintedComponent (view);
    view.setDocument (nullptr);
    const auto noSongNoDocument = test::paintedComponent (view);
    // Without a song sourceSampleToX(0) is the left edge 172. Both paints are sampled where "C"
    // began, and the test expects them to match.
    EXPECT_EQ (noSong.getPixelAt ((int) view.sourceSampleToX (0) + 5, y), noSongNoDocument.getPixelAt ((int) view.sourceSampleToX (0) + 5, y));
}

TEST_F (Timeline, NothingIsDrawnForAnEmptyArea)
{
    view.setSong (quietSong (44100));
    // A song and an enabled loop are set so that there is content that could be drawn; only the
    // zero size should keep it off the image.
    view.setSnapshot (snapshotAt (100, 10, 20000, true));
    for (const bool stemsView : { false, true })
    {
        view.setShowStemsView (stemsView);
        view.setSize (0, 0);
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        {
            juce::Graphics g (image);
            g.fillAll (test::sentinel);
            view.paintEntireComponent (g, false);
        }
        EXPECT_TRUE (test::allPixelsAre (image, test::sentinel)) << stemsView;
    }
}

TEST_F (Timeline, TinySizesLayOutWithoutNegativeBounds)
{
    for (const bool stemsView : { false, true })
    {
        // Both views are laid out at each size, because each arranges different children.
        view.setShowStemsView (stemsView);
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (15, 12), juce::Point<int> (60, 30) })
        {
            view.setSize (size.x, size.y);
            for (auto* child : view.getChildren())
            {
                EXPECT_GE (child->getWidth(), 0);
                EXPECT_GE (child->getHeight(), 0);
            }
            const auto image = test::paintedComponent (view);
            // The image is not inspected; painting at these sizes only has to complete.
            juce::ignoreUnused (image);
        }
    }
}

TEST_F (Timeline, WithoutASongTheAreaShowsAHintAndIgnoresTheMouse)
{
    view.setDocument (nullptr);
    const auto image = test::paintedComponent (view);
    // The hint text is drawn in the muted text colour somewhere on the centre line.
    const int y = 34 + 79;
    bool found = false;
    for (int x = 172; x < 990 && ! found; ++x)
        found = test::coloursNear (image.getPixelAt (x, y), view.getTheme().textMuted, 30)
                && image.getPixelAt (x, y).getBrightness() > 0.3f;
    EXPECT_TRUE (found);

    // A full press, drag and release must produce no seek while there is no song.
    press (500.0f, 100.0f);
    drag (600.0f, 100.0f);
    release (600.0f, 100.0f);
    EXPECT_TRUE (seeks.empty());
}

//==============================================================================
TEST_F (Timeline, ClickSeeksOnReleaseAndPreviewsThePlayheadWhileDragging)
{
    view.setSong (quietSong (818 * 100));
    view.setSnapshot (snapshotAt (0));
    const int row = 34 + 150;

    // Pressing only previews: the playhead moves to the press column, and nothing is reported yet.
    press (300.0f, 120.0f);
    EXPECT_TRUE (seeks.empty());
    EXPECT_NEAR (whitestColumn (test::paintedComponent (view), row), 300, 1);

    drag (700.0f, 120.0f);
    EXPECT_TRUE (seeks.empty());
    EXPECT_NEAR (whitestColumn (test::paintedComponent (view), row), 700, 1);

    // The seek uses the release position (650), not the last drag position (700), and is sent
    // exactly once.
    release (650.0f, 120.0f);
    ASSERT_EQ (seeks.size(), 1u);
    EXPECT_EQ (seeks[0], view.xToSourceSample (650.0f));
    // After release the playhead is the snapshot's again.
    EXPECT_NEAR (whitestColumn (test::paintedComponent (view), row), 172, 1);

    // Presses within the grown area (8 px sideways, 18 px above and below) seek too.
    for (const auto p : { juce::Point<float> (166.0f, 100.0f), juce::Point<float> (500.0f, 20.0f + 0.0f),
                          juce::Point<float> (500.0f, 199.0f) })
    {
        seeks.clear();
        press (p.x, p.y);
        release (p.x, p.y);
        if (p.y >= 8.0f && p.y < 28.0f)
            continue; // that one lies in the chord lane, tested elsewhere
        EXPECT_EQ (seeks.size(), 1u) << p.toString();
    }
    // Far outside it nothing happens.
    seeks.clear();
    // x 20 is 152 px left of the area, far past the grown margin.
    press (20.0f, 150.0f);
    release (20.0f, 150.0f);
    EXPECT_TRUE (seeks.empty());
}

TEST_F (Timeline, SetSongCancelsASeekPreview)
{
    view.setSong (quietSong (818 * 100));
    // The press starts a preview at x 700 with no release. The new song must drop it, so the paint
    // shows the playhead at the left edge.
    press (700.0f, 120.0f);
    view.setSong (quietSong (818 * 100));
    EXPECT_NEAR (whitestColumn (test::paintedComponent (view), 34 + 150), 172, 1);
}

TEST_F (Timeline, DraggingNearALoopMarkerMovesIt)
{
    const int64_t length = (int64_t) (8.0 * rate);
    view.setSong (quietSong (length));
    view.setSnapshot (snapshotAt (0, (int64_t) (2.0 * rate), (int64_t) (4.0 * rate), true));
    const float xa = view.sourceSampleToX ((int64_t) (2.0 * rate));
    const float xb = view.sourceSampleToX ((int64_t) (4.0 * rate));

    // 7 px right of the start marker is still close enough to grab it. Each drag reports a new
    // start, the release reports nothing further, and no seek is sent.
    press (xa + 7.0f, 100.0f);
    drag (xa + 50.0f, 100.0f);
    drag (xa + 60.0f, 100.0f);
    release (xa + 60.0f, 100.0f);
    EXPECT_EQ (loopStarts, (std::vector<int64_t> { view.xToSourceSample (xa + 50.0f), view.xToSourceSample (xa + 60.0f) }));
    EXPECT_TRUE (loopEnds.empty());
    EXPECT_TRUE (seeks.empty());

    loopStarts.clear();
    // y 30 lies between the chord lane and the area's top at 34, where the badge sits; this grabs
    // the end marker.
    press (xb - 5.0f, 30.0f); // on the badge above the area
    drag (xb + 40.0f, 30.0f);
    release (xb + 40.0f, 30.0f);
    EXPECT_EQ (loopEnds, (std::vector<int64_t> { view.xToSourceSample (xb + 40.0f) }));
    EXPECT_TRUE (loopStarts.empty());
    EXPECT_TRUE (seeks.empty());

    // 8 pixels away is no longer on the marker: a seek.
    loopEnds.clear();
    // 8 px left of the marker does not grab it, so the press and release give one ordinary seek.
    press (xa - 8.0f, 100.0f);
    release (xa - 8.0f, 100.0f);
    EXPECT_EQ (seeks.size(), 1u);
    EXPECT_TRUE (loopStarts.empty());
}

TEST_F (Timeline, AnInvalidLoopIsNotDraggable)
{
    view.setSong (quietSong ((int64_t) (8.0 * rate)));
    // The loop's start equals its end, so it is invalid.
    view.setSnapshot (snapshotAt (0, (int64_t) (2.0 * rate), (int64_t) (2.0 * rate), true));
    const float xa = view.sourceSampleToX ((int64_t) (2.0 * rate));
    // A press right on the marker position then acts as a seek: one seek, to where the mouse is
    // released.
    press (xa, 100.0f);
    drag (xa + 40.0f, 100.0f);
    release (xa + 40.0f, 100.0f);
    EXPECT_TRUE (loopStarts.empty());
    EXPECT_TRUE (loopEnds.empty());
    EXPECT_EQ (seeks, (std::vector<int64_t> { view.xToSourceSample (xa + 40.0f) }));
}

TEST_F (Timeline, ChordClickSeeksToTheChordStart)
{
    const int64_t second = (int64_t) rate;
    view.setSong (quietSong (8 * second));
    SongDocumentState document;
    document.chords = { chord ("C", 1 * second, 3 * second), chord ("G", 3 * second, 4 * second) };
    view.setDocument (&document);

    struct Case
    {
        int64_t clickedSample;
        int64_t expectedSeek;
    };
    // -1 marks "no chord here"; the check below then expects the plain sample under the click.
    const Case cases[] {
        { 2 * second, 1 * second },        // inside "C"
        { 3 * second + 100, 3 * second },  // inside "G"
        { 6 * second, -1 },                // no chord: the clicked sample itself
    };
    for (const auto& c : cases)
    {
        seeks.clear();
        const float x = view.sourceSampleToX (c.clickedSample);
        // y 18 is inside the 8 … 28 chord lane. Both events are sent at the same x, so no drag is
        // involved.
        press (x, 18.0f);
        release (x, 18.0f);   // no drag starts from the lane
        ASSERT_EQ (seeks.size(), 1u) << c.clickedSample;
        EXPECT_EQ (seeks[0], c.expectedSeek >= 0 ? c.expectedSeek : view.xToSourceSample (x)) << c.clickedSample;
    }
}

//==============================================================================
TEST_F (Timeline, ZoomButtonsStepByPowersOfTwo)
{
    std::vector<double> zooms;
    view.onZoomChanged = [&] (double z) { zooms.push_back (z); };
    // The handlers are called through a Component reference, where they are public, so the
    // button's own overrides run as for a real click.
    auto click = [] (juce::Button& b) {
        juce::Component& c = b;
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        c.mouseDown (test::mouseEventAt (b, centre));
        c.mouseUp (test::mouseEventAt (b, centre));
    };
    for (int i = 0; i < 5; ++i)
        click (view.getZoomInButton());
    // Zoom doubles up to 16. The fifth click still reports 16, so the callback fires on every
    // click even when the value does not change.
    EXPECT_EQ (zooms, (std::vector<double> { 2, 4, 8, 16, 16 }));
    zooms.clear();
    for (int i = 0; i < 5; ++i)
        click (view.getZoomOutButton());
    EXPECT_EQ (zooms, (std::vector<double> { 8, 4, 2, 1, 1 }));

    // setZoom clamps and reports nothing.
    zooms.clear();
    // 0.25 is raised to 1 and 100 lowered to 16, with no call to onZoomChanged.
    view.setZoom (0.25);
    EXPECT_EQ (view.getZoom(), 1.0);
    view.setZoom (100.0);
    EXPECT_EQ (view.getZoom(), 16.0);
    EXPECT_TRUE (zooms.empty());

    // Switching views reports the view; setShowStemsView alone does not.
    std::vector<bool> shown;
    view.onStemsViewChanged = [&] (bool s) { shown.push_back (s); };
    click (view.getStemsButton());
    EXPECT_TRUE (view.isShowingStemsView());
    // The stems view hides the zoom buttons and shows the stem viewport.
    EXPECT_FALSE (view.getZoomInButton().isVisible());
    EXPECT_TRUE (view.getStemViewport().isVisible());
    click (view.getWaveformButton());
    EXPECT_FALSE (view.isShowingStemsView());
    view.setShowStemsView (true);
    // Only the two button clicks are reported. The final setShowStemsView(true) adds nothing.
    EXPECT_EQ (shown, (std::vector<bool> { true, false }));
    // The active view's button is coloured cyan and the other keeps the primary accent.
    EXPECT_EQ (view.getStemsButton().findColour (juce::TextButton::buttonColourId), view.getTheme().accentCyan);
    EXPECT_EQ (view.getWaveformButton().findColour (juce::TextButton::buttonColourId), view.getTheme().primaryAccent());
}

TEST_F (Timeline, SourceLabelTellsWhatPlaysAndWhatFeedsLyrics)
{
    struct Case
    {
        bool stemsView, stemMix, noActive;
        const char* label;
        bool valid;
        const char* expected;
    };
    // The waveform view puts audio and lyrics on two lines; the stems view joins them with " | ".
    // An invalid source is marked "(Unavailable)", or shown as plain "Unavailable" when its label
    // is empty. A stem mix with no active stems reads "All stems muted".
    const Case cases[] {
        { false, false, false, "Original song", true, "Audio: Original Mix\nLyrics: Original song" },
        { false, true, false, "Vocals stem", true, "Audio: Stem Mix\nLyrics: Vocals stem" },
        { false, true, true, "Vocals stem", false, "Audio: All stems muted\nLyrics: Vocals stem (Unavailable)" },
        { true, false, false, "", false, "Audio: Original Mix | Lyrics: Unavailable" },
        { true, true, false, "Vocals stem", true, "Audio: Stem Mix | Lyrics: Vocals stem" },
    };
    for (const auto& c : cases)
    {
        view.setShowStemsView (c.stemsView);
        auto s = snapshotAt (0);
        s.stemMixActive = c.stemMix;
        s.noActiveStems = c.noActive;
        view.setSnapshot (s);
        view.setLyricAnalysisSource (std::nullopt, c.label, c.valid);
        EXPECT_EQ (view.getSourceLabel().getText(), juce::String (c.expected));
    }
}

//==============================================================================
class TimelineStems : public Timeline
{
protected:
    TimelineStems()
    {
        // The stems view is switched on before the callbacks are set. Every test in this fixture
        // starts in that view.
        view.setShowStemsView (true);
        view.onLoadStemSlot = [this] (int s) { loads.push_back (s); };
        view.onLyricSourceSlotChosen = [this] (int s) { chosen.push_back (s); };
        view.onStemMuteToggled = [this] (int s, bool m) { mutes.emplace_back (s, m); };
        view.onStemSoloToggled = [this] (int s, bool m) { solos.emplace_back (s, m); };
    }

    void clickList (float x, float y)
    {
        // Only mouseDown is sent, so these tests expect row clicks to act on the press alone.
        view.getStemList().mouseDown (test::mouseEventAt (view.getStemList(), { x, y }));
    }

    std::vector<int> loads, chosen;
    std::vector<std::pair<int, bool>> mutes, solos;
};

TEST_F (TimelineStems, VisibleSlotsAreTheFirstFiveThenLoadedOrLyricSource)
{
    // With no stems loaded, slots 0 … 4 are shown.
    EXPECT_EQ (view.computeVisibleStemSlots(), (std::vector<int> { 0, 1, 2, 3, 4 }));
    StemSet set;
    set.stems[7].audio = quietSong (1000);
    set.stems[12].audio = quietSong (1000);
    set.stems[2].audio = quietSong (1000);
    set.stems[10].audio = quietSong (0); // no samples: not loaded
    view.setStemSet (set);
    // Loaded slots past the first five (7, 12) follow in slot order. Slot 2 is already listed, and
    // slot 10, with no samples, is left out.
    EXPECT_EQ (view.computeVisibleStemSlots(), (std::vector<int> { 0, 1, 2, 3, 4, 7, 12 }));
    view.setLyricAnalysisSource (9, "STEM 10", false);
    // The lyric source, slot 9, is listed although it is not loaded. Rows are 30 px high, so eight
    // rows make the list 240 px high.
    EXPECT_EQ (view.computeVisibleStemSlots(), (std::vector<int> { 0, 1, 2, 3, 4, 7, 9, 12 }));
    EXPECT_EQ (view.getStemList().getHeight(), 8 * 30);
    view.setLyricAnalysisSource (std::nullopt, "Original song", true);
    EXPECT_EQ (view.computeVisibleStemSlots(), (std::vector<int> { 0, 1, 2, 3, 4, 7, 12 }));
    EXPECT_EQ (view.getStemList().getHeight(), 7 * 30);

    // Buttons: shown only for visible rows, enabled only for loaded slots, placed by row.
    EXPECT_TRUE (view.getMuteButton (12).isVisible());
    // Slot 12 is the seventh visible row (index 6), hence y 5 + 180. The meter sits 4 px lower and
    // is 12 px high.
    EXPECT_EQ (view.getMuteButton (12).getBounds(), juce::Rectangle<int> (88, 5 + 30 * 6, 26, 20));
    EXPECT_EQ (view.getSoloButton (12).getBounds(), juce::Rectangle<int> (118, 5 + 30 * 6, 26, 20));
    EXPECT_EQ (view.getGainControl (12).getBounds(), juce::Rectangle<int> (150, 5 + 30 * 6, 84, 20));
    EXPECT_EQ (view.getOffsetNudge (12).getBounds(), juce::Rectangle<int> (240, 5 + 30 * 6, 96, 20));
    EXPECT_EQ (view.getStemMeter (12).getBounds(), juce::Rectangle<int> (342, 9 + 30 * 6, 64, 12));
    EXPECT_TRUE (view.getGainControl (12).isVisible() && view.getOffsetNudge (12).isVisible());
    EXPECT_FALSE (view.getGainControl (0).isEnabled());
    // Slot 9 stopped being listed when the lyric source went back to the original song, so its
    // controls are hidden again.
    EXPECT_FALSE (view.getOffsetNudge (9).isVisible());
    EXPECT_TRUE (view.getMuteButton (0).isVisible());
    // Slot 0's row is shown but holds no audio, so its buttons are visible and disabled.
    EXPECT_FALSE (view.getMuteButton (0).isEnabled());
    EXPECT_TRUE (view.getMuteButton (2).isEnabled());
    EXPECT_FALSE (view.getMuteButton (9).isVisible());
    EXPECT_FALSE (view.getMuteButton (10).isVisible());
}

TEST_F (TimelineStems, RowClicksChooseLoadOrSeek)
{
    // At this width the waveform column runs 166 px, from 414 to 580. With 30-px rows, y 5 is row
    // 0, y 45 row 1 and y 95 row 3.
    view.setSize (600, 300); // list 580 wide: waveform from 414 to 580
    const int64_t length = 100'000;
    view.setSong (quietSong (length));
    StemSet set;
    set.stems[1].audio = quietSong (length);
    view.setStemSet (set);
    ASSERT_EQ (view.getStemList().getWidth(), 580);

    // In an unloaded row only the waveform column does anything: it asks for a load.
    clickList (40.0f, 5.0f);     // unloaded row 0, name column: nothing
    clickList (100.0f, 5.0f);    // unloaded row 0, button column: nothing
    clickList (300.0f, 5.0f);    // unloaded row 0, between the mix controls: nothing
    EXPECT_TRUE (loads.empty() && chosen.empty() && seeks.empty());
    clickList (450.0f, 5.0f);  // unloaded row 0, waveform column: load
    clickList (414.0f, 95.0f); // unloaded row 3
    EXPECT_EQ (loads, (std::vector<int> { 0, 3 }));

    clickList (40.0f, 45.0f);    // loaded row 1, name: lyric source
    EXPECT_EQ (chosen, (std::vector<int> { 1 }));
    clickList (120.0f, 45.0f);   // loaded row 1, between the buttons: nothing
    // 414 + 83 is half of the 166-px column, so the seek is 50 000 of 100 000. x 900 is clamped to
    // the end.
    clickList (414.0f + 83.0f, 45.0f); // halfway along the waveform
    clickList (900.0f, 45.0f);   // beyond the end: the end
    EXPECT_EQ (seeks, (std::vector<int64_t> { 50'000, 100'000 }));
    EXPECT_EQ (loads.size(), 2u);
    EXPECT_EQ (chosen.size(), 1u);

    // y 151 would be the sixth row, but only slots 0 … 4 are listed.
    clickList (450.0f, 30.0f * 5 + 1); // no sixth row
    EXPECT_EQ (loads.size(), 2u);
}

TEST_F (TimelineStems, MuteAndSoloAskForTheNegatedFlag)
{
    view.setSize (600, 300);
    StemSet set;
    set.stems[0].audio = quietSong (1000);
    set.stems[0].muted = true;
    set.stems[1].audio = quietSong (1000);
    set.stems[1].solo = true;
    view.setStemSet (set);
    // Play-all is enabled while any stem is loaded; the empty set at the end disables it.
    EXPECT_TRUE (view.getPlayAllButton().isEnabled());
    // Mute shows coral when on, solo shows cyan when on, and an unset solo keeps the primary
    // accent.
    EXPECT_EQ (view.getMuteButton (0).findColour (juce::TextButton::buttonColourId), view.getTheme().accentCoral);
    EXPECT_EQ (view.getSoloButton (1).findColour (juce::TextButton::buttonColourId), view.getTheme().accentCyan);
    EXPECT_EQ (view.getSoloButton (0).findColour (juce::TextButton::buttonColourId), view.getTheme().primaryAccent());

    auto click = [] (juce::Button& b) {
        juce::Component& c = b;
        c.mouseDown (test::mouseEventAt (b, { 5.0f, 5.0f }));
        c.mouseUp (test::mouseEventAt (b, { 5.0f, 5.0f }));
    };
    // Each click asks for the opposite of the current flag. Slot 0 is muted, so its click asks for
    // false; slot 1 is not, so its click asks for true.
    click (view.getMuteButton (0));
    click (view.getMuteButton (1));
    click (view.getSoloButton (1));
    // Slot 2 has no audio, so its disabled button sends nothing.
    click (view.getSoloButton (2)); // not loaded: disabled
    EXPECT_EQ (mutes, (std::vector<std::pair<int, bool>> { { 0, false }, { 1, true } }));
    EXPECT_EQ (solos, (std::vector<std::pair<int, bool>> { { 1, false } }));

    view.setStemSet (StemSet {});
    EXPECT_FALSE (view.getPlayAllButton().isEnabled());
}

TEST_F (TimelineStems, RowsPaintTheLyricBadgeAndThePlayhead)
{
    view.setSize (600, 300);
    const int64_t length = 100'000;
    view.setSong (quietSong (length));
    StemSet set;
    set.stems[1].audio = quietSong (length);
    view.setStemSet (set);
    view.setSnapshot (snapshotAt (length / 2));
    view.setLyricAnalysisSource (1, "DRUMS", true);

    auto& list = view.getStemList();
    const auto image = test::paintedComponent (list);
    // The badge of row 1 at its left edge is the slot's colour (amber).
    const auto amber = view.getTheme().accentAmber;
    // Setting alpha to 0.88 and then 1.0 leaves amber fully opaque. The tolerance of 40 absorbs
    // the badge's blending with the row behind it.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (420, 30 + 8), amber.withAlpha (0.88f).withAlpha (1.0f), 40))
        << test::describe (image.getPixelAt (420, 30 + 8));
    // The playhead: whitest column of a row is at 414 + 0.5 * 166 = 497.
    int best = 0;
    float bestWhiteness = -2.0f;
    // Row y 70 lies in the third row (60 … 90). The comma expression below updates both the best
    // whiteness and its column in one statement.
    for (int x = 414; x < 580; ++x)
        if (const float w = whiteness (image.getPixelAt (x, 70)); w > bestWhiteness)
            bestWhiteness = w, best = x;
    EXPECT_NEAR (best, 497, 1);
}

//==============================================================================
class TimelineMix : public TimelineStems
{
protected:
    TimelineMix()
    {
        // 441 000 samples is 10 s. Only slot 1 holds audio, at gain 0.5 and a positive offset, so
        // slot 0 serves as the row without a stem.
        view.setSize (1000, 200);
        view.setSong (quietSong (441'000));
        StemSet set;
        set.stems[1].audio = quietSong (441'000);
        set.stems[1].gain = 0.5f;
        set.stems[1].offsetSamples = 11'025; // 250 ms at 44.1 kHz
        view.setStemSet (set);

        // Gesture events are recorded as strings in one list, so start, change and end order can
        // be checked across both controls. Gain values are kept separately.
        view.onStemGainGestureStarted = [this] (int s) { events.push_back ("start " + juce::String (s)); };
        view.onStemGainChanged = [this] (int s, float g) { events.push_back ("gain " + juce::String (s)); gains.push_back (g); };
        view.onStemGainGestureEnded = [this] (int s) { events.push_back ("end " + juce::String (s)); };
        view.onOutputGainGestureStarted = [this] { events.push_back ("start out"); };
        view.onOutputGainChanged = [this] (float g) { events.push_back ("gain out"); gains.push_back (g); };
        view.onOutputGainGestureEnded = [this] { events.push_back ("end out"); };
        view.onStemOffsetChosen = [this] (int s, double ms) { offsets.emplace_back (s, ms); };
        view.onResetClipIndicator = [this] { ++clipResets; };
    }

    // All drags use y 10, so only x changes between events.
    static void press (juce::Component& c, float x) { c.mouseDown (test::mouseEventAt (c, { x, 10.0f })); }
    static void drag (juce::Component& c, float x) { c.mouseDrag (test::mouseEventAt (c, { x, 10.0f })); }
    static void release (juce::Component& c, float x) { c.mouseUp (test::mouseEventAt (c, { x, 10.0f })); }
    static void click (juce::Button& b)
    {
        juce::Component& c = b;
        c.mouseDown (test::mouseEventAt (b, { 5.0f, 5.0f }));
        c.mouseUp (test::mouseEventAt (b, { 5.0f, 5.0f }));
    }

    std::vector<juce::String> events;
    std::vector<float> gains;
    std::vector<std::pair<int, double>> offsets;
    int clipResets = 0;
};

TEST_F (TimelineMix, GainScaleAndReadOut)
{
    const auto& control = view.getGainControl (1);
    struct Case
    {
        float gain;
        const char* text;
        double fraction;
    };
    // Unity sits at fraction 0.75. Below it, -48 … 0 dB spans the 0.73 before unity: -6.02 dB
    // gives 0.75 − 0.73 × 6.0206 / 48 ≈ 0.658. Above it, 0 … +6 dB fills the last 0.25, so +3 dB
    // gives 0.875. Fraction 0 is silence.
    const Case cases[] {
        { 0.0f, "-inf dB", 0.0 },
        { 1.0f, "0.0 dB", GainControl::unityAt },
        { PracticeEngine::maxOfferedStemGain, "+6.0 dB", 1.0 },
        { 0.5f, "-6.0 dB", 0.75 - 0.73 * 6.0206 / 48.0 },
        { 0.1f, "-20.0 dB", 0.75 - 0.73 * 20.0 / 48.0 },
        { 1.4125376f, "+3.0 dB", 0.75 + 0.25 * 3.0 / 6.0 },
        { 0.9999f, "0.0 dB", 0.75 }, // no "-0.0"
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (GainControl::textForGain (c.gain), juce::String (c.text)) << c.gain;
        EXPECT_NEAR (control.fractionOfGain (c.gain), c.fraction, 1.0e-3) << c.gain;
        // The round trip is checked only for positive gains, since gain 0 has no finite dB value.
        if (c.gain > 0.0f)
        {
            EXPECT_NEAR (control.gainAtFraction (control.fractionOfGain (c.gain)), c.gain, 1.0e-4) << c.gain;
        }
    }
    // -48 dB sits at 0.75 − 0.73 = 0.02, so 0.01 falls in the silent strip below it and 0.021 is
    // just above -48 dB.
    EXPECT_EQ (control.gainAtFraction (0.01), 0.0f); // the first pixels are silence
    EXPECT_NEAR (control.gainAtFraction (0.021), juce::Decibels::decibelsToGain (-48.0f), 0.002);
    EXPECT_FLOAT_EQ (view.getOutputGainControl().gainAtFraction (1.0), PracticeEngine::maxOutputGain);
    // The pushed-in value is what the control shows.
    EXPECT_FLOAT_EQ (control.getGain(), 0.5f);
}

TEST_F (TimelineMix, ADragOrADoubleClickIsOneGesture)
{
    struct Target
    {
        GainControl& control;
        const char* name;
    };
    const Target targets[] { { view.getGainControl (1), "1" }, { view.getOutputGainControl(), "out" } };
    // The engine's value is sent to both the output and slot 1, so one helper resets whichever
    // control is under test.
    const auto pushGains = [this] (float g) {
        view.setOutputGain (g);
        StemSet set;
        set.stems[1].audio = quietSong (441'000);
        set.stems[1].gain = g;
        view.setStemSet (set);
    };
    for (const auto& t : targets)
    {
        pushGains (0.5f);
        events.clear();
        gains.clear();
        auto& c = t.control;
        const double start = c.fractionOfGain (0.5f);
        const float width = (float) c.getWidth();
        // The expected gain uses a 10-px move divided by the width, so a narrow or empty control
        // would make that check meaningless.
        ASSERT_GT (width, 50.0f) << t.name;
        press (c, 30.0f);
        drag (c, 35.0f);
        drag (c, 40.0f);
        pushGains (0.1f); // the engine's value does not move a control in use
        drag (c, 40.0f);  // no move: no value
        release (c, 40.0f);
        // -1 stands for "nothing emitted", so the check fails if the drags reported no gain.
        EXPECT_FLOAT_EQ (c.getGain(), gains.empty() ? -1.0f : gains.back()) << t.name;
        const juce::String name (t.name);
        EXPECT_EQ (events, (std::vector<juce::String> { "start " + name, "gain " + name, "gain " + name, "end " + name }));
        ASSERT_EQ (gains.size(), 2u);
        // From x 30 to 40 is 10 px, so the final gain is the one 10 / width along from the
        // starting fraction. The pushed 0.1 leaves no trace.
        EXPECT_NEAR (gains.back(), c.gainAtFraction (start + 10.0 / width), 1.0e-6) << t.name;

        // Down, double-click, up: one gesture, back to 0 dB.
        events.clear();
        gains.clear();
        // The double-click comes between down and up, as a real one would. The expected result is
        // a single gesture that jumps to unity gain (1.0).
        c.mouseDown (test::mouseEventAt (c, { 5.0f, 5.0f }));
        c.mouseDoubleClick (test::mouseEventAt (c, { 5.0f, 5.0f }));
        c.mouseUp (test::mouseEventAt (c, { 5.0f, 5.0f }));
        EXPECT_EQ (events, (std::vector<juce::String> { "start " + name, "gain " + name, "end " + name }));
        EXPECT_EQ (gains, (std::vector<float> { 1.0f }));
    }

    // A stem row without a stem takes no gesture.
    events.clear();
    // pushGains loaded only slot 1, so slot 0's control must ignore the whole drag.
    press (view.getGainControl (0), 30.0f);
    drag (view.getGainControl (0), 60.0f);
    release (view.getGainControl (0), 60.0f);
    EXPECT_TRUE (events.empty());
}

TEST_F (TimelineMix, OffsetNudgesStepAndShowTheOffset)
{
    auto& nudge = view.getOffsetNudge (1);
    // 11 025 samples at 44.1 kHz is 250 ms.
    EXPECT_EQ (nudge.getValueText(), "+250 ms");
    struct Case
    {
        int64_t offsetSamples;
        bool later;
        double chosen;
        const char* shown;
    };
    // Steps are 10 ms. 11 246 samples is about 255.01 ms, shown as "+255 ms", and the step moves
    // to the next multiple of 10 (260 or 250) rather than adding 10. -441 samples is -10 ms. 88
    // 200 samples is 2000 ms.
    const Case cases[] {
        { 11'025, true, 260.0, "+250 ms" },
        { 11'025, false, 240.0, "+250 ms" },
        { 0, false, -10.0, "0 ms" },
        { 11'246, true, 260.0, "+255 ms" }, // off the grid: the step lands on it
        { 11'246, false, 250.0, "+255 ms" },
        { -441, false, -20.0, "-10 ms" },
        { 88'200, true, maxStemOffsetMs, "+2000 ms" }, // held to the range
        { -88'200, false, -maxStemOffsetMs, "-2000 ms" },
    };
    for (const auto& c : cases)
    {
        offsets.clear();
        StemSet set;
        set.stems[1].audio = quietSong (441'000);
        set.stems[1].offsetSamples = c.offsetSamples;
        view.setStemSet (set);
        // The shown text is checked before the click; the click only reports a choice through the
        // callback.
        EXPECT_EQ (nudge.getValueText(), juce::String (c.shown)) << c.offsetSamples;
        click (c.later ? nudge.getLaterButton() : nudge.getEarlierButton());
        EXPECT_EQ (offsets, (std::vector<std::pair<int, double>> { { 1, c.chosen } })) << c.offsetSamples;
    }
    // A double-click on the value sets it back to 0 ms.
    offsets.clear();
    // The double-click is sent straight to the value area, and the test expects a reset to 0 ms
    // for slot 1.
    nudge.getValueArea().mouseDoubleClick (test::mouseEventAt (nudge.getValueArea(), { 5.0f, 5.0f }));
    EXPECT_EQ (offsets, (std::vector<std::pair<int, double>> { { 1, 0.0 } }));
    // Without a stem the buttons are off.
    EXPECT_FALSE (view.getOffsetNudge (0).isEnabled());
}

TEST_F (TimelineMix, MetersReadTheKnownLevelAndFall)
{
    auto snap = snapshotAt (0);
    snap.publishedAtMs = 1000.0;
    // Peaks are linear amplitudes: 0.5 is -6.02 dB and 0.25 is -12.04 dB. Slot 0 gets no peak and
    // should read the floor.
    snap.stemPeaks[1] = 0.5f; // -6.02 dB
    snap.stemPeaks[3] = 2.5f; // above the top: held there
    snap.peakLeft = 0.25f;    // -12.04 dB
    snap.peakRight = 1.0f;    // 0 dB
    view.setSnapshot (snap);
    EXPECT_NEAR (view.getStemMeter (1).getLevelDb (0), -6.02f, 0.5f);
    EXPECT_FLOAT_EQ (view.getStemMeter (3).getLevelDb (0), LevelMeter::topDb);
    EXPECT_FLOAT_EQ (view.getStemMeter (0).getLevelDb (0), LevelMeter::floorDb);
    EXPECT_NEAR (view.getOutputMeter().getLevelDb (0), -12.04f, 0.5f);
    EXPECT_NEAR (view.getOutputMeter().getLevelDb (1), 0.0f, 0.5f);

    // The bar ends where -6 dB lies on the -60 ... +6 dB scale: coloured up
    // to there in the painted list, dark past it.
    auto& meter = view.getStemMeter (1);
    const auto track = meter.trackBounds (0);
    const auto bar = meter.barBounds (0);
    // The scale runs from -60 to +6 dB, 66 dB in all. At -6.02 dB the bar covers (60 − 6.02) / 66
    // ≈ 0.82 of the track.
    EXPECT_NEAR (bar.getWidth(), track.getWidth() * (60.0f - 6.02f) / 66.0f, 0.5f);
    const auto image = test::paintedComponent (view.getStemList());
    const int y = meter.getY() + (int) bar.getCentreY();
    // The pixel 2 px inside the bar's end should be amber, and the one 3 px past it dark.
    const auto inside = image.getPixelAt (meter.getX() + (int) bar.getRight() - 2, y);
    const auto outside = image.getPixelAt (meter.getX() + (int) bar.getRight() + 3, y);
    EXPECT_TRUE (test::coloursNear (inside, view.getTheme().accentAmber, 30)) << test::describe (inside);
    EXPECT_LT (outside.getBrightness(), 0.25f) << test::describe (outside);

    // Half a second of silence later the peak has fallen 12 dB; then to the floor.
    snap = snapshotAt (0);
    // 500 ms later with no signal, the test expects a fall of 12 dB, which is 24 dB per second.
    // This applies to both the stem and the output's right channel.
    snap.publishedAtMs = 1500.0;
    view.setSnapshot (snap);
    EXPECT_NEAR (view.getStemMeter (1).getLevelDb (0), -6.02f - 12.0f, 0.1f);
    EXPECT_NEAR (view.getOutputMeter().getLevelDb (1), -12.0f, 0.1f);
    // 4.5 s after the peak the fall would be 108 dB, far past the floor, so the level stops at the
    // floor and the bar has no width.
    snap.publishedAtMs = 5000.0;
    view.setSnapshot (snap);
    EXPECT_FLOAT_EQ (view.getStemMeter (1).getLevelDb (0), LevelMeter::floorDb);
    EXPECT_EQ (view.getStemMeter (1).barBounds (0).getWidth(), 0.0f);
}

TEST_F (TimelineMix, TheClipIndicatorLightsAndIsClearedByAClickOrTheMenu)
{
    auto& clip = view.getClipButton();
    EXPECT_TRUE (clip.isVisible());
    struct Step
    {
        const char* what;
        double publishedAtMs;
        bool clipped;
        int action; // 0 none, 1 click the indicator, 2 the menu's reset
        bool lit;
    };
    // A repeated snapshot time (100) after a click does not relight the indicator, but a later
    // time (130) with a clip does. A lit indicator therefore needs a newer snapshot, not just the
    // flag.
    const Step steps[] {
        { "a clipping output lights it", 100.0, true, 0, true },
        { "a click clears it", 100.0, true, 1, false },
        { "the same snapshot again does not relight it", 100.0, true, 0, false },
        { "a clip after the reset lights it", 130.0, true, 0, true },
        { "the menu's reset clears it", 130.0, true, 2, false },
        { "cleared in the engine", 160.0, false, 0, false },
        { "and a new clip lights it again", 190.0, true, 0, true },
    };
    // Only clicks count toward onResetClipIndicator. The menu path, noteClipIndicatorCleared, only
    // darkens the button and is expected not to call back.
    int expectedResets = 0;
    for (const auto& step : steps)
    {
        auto snap = snapshotAt (0);
        snap.publishedAtMs = step.publishedAtMs;
        snap.clipped = step.clipped;
        view.setSnapshot (snap);
        if (step.action == 1)
        {
            click (clip);
            ++expectedResets;
        }
        else if (step.action == 2)
        {
            view.noteClipIndicatorCleared();
        }
        EXPECT_EQ (view.isClipIndicatorLit(), step.lit) << step.what;
        EXPECT_EQ (clip.getToggleState(), step.lit) << step.what;
        // Lit shows coral, dark shows the outline colour, in step with the toggle state.
        EXPECT_EQ (clip.findColour (juce::TextButton::buttonColourId),
                   step.lit ? view.getTheme().accentCoral : view.getTheme().outline)
            << step.what;
    }
    EXPECT_EQ (clipResets, expectedResets);
}

TEST_F (TimelineMix, EveryMixControlSaysWhatItDoes)
{
    auto& nudge = view.getOffsetNudge (1);
    const juce::String tips[] {
        view.getGainControl (1).getTooltip(),
        view.getStemMeter (1).getTooltip(),
        nudge.getEarlierButton().getTooltip(),
        nudge.getLaterButton().getTooltip(),
        dynamic_cast<juce::SettableTooltipClient&> (nudge.getValueArea()).getTooltip(),
        view.getOutputGainControl().getTooltip(),
        view.getOutputMeter().getTooltip(),
        view.getClipButton().getTooltip(),
    };
    for (const auto& tip : tips)
        EXPECT_GT (tip.length(), 15) << tip;
    EXPECT_TRUE (nudge.getEarlierButton().getTooltip().contains ("10 ms earlier"));
    EXPECT_TRUE (nudge.getLaterButton().getTooltip().contains ("10 ms later"));

    // In the waveform view none of them is shown.
    view.setShowStemsView (false);
    EXPECT_FALSE (view.getOutputGainControl().isVisible());
    EXPECT_FALSE (view.getClipButton().isVisible());
    // In the waveform view the stem gain control has empty bounds rather than just being hidden.
    EXPECT_TRUE (view.getGainControl (1).getBounds().isEmpty());
}

// A picture of the stems view with stems, levels and a clip, for judging it by
// eye; written into the folder TUNEWRIGHT_SCREENSHOT_DIR names, skipped otherwise.
TEST_F (TimelineMix, Screenshot)
{
    const auto folder = test::screenshotFolder();
    // A default File means the variable is not set.
    if (folder == juce::File())
        GTEST_SKIP() << "TUNEWRIGHT_SCREENSHOT_DIR is not set";
    ASSERT_TRUE (folder.createDirectory());

    // The look-and-feel is a local, so it is detached from the view before this function returns.
    NeonButtonLookAndFeel neon;
    view.setLookAndFeel (&neon);
    view.setSize (1240, 210);
    const int64_t length = 441'000;
    std::vector<float> loud ((size_t) length);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (0.3f + 0.5f * (float) std::abs (std::sin ((double) i / 30000.0))) * (float) std::sin (0.03 * (double) i);
    const auto stemAudio = AudioFileLoader::createFromMemory (loud.data(), loud.data(), length, rate, "stem");
    view.setSong (stemAudio);
    StemSet set;
    const char* names[] { "Vocals", "Drums", "Bass", "", "Keys" };
    const float stemGains[] { 1.0f, 0.5f, 1.4125376f, 1.0f, 0.0f };
    // Slot 3 is left empty to show an unloaded row. Slot 4 is loaded, muted, with gain 0.
    for (int s = 0; s < 5; ++s)
    {
        if (s == 3)
            continue;
        set.stems[(size_t) s].audio = stemAudio;
        set.stems[(size_t) s].name = names[s];
        set.stems[(size_t) s].gain = stemGains[s];
    }
    set.stems[1].offsetSamples = 11'025;
    set.stems[2].offsetSamples = -441;
    set.stems[4].muted = true;
    view.setStemSet (set);
    view.setLyricAnalysisSource (0, "Vocals stem", true);
    view.setOutputGain (0.8f);
    // The playhead is a third of the way in, with a loop from a fifth to halfway.
    auto snap = snapshotAt (length / 3, length / 5, length / 2, true);
    snap.publishedAtMs = 10.0;
    snap.stemMixActive = true;
    snap.stemPeaks = { 0.7f, 0.3f, 0.9f, 0.0f, 0.0f };
    snap.peakLeft = 0.85f;
    // The right peak above 1.0 and the clipped flag make the clip indicator and the top of the
    // output meter show.
    snap.peakRight = 1.1f;
    snap.clipped = true;
    view.setSnapshot (snap);

    // As wide as the editor makes it at its default size, and at its narrowest.
    for (const int width : { 1240, 760 })
    {
        // Each width is laid out afresh before painting, so both pictures show that width's own
        // row layout.
        view.setSize (width, 210);
        const auto image = test::paintedComponent (view, juce::Colour (0xff05060b));
        const auto file = folder.getChildFile ("stems-view-" + juce::String (width) + ".png");
        // juce::FileOutputStream appends to an existing file, so an old picture is deleted before
        // writing.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (image, out));
    }
    view.setLookAndFeel (nullptr);
}

} // namespace
} // namespace cvt::tunewright
