// Renders the source frames that feed the time-stretcher: reads the song or the
// stem mix at the song's rate, steps through it at the device rate, wraps the
// A-B loop with a crossfade into the material just before A, and plays silence
// past the end. Audio thread of the PracticeEngine.
//
// Two ways to the same result: first the block's read positions are planned and
// each source is read over the whole block in turn (one source at a time keeps
// the memory reads sequential, which matters with 16 stems); if a streamed page
// is missing, the block goes on frame by frame from there, holding the position
// on silent frames so that nothing is skipped.
#pragma once

#include "audio/HeardPositionTracker.h"
#include "audio/MixReader.h"

#include <vector>

namespace cvt::tunewright
{

struct LoopBounds
{
    bool valid = false;
    int64_t start = 0;
    int64_t end = 0;
};

// Scratch for the frames a streamed source is read into before interpolation.
struct SourceWindow
{
    float* left = nullptr;
    float* right = nullptr;
    int64_t capacity = 0;
};

class SourceRenderer
{
public:
    // The crossfade lasts a quarter of the loop, at most 10 ms of song samples.
    static int64_t crossfadeLength (const LoopBounds& loop, double songRate) noexcept;

    // Not on the audio thread: room for blocks of up to `maxFrames` frames
    // (longer ones are rendered frame by frame).
    void prepare (int maxFrames);

    // Writes `frames` frames starting at `position`
    // (song samples), advancing it by `step` per frame. Jumps go to `tracker`.
    void render (const MixSources& sources, const LoopBounds& loop, int64_t songLength, double songRate, double step,
                 double& position, float* left, float* right, int frames, HeardPositionTracker& tracker) noexcept;

    // The largest magnitude each stem slot contributed (after its gain) in the
    // last render(); 0 for slots that did not play.
    const std::array<float, stemSlotCount>& stemPeaks() const noexcept { return peaks; }

private:
    struct Jump
    {
        int frame = 0;
        double from = 0.0, to = 0.0;
    };
    static constexpr int maxJumps = 8;

    bool plan (const LoopBounds& loop, double songRate, double step, double position, int frames) noexcept;
    int readWholeBlock (const MixSources& sources, bool loopValid, int64_t songLength, float* left, float* right,
                        int frames) noexcept;
    void renderFrameByFrame (const MixSources& sources, const LoopBounds& loop, int64_t songLength, double songRate,
                             double step, double& position, float* left, float* right, int from, int frames,
                             HeardPositionTracker& tracker) noexcept;

    MixReader reader;
    std::vector<double> positions;         // read position of each frame
    std::vector<double> partnerPositions;  // in the crossfade: where the partner is read
    std::vector<float> fadeWeights;        // partner weight, or -1 outside the crossfade
    std::vector<float> partnerLeft, partnerRight;
    std::vector<float> windowLeft, windowRight;  // a streamed source's frames for one block
    std::array<float, stemSlotCount> peaks {};
    double plannedEnd = 0.0;
    Jump jumps[maxJumps];
    int jumpCount = 0;
};

} // namespace cvt::tunewright
