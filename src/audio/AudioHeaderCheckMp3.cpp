// The MP3 header walk: past the ID3v2 tag, the first MPEG audio frame that
// another frame follows where its length says, as libmpg123 looks for it.
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"

#include <vector>

namespace cvt::tunewright::headerwalk
{
namespace
{
// How far past the tags a first frame is looked for.
constexpr int searchBytes = 65536;
// The densest MPEG audio a decoder accepts is free-format Layer II at the
// lowest rates: 1,152 samples in a frame of about 14 bytes. 96 per byte leaves
// room above that (lame's densest, 8 kbit/s at 8 kHz, gives 8).
constexpr int64_t mostFramesPerByte = 96;

struct FrameHeader
{
    int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;    // 1, 2 or 3
    int rate = 0;
    int channels = 0;
    int bytes = 0;    // 0 for free format
};

bool parseFrameHeader (const uint8_t* p, FrameHeader& h)
{
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return false;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    static constexpr int rates[3] = { 44100, 48000, 32000 };
    static constexpr int kbps[5][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },  // MPEG-1 Layer I
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },     // MPEG-1 Layer II
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },      // MPEG-1 Layer III
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },     // MPEG-2/2.5 Layer I
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },          // MPEG-2/2.5 Layer II, III
    };
    h.version = version;
    h.layer = 4 - layerBits;
    h.rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
    const int table = version == 3 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    const int bitrate = kbps[table][bitrateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    if (h.layer == 1)
        h.bytes = (12 * bitrate / h.rate + padding) * 4;
    else
        h.bytes = ((h.layer == 3 && version != 3) ? 72 : 144) * bitrate / h.rate + padding;
    return true;
}

bool sameStream (const FrameHeader& a, const FrameHeader& b)
{
    return a.version == b.version && a.layer == b.layer && a.rate == b.rate;
}
} // namespace

juce::String checkMp3 (Walk& walk, AudioHeaderFacts& facts, int64_t start)
{
    facts.container = AudioContainer::mp3;
    facts.formatName = "MP3";

    const int window = (int) std::min<int64_t> (walk.size - start, searchBytes + 4);
    std::vector<uint8_t> bytes ((size_t) std::max (window, 0));
    if (window < 4 || ! walk.read (start, bytes.data(), window))
        return loadMessages::noMp3Audio (walk.name);

    for (int at = 0; at + 4 <= window; ++at)
    {
        FrameHeader first, next;
        if (! parseFrameHeader (bytes.data() + at, first))
            continue;

        bool confirmed = false;
        if (first.bytes > 0)
        {
            const int64_t following = start + at + first.bytes;
            uint8_t probe[4];
            // A frame is real when another starts where it ends, or when it is
            // the file's last (before an ID3v1 or APE tag, if any).
            confirmed = (walk.read (following, probe, 4) && parseFrameHeader (probe, next) && sameStream (first, next))
                        || (following <= walk.size && following >= walk.size - 128 - 32);
        }
        else
        {
            // Free format: the next header of the same stream fixes the frame length.
            for (int k = at + 4; k + 4 <= window && ! confirmed; ++k)
                confirmed = parseFrameHeader (bytes.data() + k, next) && sameStream (first, next);
        }
        if (! confirmed)
            continue;

        facts.sampleRate = first.rate;
        facts.numChannels = first.channels;
        facts.maxFrames = (walk.size - start) * mostFramesPerByte + 1152;
        return {};
    }
    return loadMessages::noMp3Audio (walk.name);
}

} // namespace cvt::tunewright::headerwalk
