// The WAV, RF64 and BWF header walk: the chunks up to the audio data, as JUCE's
// WAV reader walks them (the same ends, the same stops), so that every chunk
// that reader will allocate or loop over is known to lie inside the file.
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"

namespace cvt::tunewright::headerwalk
{
namespace
{
// The chunks JUCE's reader reads; any other chunk of length 0 ends its walk.
bool juceReadsChunk (const uint8_t* id)
{
    for (const char* known : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (tagIs (id, known))
            return true;
    return false;
}

// JUCE walks the labels of a 'LIST' 'adtl' chunk until it reaches the chunk's
// end; a label header past the file's end would leave it there for ever. The
// labels it would find, or -1 for such a header.
int64_t labelsInList (Walk& walk, int64_t body, uint32_t length)
{
    uint8_t subtype[4];
    if (length < 4 || ! walk.read (body, subtype, 4) || ! tagIs (subtype, "adtl"))
        return 0;

    int64_t labels = 0;
    const int64_t end = body + (int64_t) (uint32_t) (length + (length & 1));
    for (int64_t at = body + 4; at < end && labels <= mostMetadataEntries; ++labels)
    {
        uint8_t header[8];
        if (! walk.keepGoing (at))
            return 0;
        if (! walk.read (at, header, 8))
            return -1;
        const uint32_t labelLength = le32 (header + 4);
        at += 8 + (int64_t) (uint32_t) (labelLength + (labelLength & 1));
    }
    return labels;
}

// The cue points or sample loops JUCE reads from a 'cue ' or 'smpl' chunk: as
// many as it claims and its bytes hold.
int64_t entriesIn (Walk& walk, const uint8_t* id, int64_t body, uint32_t length)
{
    const bool cue = tagIs (id, "cue ");
    if (! cue && ! tagIs (id, "smpl"))
        return 0;
    const int countAt = cue ? 0 : 28, entryBytes = 24, firstEntry = cue ? 4 : 36;
    uint8_t count[4];
    if (length < (uint32_t) firstEntry || ! walk.read (body + countAt, count, 4))
        return 0;
    return std::min<int64_t> (le32 (count), ((int64_t) length - firstEntry) / entryBytes);
}

struct Format
{
    int tag = 0;
    int channels = 0;
    uint32_t rate = 0;
    int bits = 0;
    bool floatingPoint = false;
};

// The sentence for a format the program cannot decode, or empty.
juce::String formatProblem (const juce::String& name, const Format& f)
{
    const bool pcm = f.tag == 1;
    if (! pcm && ! f.floatingPoint)
        return f.tag == 0 ? loadMessages::damagedHeader (name, "WAV", "its format tag is 0")
                          : loadMessages::compressedWav (name, f.tag);
    if (f.bits <= 0 || f.bits > 64)
        return loadMessages::damagedBits (name, f.bits);
    const bool readable = pcm ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)
                              : (f.bits == 32 || f.bits == 64);
    return readable ? juce::String() : loadMessages::unsupportedBits (name, "WAV", f.bits);
}
} // namespace

juce::String checkWav (Walk& walk, AudioHeaderFacts& facts)
{
    uint8_t head[12];
    walk.read (0, head, 12);
    const bool rf64 = tagIs (head, "RF64");
    facts.container = rf64 ? AudioContainer::rf64 : AudioContainer::wav;
    facts.formatName = rf64 ? "RF64 WAV" : "WAV";
    const auto& name = walk.name;

    int64_t pos = 12;
    int64_t riffEnd = 8 + (int64_t) le32 (head + 4);
    uint64_t ds64DataBytes = 0;
    if (rf64)
    {
        uint8_t ds64[36];
        if (! walk.read (12, ds64, 8))
            return loadMessages::cutInsideHeader (name, facts.formatName);
        const uint32_t length = le32 (ds64 + 4);
        if (! tagIs (ds64, "ds64") || length < 28)
            return loadMessages::damagedHeader (name, facts.formatName, "its 'ds64' chunk is missing or too short");
        if (20 + (int64_t) length > walk.size)
            return loadMessages::chunkBeyondFile (name, "ds64", length, walk.size);
        walk.read (20, ds64 + 8, 28);
        riffEnd = (int64_t) std::min<uint64_t> (le64 (ds64 + 8), (uint64_t) INT64_MAX / 2) + 8;
        ds64DataBytes = le64 (ds64 + 16);
        pos = 20 + (int64_t) length + (length & 1);
    }

    Format format;
    bool haveFormat = false, haveData = false;
    int64_t dataStart = 0;
    uint64_t declaredBytes = 0;
    while (pos < riffEnd && pos + 8 <= walk.size)
    {
        if (! walk.keepGoing (pos))
            return {};
        uint8_t header[8];
        walk.read (pos, header, 8);
        const uint32_t length = le32 (header + 4);
        const int64_t body = pos + 8;

        if (tagIs (header, "fmt "))
        {
            uint8_t fmt[40] {};
            if (length < 16)
                return loadMessages::damagedHeader (name, facts.formatName, "its 'fmt ' chunk is too short");
            if (! walk.read (body, fmt, 16))
                return loadMessages::cutInsideHeader (name, facts.formatName);
            format.tag = le16 (fmt);
            format.channels = le16 (fmt + 2);
            format.rate = le32 (fmt + 4);
            format.bits = le16 (fmt + 14);
            format.floatingPoint = format.tag == 3;
            if (format.tag == 0xfffe)
            {
                if (length < 40 || ! walk.read (body, fmt, 40))
                    return loadMessages::damagedHeader (name, facts.formatName, "its extensible 'fmt ' chunk is too short");
                const auto subFormat = (int) le32 (fmt + 24);
                format.tag = subFormat == 3 ? 3 : subFormat == 1 ? 1 : subFormat;
                format.floatingPoint = subFormat == 3;
            }
            haveFormat = true;
        }
        else if (tagIs (header, "data"))
        {
            haveData = true;
            dataStart = body;
            declaredBytes = rf64 && ds64DataBytes > 0 ? ds64DataBytes : length;
            break;  // what follows the audio is cut off from the decoder
        }
        else
        {
            if (body + (int64_t) length > walk.size)
                return loadMessages::chunkBeyondFile (name, printableTag (header), length, walk.size);
            const int64_t labels = tagIs (header, "LIST") ? labelsInList (walk, body, length) : 0;
            if (labels < 0)
                return loadMessages::damagedHeader (name, facts.formatName, "a label in its 'LIST' chunk runs past the file's end");
            const int64_t entries = std::max (labels, entriesIn (walk, header, body, length));
            if (entries > mostMetadataEntries)
                return loadMessages::tooManyMarkers (name, printableTag (header), entries);
            if (length == 0 && ! juceReadsChunk (header))
                return loadMessages::damagedHeader (name, facts.formatName,
                                                    "an empty '" + printableTag (header) + "' chunk stands before its audio");
        }
        pos = body + (int64_t) (uint32_t) (length + (length & 1));
    }

    if (walk.stopped)
        return {};
    if (! haveFormat)
        return pos + 8 > walk.size && ! haveData ? loadMessages::cutInsideHeader (name, facts.formatName)
                                                 : loadMessages::damagedHeader (name, facts.formatName, "it has no 'fmt ' chunk before its audio");
    if (! haveData)
        return pos + 8 > walk.size ? loadMessages::cutInsideHeader (name, facts.formatName)
                                   : loadMessages::damagedHeader (name, facts.formatName, "its audio lies outside the size its RIFF header gives");

    facts.sampleRate = (double) format.rate;
    facts.numChannels = format.channels;
    facts.bitsPerSample = format.bits;
    facts.floatingPoint = format.floatingPoint;
    if (format.channels == 0 || format.channels > 256)
        return {};  // the shared checks name the channel count
    if (auto problem = formatProblem (name, format); problem.isNotEmpty())
        return problem;

    const int64_t bytesPerFrame = (int64_t) format.channels * format.bits / 8;
    const int64_t presentBytes = walk.size - dataStart;
    facts.dataStart = dataStart;
    facts.exactBound = true;
    facts.maxFrames = presentBytes / bytesPerFrame;
    facts.statedFrames = (int64_t) std::min<uint64_t> (declaredBytes / (uint64_t) bytesPerFrame, (uint64_t) INT64_MAX / 4);
    facts.readableBytes = dataStart + (int64_t) std::min<uint64_t> (declaredBytes, (uint64_t) presentBytes);
    return {};
}

} // namespace cvt::tunewright::headerwalk
