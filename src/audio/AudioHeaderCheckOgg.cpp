// The Ogg header walk: the first page and the identification packet it must
// hold. Vorbis is decoded by JUCE's reader; Opus, FLAC and Speex go to FFmpeg.
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"

namespace cvt::tunewright::headerwalk
{

juce::String checkOgg (Walk& walk, AudioHeaderFacts& facts)
{
    facts.container = AudioContainer::ogg;
    facts.formatName = "Ogg Vorbis";
    const auto& name = walk.name;

    // The fixed 27-byte Ogg page header, then up to 255 lacing values; page[26] gives how many of
    // those follow, and page[4] is the stream structure version, which must be 0.
    uint8_t page[27];
    uint8_t segments[255];
    if (! walk.read (0, page, 27))
        return loadMessages::cutInsideHeader (name, "Ogg");
    const int segmentCount = page[26];
    if (page[4] != 0)
        return loadMessages::damagedHeader (name, "Ogg", "its first page has an unknown version");
    if (! walk.read (27, segments, segmentCount))
        return loadMessages::cutInsideHeader (name, "Ogg");

    // The first packet's length is the sum of lacing values up to and including the first one
    // under 255.
    int64_t packetBytes = 0;
    for (int i = 0; i < segmentCount; ++i)
    {
        packetBytes += segments[i];
        if (segments[i] < 255)
            break;
    }

    uint8_t packet[30] {};
    // Only the first 30 bytes are needed: enough for the Vorbis identification fields, and more
    // than any of the other signatures tested below.
    const int wanted = (int) std::min<int64_t> (packetBytes, 30);
    if (wanted < 8 || ! walk.read (27 + segmentCount, packet, wanted))
        return packetBytes < 8 ? loadMessages::damagedHeader (name, "Ogg", "its first packet is too short")
                               : loadMessages::cutInsideHeader (name, "Ogg");

    if (std::memcmp (packet, "OpusHead", 8) == 0)
        return checkFfmpeg (walk, facts, "Ogg Opus");
    if (std::memcmp (packet, "\x7f" "FLAC", 5) == 0)
        return checkFfmpeg (walk, facts, "Ogg FLAC");
    if (std::memcmp (packet, "Speex   ", 8) == 0)
        return checkFfmpeg (walk, facts, "Ogg Speex");
    // A Theora video stream still goes to FFmpeg, named only as "Ogg".
    if (std::memcmp (packet, "\x80theora", 7) == 0)
        return checkFfmpeg (walk, facts, "Ogg");
    if (std::memcmp (packet, "\x01vorbis", 7) != 0)
        return loadMessages::unreadable (name);
    if (wanted < 30)
        return loadMessages::damagedHeader (name, facts.formatName, "its identification header is too short");

    // Byte 28 packs both block sizes as powers of two: the low nibble is the short block, the high
    // nibble the long one.
    const int shortBlockBits = packet[28] & 0x0f;
    const int longBlockBits = packet[28] >> 4;
    // A Vorbis version of 0 and a set framing bit in byte 29 are required.
    if (le32 (packet + 7) != 0 || (packet[29] & 1) == 0)
        return loadMessages::damagedHeader (name, facts.formatName, "its identification header is not a Vorbis 1 one");
    if (shortBlockBits < 6 || longBlockBits > 13 || shortBlockBits > longBlockBits)
        return loadMessages::damagedHeader (name, facts.formatName, "its block sizes are impossible");

    facts.numChannels = packet[11];
    facts.sampleRate = (double) le32 (packet + 12);
    // An audio packet costs at least one byte and its lacing byte, and gives at
    // most half a long block.
    const int64_t longBlock = (int64_t) 1 << longBlockBits;
    // For example, a 1,000,000-byte file with longBlockBits 11 (2048) gives 500000 * 1024 + 2048 =
    // 512,002,048 frames at most.
    facts.maxFrames = walk.size / 2 * (longBlock / 2) + longBlock;
    return {};
}

} // namespace cvt::tunewright::headerwalk
