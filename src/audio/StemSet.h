// The 16 stem slots of a song as the user interface and the session see them
// (name, audio, mute, solo, gain, offset) and whether the song or the stem mix
// plays. Filled by the PracticeEngine (getStemSet) for the processor, the views
// and the session writer.
#pragma once

#include "audio/AudioFileData.h"

#include <array>
#include <cstdint>

namespace cvt::tunewright
{

enum class AudioSourceMode : int32_t
{
    original = 0,  // the song file plays
    stems = 1      // the mix of the stems plays instead
};

inline constexpr int stemSlotCount = 16;

struct StemChannelState
{
    juce::String name;
    AudioFileDataPtr audio;        // empty when the slot has no stem
    bool muted = false;
    bool solo = false;
    float gain = 1.0f;             // linear, 0 ... 4
    int64_t offsetSamples = 0;     // in song samples; positive: the stem starts later
};

struct StemSet
{
    std::array<StemChannelState, stemSlotCount> stems;
    AudioSourceMode mode = AudioSourceMode::original;

    // True when at least one slot holds audio with samples in it.
    bool hasAnyStem() const noexcept;
};

// The label of a slot that has no name of its own: "VOCALS", "DRUMS", "BASS",
// "GUITAR", "KEYS", "OTHER", then "STEM 7" ... "STEM 16"; "STEM" outside 0 ... 15.
juce::String stemSlotDefaultName (int slot);

} // namespace cvt::tunewright
