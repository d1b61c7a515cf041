// Renders what the practice engine would play (speed, transpose, the stem mix,
// the output gain, a loop repeated) into blocks handed to a sink, as fast as
// the machine allows. A render runs on its own engine, fed from its own file
// records, so it never disturbs the engine that plays; it waits for every
// page it reads, so streamed songs render without the silence a device would
// hear on a slow disk; and it drops the stretcher's start latency, so frame 0
// of the output is the first frame of the range, heard at its own time.
// Used by the export job (audio/AudioExport.h) and tunewright-cli render.
#pragma once

#include "audio/AudioFileData.h"
#include "audio/StemSet.h"

#include <atomic>
#include <functional>

namespace cvt::tunewright
{

class PracticeEngine;

struct RenderSettings
{
    AudioFileDataPtr song;
    StemSet stems; // the mix and which source plays (StemSet::mode)

    double speed = 1.0;
    int semitones = 0;
    double cents = 0.0;
    bool formantPreserved = false;
    float outputGain = 1.0f;

    // Playback starts at startSample (song samples). With a loop it starts at
    // loopStart and repeats the loop, crossfaded as the player does.
    int64_t startSample = 0;
    bool loop = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;

    // Output frames to write; 0: up to endSample (the song's end when 0 or
    // past it), or `repeats` passes of the loop.
    int64_t outputFrames = 0;
    int64_t endSample = 0;
    int repeats = 1;

    double outputRate = 44100.0;
};

// What the player plays now, for a render that sounds the same: the message
// thread's view of `engine` (its speed, transpose, formants, gain, mix, loop).
// The range fields are left at the whole song.
RenderSettings renderSettingsOf (const PracticeEngine& engine);

// The output frames the render of `settings` writes.
int64_t renderLength (const RenderSettings& settings);

// Replaces every streamed record in `settings` by a new one read from the same
// file, so that the render's page cache is its own. Records held in memory
// are shared. False with a sentence when a file cannot be read any more.
bool useOwnStreams (RenderSettings& settings, juce::String& error);

struct RenderOutcome
{
    bool ok = false;
    bool cancelled = false;
    juce::String error;
    int64_t frames = 0;
};

// Receives consecutive stereo blocks; false stops the render (a write failed).
using RenderSink = std::function<bool (const float* left, const float* right, int frames)>;

// Renders on the calling thread. `cancel` may be set from another thread;
// `progress` (0 ... 1) may be read from one. Either may be null.
RenderOutcome renderOffline (const RenderSettings& settings, const RenderSink& sink,
                             const std::atomic<bool>* cancel = nullptr, std::atomic<float>* progress = nullptr);

} // namespace cvt::tunewright
