// The AIFF and AIFF-C header walk: the chunks up to the common ('COMM') and
// sound ('SSND') chunks, with the ends JUCE's AIFF reader uses. Its reader
// loops for ever on frames wider than its 5,760-byte buffer and allocates what
// an 'INST' chunk claims, so both are settled here first.
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"

#include <cmath>

namespace cvt::tunewright::headerwalk
{
namespace
{
// The 80-bit extended float of the sample rate; NaN for a negative or
// meaningless one.
double extendedToDouble (const uint8_t* p)
{
    // A set sign bit means a negative rate. NaN later becomes a sample rate of 0, which the shared
    // checks refuse.
    if ((p[0] & 0x80) != 0)
        return std::nan ("");
    const int exponent = ((p[0] & 0x7f) << 8 | p[1]) - 16383;
    // The value is mantissa × 2^(exponent − 63), with the integer bit stored explicitly. For
    // 44,100 Hz the exponent field is 16398, so the exponent is 15, and the mantissa is 44100 <<
    // 48; ldexp then gives 44100 × 2^48 × 2^−48 = 44,100.
    const uint64_t mantissa = (uint64_t) be32 (p + 2) << 32 | be32 (p + 6);
    if (mantissa == 0)
        return 0.0;
    // Bounds the exponent so that ldexp cannot overflow; a rate anywhere near this range fails the
    // shared rate check anyway.
    if (exponent > 1000 || exponent < -1000)
        return std::nan ("");
    return std::ldexp ((double) mantissa, exponent - 63);
}

struct Common
{
    int channels = 0;
    uint32_t frames = 0;
    int bits = 0;
    double rate = 0.0;
    bool littleEndian = false, floatingPoint = false;
};

// Widths outside 1..64 count as damage. Other widths are readable only if a reader decodes them:
// 32 or 64 bits for float, 8, 16, 24 or 32 bits for integers.
juce::String bitsProblem (const juce::String& name, const juce::String& format, const Common& c)
{
    if (c.bits <= 0 || c.bits > 64)
        return loadMessages::damagedBits (name, c.bits);
    const bool readable = c.floatingPoint ? (c.bits == 32 || c.bits == 64)
                                          : (c.bits == 8 || c.bits == 16 || c.bits == 24 || c.bits == 32);
    return readable ? juce::String() : loadMessages::unsupportedBits (name, format, c.bits);
}
} // namespace

juce::String checkAiff (Walk& walk, AudioHeaderFacts& facts)
{
    uint8_t head[12];
    // The result is not checked because checkContainer calls this only after reading these 12
    // bytes.
    walk.read (0, head, 12);
    const bool aifc = tagIs (head + 8, "AIFC");
    facts.container = aifc ? AudioContainer::aifc : AudioContainer::aiff;
    facts.formatName = aifc ? "AIFF-C" : "AIFF";
    const auto& name = walk.name;

    // JUCE reads the FORM size as a signed number and stops where it ends.
    const int64_t formEnd = 8 + (int64_t) (int32_t) be32 (head + 4);
    Common common;
    bool haveCommon = false, haveSound = false;
    int64_t dataStart = 0, soundEnd = 0, commonEnd = 0, pos = 12;
    // A FORM size with its top bit set makes formEnd negative, so the loop never runs and the file
    // is reported as having no 'COMM' chunk. A chunk header must fit in the file, and the walk
    // stops once both chunks are found.
    while (pos < formEnd && pos + 8 <= walk.size && ! (haveCommon && haveSound))
    {
        if (! walk.keepGoing (pos))
            return {};
        uint8_t header[8];
        walk.read (pos, header, 8);
        const uint32_t length = be32 (header + 4);
        const int64_t body = pos + 8;
        // COMM and SSND may run past the file; their ends are clipped to the file rather than
        // refused, so a truncated file keeps what it has.
        const int64_t chunkEnd = body + (int64_t) length;

        if (tagIs (header, "COMM"))
        {
            uint8_t comm[22];
            // 18 bytes hold channels (2), frames (4), bits (2) and the rate (10). AIFF-C adds a
            // 4-byte compression type after them.
            if (length < 18)
                return loadMessages::damagedHeader (name, facts.formatName, "its 'COMM' chunk is too short");
            if (! walk.read (body, comm, 18) || (length > 18 && ! walk.read (body + 18, comm + 18, 4)))
                return loadMessages::cutInsideHeader (name, facts.formatName);
            common.channels = be16 (comm);
            common.frames = be32 (comm + 2);
            // Read signed, so a field of 0xFFFF becomes −1 and bitsProblem reports it.
            common.bits = (int16_t) be16 (comm + 6);
            common.rate = extendedToDouble (comm + 8);
            if (length > 18)
            {
                const uint8_t* type = comm + 18;
                if (tagIs (type, "sowt"))
                    common.littleEndian = true;
                else if (tagIs (type, "fl32") || tagIs (type, "FL32") || tagIs (type, "fl64") || tagIs (type, "FL64"))
                    common.floatingPoint = true;
                else if (! tagIs (type, "NONE") && ! tagIs (type, "twos"))
                    return loadMessages::unsupportedCompression (name, printableTag (type));
            }
            haveCommon = true;
            commonEnd = std::min (chunkEnd, walk.size);
        }
        else if (tagIs (header, "SSND"))
        {
            uint8_t offset[8];
            if (! walk.read (body, offset, 8))
                return loadMessages::cutInsideHeader (name, facts.formatName);
            // The signed offset lets a negative value place the data before the chunk body, and
            // that case is refused. An offset of 0 puts the first sample at body + 8.
            dataStart = body + 8 + (int64_t) (int32_t) be32 (offset);
            if (dataStart < body + 8 || dataStart > walk.size)
                return loadMessages::damagedHeader (name, facts.formatName, "its sound data starts outside the file");
            haveSound = true;
            soundEnd = std::min (chunkEnd, walk.size);
        }
        else if (chunkEnd > walk.size)
        {
            return loadMessages::chunkBeyondFile (name, printableTag (header), length, walk.size);
        }
        else if (tagIs (header, "MARK") || tagIs (header, "COMT"))
        {
            // JUCE reads as many markers or comments as the count says, each
            // at least 8 bytes, whether the chunk holds them or not.
            uint8_t count[2];
            // For example, a count of 100 in a 200-byte chunk needs 800 bytes, so it is refused.
            const int64_t entries = length >= 2 && walk.read (body, count, 2) ? be16 (count) : 0;
            if (entries > mostMetadataEntries || entries * 8 > (int64_t) length)
                return loadMessages::tooManyMarkers (name, printableTag (header), entries);
        }
        // Chunks are padded to an even length.
        pos = chunkEnd + (chunkEnd & 1);
    }

    if (walk.stopped)
        return {};
    if (! haveCommon || ! haveSound)
    {
        // The next chunk header would cross the end of the file while still inside the FORM.
        if (pos + 8 > walk.size && pos < formEnd)
            return loadMessages::cutInsideHeader (name, facts.formatName);
        return loadMessages::damagedHeader (name, facts.formatName,
                                            haveCommon ? "it has no 'SSND' chunk" : "it has no 'COMM' chunk");
    }

    facts.sampleRate = std::isnan (common.rate) ? 0.0 : common.rate;
    facts.numChannels = common.channels;
    facts.bitsPerSample = common.bits;
    facts.floatingPoint = common.floatingPoint;
    facts.bigEndian = ! common.littleEndian;
    // Returning here also keeps bytesPerFrame from being 0 below.
    if (common.channels == 0 || common.channels > 256)
        return {};  // the shared checks name the channel count
    if (auto problem = bitsProblem (name, facts.formatName, common); problem.isNotEmpty())
        return problem;

    // A stereo 16-bit file has 4 bytes per frame, so 400,000 sound bytes give a maxFrames of
    // 100,000.
    const int64_t bytesPerFrame = (int64_t) common.channels * common.bits / 8;
    facts.dataStart = dataStart;
    facts.exactBound = true;
    facts.maxFrames = std::max<int64_t> (0, soundEnd - dataStart) / bytesPerFrame;
    facts.statedFrames = common.frames;
    // Chunks after both COMM and SSND are cut from what the decoder sees.
    facts.readableBytes = std::max (commonEnd, soundEnd);
    return {};
}

} // namespace cvt::tunewright::headerwalk
