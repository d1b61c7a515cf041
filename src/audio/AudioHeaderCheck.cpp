// Which container a file is (by its first bytes, not its name), the checks all
// containers share, and the length rule; the walks themselves are in
// AudioHeaderCheck<Container>.cpp.
#include "audio/AudioHeaderCheck.h"

#include "audio/AudioFileData.h"
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"

namespace cvt::tunewright
{
namespace headerwalk
{
juce::String printableTag (const uint8_t* p)
{
    juce::String tag;
    for (int i = 0; i < 4; ++i)
        tag << (p[i] >= 0x20 && p[i] < 0x7f && p[i] != '\'' ? juce::String::charToString ((juce::juce_wchar) p[i]) : "?");
    return tag;
}

int64_t id3v2Size (Walk& walk, int64_t offset)
{
    uint8_t header[10];
    if (! walk.read (offset, header, 10) || std::memcmp (header, "ID3", 3) != 0)
        return 0;
    for (int i = 6; i < 10; ++i)
        if ((header[i] & 0x80) != 0)
            return -1;
    const int64_t body = (int64_t) header[6] << 21 | (int64_t) header[7] << 14 | (int64_t) header[8] << 7 | header[9];
    return 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0);
}
} // namespace headerwalk

namespace
{
using namespace headerwalk;

// The largest channel count a real file has: WAV allows 65,535, but nothing
// past a few dozen exists; past this the field is damage, not a surround mix.
constexpr int mostChannelsOfARealFile = 256;

bool hasMp3Extension (const juce::String& name)
{
    const auto extension = name.fromLastOccurrenceOf (".", false, false).toLowerCase();
    return name.containsChar ('.') && (extension == "mp3" || extension == "mp2" || extension == "mpga");
}

// A MPEG audio frame header at the very start (a file without tags).
bool startsWithFrameSync (const uint8_t* p, int64_t available)
{
    return available >= 4 && p[0] == 0xff && (p[1] & 0xe0) == 0xe0 && (p[1] & 0x18) != 0x08 && (p[1] & 0x06) != 0
           && (p[2] & 0xf0) != 0xf0 && (p[2] & 0x0c) != 0x0c;
}

// The containers handed to FFmpeg, by their first bytes; the name for sentences.
juce::String ffmpegContainer (const uint8_t* p, int available, const juce::String& name)
{
    const auto extension = name.fromLastOccurrenceOf (".", false, false).toLowerCase();
    if (available >= 8 && (tagIs (p + 4, "ftyp") || tagIs (p + 4, "moov") || tagIs (p + 4, "mdat") || tagIs (p + 4, "wide")))
        return extension == "m4a" ? "M4A" : extension == "mov" ? "MOV"
                                                               : "MP4";
    if (available >= 4 && be32 (p) == 0x1a45dfa3)
        return extension == "webm" ? "WebM" : "Matroska";
    if (available >= 8 && std::memcmp (p, "\x30\x26\xb2\x75\x8e\x66\xcf\x11", 8) == 0)
        return extension == "wma" ? "WMA" : "ASF";
    // ADTS: the sync word with MPEG layer 0, which no MP3 frame has.
    if (available >= 7 && p[0] == 0xff && (p[1] & 0xf6) == 0xf0)
        return "AAC";
    return {};
}

juce::String checkContainer (Walk& walk, AudioHeaderFacts& facts)
{
    if (walk.size == 0)
        return loadMessages::emptyFile (walk.name);

    uint8_t head[12] {};
    const int available = (int) std::min<int64_t> (walk.size, 12);
    if (! walk.read (0, head, available))
        return loadMessages::unreadableToTheEnd (walk.name);

    const bool riff = available >= 4 && (tagIs (head, "RIFF") || tagIs (head, "RF64"));
    const bool form = available >= 4 && tagIs (head, "FORM");
    if ((riff || form) && available < 12)
        return loadMessages::cutInsideHeader (walk.name, riff ? "WAV" : "AIFF");
    if (riff && tagIs (head + 8, "WAVE"))
        return checkWav (walk, facts);
    if (form && (tagIs (head + 8, "AIFF") || tagIs (head + 8, "AIFC")))
        return checkAiff (walk, facts);
    if (available >= 4 && tagIs (head, "fLaC"))
        return checkFlac (walk, facts, 0);
    if (available >= 4 && tagIs (head, "OggS"))
        return checkOgg (walk, facts);

    if (available >= 3 && std::memcmp (head, "ID3", 3) == 0)
    {
        const int64_t tag = id3v2Size (walk, 0);
        if (tag < 0 || tag > walk.size)
        {
            facts.formatName = "MP3";
            return tag < 0 ? loadMessages::damagedHeader (walk.name, "ID3", "its size is not a valid number")
                           : loadMessages::chunkBeyondFile (walk.name, "ID3", tag, walk.size);
        }
        uint8_t after[4];
        if (walk.read (tag, after, 4) && tagIs (after, "fLaC"))
            return checkFlac (walk, facts, tag);
        return checkMp3 (walk, facts, tag);
    }
    // Before the MP3 name: an M4A or WebM file named .mp3 still plays.
    if (const auto format = ffmpegContainer (head, available, walk.name); format.isNotEmpty())
        return checkFfmpeg (walk, facts, format);
    if (startsWithFrameSync (head, available) || hasMp3Extension (walk.name))
        return checkMp3 (walk, facts, 0);
    return loadMessages::unreadable (walk.name);
}

// What every container must satisfy once its walk has read the facts.
juce::String checkFacts (const AudioHeaderFacts& facts, const juce::String& name)
{
    if (facts.numChannels <= 0 || facts.numChannels > mostChannelsOfARealFile)
        return loadMessages::damagedChannels (name, facts.numChannels);
    if (! (facts.sampleRate >= 8000.0 && facts.sampleRate <= 384000.0))
        return loadMessages::sampleRate (name, facts.sampleRate);
    if (facts.numChannels > 2)
        return loadMessages::unsupportedChannels (facts.numChannels);
    if (facts.statedFrames > 0)
        return lengthProblem (facts, facts.statedFrames, name);
    return {};
}
} // namespace

