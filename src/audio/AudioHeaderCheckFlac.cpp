// The FLAC header walk: STREAMINFO and the metadata blocks after it, each of
// which must end inside the file, and the most frames the file's audio bytes
// can hold.
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"

namespace cvt::tunewright::headerwalk
{
namespace
{
// The smallest frame FLAC can write: a 6-byte header (sync, block size and rate
// codes, channels and depth, a one-byte frame number, CRC-8), one CONSTANT
// subframe of an 8-bit header and a 4-bit value, and the CRC-16. Each holds at
// most the stream's largest block.
constexpr int64_t smallestFrameBytes = 6 + 2 + 2;
constexpr int64_t largestBlockFlacAllows = 65535;

const char* blockName (int type)
{
    switch (type)
    {
        case 1: return "PADDING";
        case 2: return "APPLICATION";
        case 3: return "SEEKTABLE";
        case 4: return "VORBIS_COMMENT";
        case 5: return "CUESHEET";
        case 6: return "PICTURE";
        default: return "metadata";
    }
}
} // namespace

juce::String checkFlac (Walk& walk, AudioHeaderFacts& facts, int64_t start)
{
    facts.container = AudioContainer::flac;
    facts.formatName = "FLAC";
    const auto& name = walk.name;

    uint8_t header[4];
    uint8_t info[34];
    int64_t pos = start + 4;
    if (! walk.read (pos, header, 4))
        return loadMessages::cutInsideHeader (name, facts.formatName);
    const int64_t infoLength = (int64_t) header[1] << 16 | header[2] << 8 | header[3];
    if ((header[0] & 0x7f) != 0 || infoLength < 34)
        return loadMessages::damagedHeader (name, facts.formatName, "its first block is not a STREAMINFO block");
    if (! walk.read (pos + 4, info, 34) || pos + 4 + infoLength > walk.size)
        return loadMessages::cutInsideHeader (name, facts.formatName);

    bool last = (header[0] & 0x80) != 0;
    pos += 4 + infoLength;
    while (! last)
    {
        if (! walk.keepGoing (pos))
            return {};
        if (! walk.read (pos, header, 4))
            return loadMessages::cutInsideHeader (name, facts.formatName);
        const int type = header[0] & 0x7f;
        const int64_t length = (int64_t) header[1] << 16 | header[2] << 8 | header[3];
        if (type == 127)
            return loadMessages::damagedHeader (name, facts.formatName, "a metadata block has the invalid type 127");
        if (pos + 4 + length > walk.size)
            return loadMessages::chunkBeyondFile (name, blockName (type), length, walk.size);
        last = (header[0] & 0x80) != 0;
        pos += 4 + length;
    }

    const int maxBlock = be16 (info + 2);
    facts.sampleRate = (double) ((uint32_t) info[10] << 12 | (uint32_t) info[11] << 4 | (uint32_t) info[12] >> 4);
    facts.numChannels = ((info[12] >> 1) & 7) + 1;
    facts.bitsPerSample = ((info[12] & 1) << 4 | info[13] >> 4) + 1;
    const int64_t total = (int64_t) (info[13] & 0x0f) << 32 | (int64_t) be32 (info + 14);
    if (facts.bitsPerSample < 4)
        return loadMessages::damagedBits (name, facts.bitsPerSample);

    const int64_t audioBytes = std::max<int64_t> (0, walk.size - pos);
    facts.statedFrames = total > 0 ? total : -1;
    facts.maxFrames = (audioBytes / smallestFrameBytes + 1) * (maxBlock > 0 ? maxBlock : largestBlockFlacAllows);
    return {};
}

} // namespace cvt::tunewright::headerwalk
