// What the per-container header checks share: reads at absolute offsets that
// fail rather than run past the file's end, the byte-order helpers, progress
// and stopping. Used only by AudioHeaderCheck*.cpp.
#pragma once

#include "audio/AudioHeaderCheck.h"

#include <cstring>

namespace cvt::tunewright::headerwalk
{

class Walk
{
public:
    Walk (juce::InputStream& in, const juce::String& fileName, const HeaderWalkCallback& progress)
        : stream (in), size (std::max<int64_t> (0, in.getTotalLength())), name (fileName), callback (progress)
    {
    }

    // True only when all `count` bytes at `offset` lie inside the file and were read.
    bool read (int64_t offset, void* dest, int count)
    {
        if (offset < 0 || count < 0 || offset > size - count)
            return false;
        if (stream.getPosition() != offset && ! stream.setPosition (offset))
            return false;
        return stream.read (dest, count) == count;
    }

    // Reports `offset` as progress every so often; false once the walk must stop.
    bool keepGoing (int64_t offset)
    {
        if (stopped)
            return false;
        if (callback == nullptr || (++steps & 63) != 0)
            return true;
        stopped = ! callback (size > 0 ? (double) offset / (double) size : 1.0);
        return ! stopped;
    }

    juce::InputStream& stream;
    const int64_t size;
    const juce::String& name;
    bool stopped = false;

private:
    const HeaderWalkCallback& callback;
    uint32_t steps = 0;
};

inline uint32_t le32 (const uint8_t* p) { return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24; }
inline uint16_t le16 (const uint8_t* p) { return (uint16_t) (p[0] | p[1] << 8); }
inline uint64_t le64 (const uint8_t* p) { return (uint64_t) le32 (p) | (uint64_t) le32 (p + 4) << 32; }
inline uint32_t be32 (const uint8_t* p) { return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | (uint32_t) p[3]; }
inline uint16_t be16 (const uint8_t* p) { return (uint16_t) (p[0] << 8 | p[1]); }
inline bool tagIs (const uint8_t* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

// The most markers, labels, loops or comments a file may list: JUCE stores
// each in a list it searches before every insertion, so tens of thousands take
// minutes, and no song has a thousand.
inline constexpr int64_t mostMetadataEntries = 1000;

// A chunk id as text for a sentence; bytes that are not printable become '?'.
juce::String printableTag (const uint8_t* p);

// Each fills `facts` (container, format, rate, channels, lengths, ...) and
// returns the sentence for what cannot be real, or empty.
juce::String checkWav (Walk& walk, AudioHeaderFacts& facts);
juce::String checkAiff (Walk& walk, AudioHeaderFacts& facts);
juce::String checkFlac (Walk& walk, AudioHeaderFacts& facts, int64_t start);
juce::String checkOgg (Walk& walk, AudioHeaderFacts& facts);
juce::String checkMp3 (Walk& walk, AudioHeaderFacts& facts, int64_t start);
// Through libavformat; `format` names the container for sentences.
juce::String checkFfmpeg (Walk& walk, AudioHeaderFacts& facts, const juce::String& format);

// The bytes of the ID3v2 tag at `offset` (header and footer included), 0 when
// there is none, -1 when its size is not a valid one.
int64_t id3v2Size (Walk& walk, int64_t offset);

} // namespace cvt::tunewright::headerwalk