AudioHeaderCheck checkAudioHeader (juce::InputStream& stream, const juce::String& fileName, const HeaderWalkCallback& progress)
{
    // Headers are read in many small pieces; one buffer serves them all.
    juce::BufferedInputStream buffered (&stream, 8192, false);
    Walk walk (buffered, fileName, progress);

    AudioHeaderCheck check;
    check.facts.fileBytes = walk.size;
    check.facts.readableBytes = walk.size;
    check.problem = checkContainer (walk, check.facts);
    check.stopped = walk.stopped;
    if (check.problem.isEmpty() && ! check.stopped)
        check.problem = checkFacts (check.facts, fileName);
    if (progress != nullptr && ! check.stopped)
        check.stopped = ! progress (1.0);
    return check;
}

juce::String lengthProblem (const AudioHeaderFacts& facts, int64_t frames, const juce::String& fileName)
{
    // A PCM file cut short keeps what it has (it plays to where its bytes end),
    // unless so little is left that the header cannot be about this file.
    const int64_t limit = facts.exactBound ? 2 * facts.maxFrames + AudioFileData::pageLength : facts.maxFrames;
    if (frames <= limit || facts.sampleRate <= 0.0)
        return {};
    return loadMessages::lengthBeyondFile (fileName, (double) frames / facts.sampleRate, facts.fileBytes,
                                           (double) facts.maxFrames / facts.sampleRate);
}

int64_t playableFrames (const AudioHeaderFacts& facts, int64_t frames) noexcept
{
    return facts.exactBound ? std::min (frames, facts.maxFrames) : frames;
}

} // namespace cvt::tunewright
