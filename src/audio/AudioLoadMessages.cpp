/*
 * Builds the user-facing sentences for each way a song load can fail, naming the file and what to
 * do next. Most of them end with the shared advice to fetch the file again. byteSize and duration
 * format the numbers these sentences quote.
 */
#include "audio/AudioLoadMessages.h"

#include <cmath>

namespace cvt::tunewright::loadMessages
{
namespace
{
// The closing advice appended to every message about a damaged, cut or empty file.
const char* const againFromSource = "Copy, download or export it again.";
} // namespace

juce::String byteSize (int64_t bytes)
{
    // Below 1 KB the exact count is shown; KB is rounded to the nearest whole one, so 1536 bytes
    // gives (1536 + 512) / 1024 = "2 KB", and MB and GB carry one decimal.
    if (bytes < 1024)
        return juce::String (bytes) + " bytes";
    if (bytes < 1024 * 1024)
        return juce::String ((bytes + 512) / 1024) + " KB";
    if (bytes < (int64_t) 1024 * 1024 * 1024)
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
    return juce::String ((double) bytes / (1024.0 * 1024.0 * 1024.0), 1) + " GB";
}

juce::String duration (double seconds)
{
    // Non-finite values and anything from 1000 hours up collapse into one phrase, so a huge stated
    // length never prints as a long number.
    if (! std::isfinite (seconds) || seconds >= 3600.0 * 1000.0)
        return "more than 1000 hours";
    if (seconds < 1.0)
        return "less than a second";
    // Rounding happens before the unit is chosen, so 59.6 s becomes 60 and prints as "1 min 0 s";
    // 252.4 s gives "4 min 12 s".
    const auto whole = (int64_t) std::llround (seconds);
    if (whole < 60)
        return juce::String (whole) + " s";
    if (whole < 3600)
        return juce::String (whole / 60) + " min " + juce::String (whole % 60) + " s";
    // From an hour up, seconds are dropped: 97380 s gives "27 h 3 min".
    return juce::String (whole / 3600) + " h " + juce::String ((whole % 3600) / 60) + " min";
}

juce::String unreadable (const juce::String& name)
{
    return "Unsupported or unreadable audio format: " + name;
}

juce::String folder (const juce::String& name)
{
    return name + " is a folder, not an audio file: choose a song file inside it.";
}

juce::String notRegularFile (const juce::String& name, const juce::String& kind)
{
    // `kind` is inserted as it is, so the caller supplies the article, as in "a named pipe".
    return name + " is " + kind + ", not an audio file saved on disk: save the song to a file and load that.";
}

juce::String cannotOpen (const juce::String& name)
{
    return name + " cannot be opened for reading: check that you may read it and that its disk is connected.";
}

juce::String emptyFile (const juce::String& name)
{
    return name + " is empty (0 bytes), so there is no audio in it. " + againFromSource;
}

juce::String cutInsideHeader (const juce::String& name, const juce::String& format)
{
    return name + " ends inside its " + format + " header: the file is cut short. " + againFromSource;
}

juce::String damagedHeader (const juce::String& name, const juce::String& format, const juce::String& what)
{
    return "The " + format + " header of " + name + " is damaged (" + what + "). " + againFromSource;
}

juce::String chunkBeyondFile (const juce::String& name, const juce::String& chunk, int64_t chunkBytes, int64_t fileBytes)
{
    // Both sizes go through byteSize, so the chunk's claimed length and the real file length read
    // in the same units.
    return "The '" + chunk + "' chunk of " + name + " claims " + byteSize (chunkBytes) + ", more than the whole file ("
           + byteSize (fileBytes) + "): the file is damaged or cut short. " + againFromSource;
}

juce::String tooManyMarkers (const juce::String& name, const juce::String& chunk, int64_t count)
{
    return name + " lists " + juce::String (count) + " entries in its '" + chunk
           + "' chunk, more than any song has: remove its markers with an audio editor, or copy, download or export it again.";
}

juce::String damagedBits (const juce::String& name, int64_t bits)
{
    return name + " says each sample has " + juce::String (bits)
           + " bits, which no audio file uses: its header is damaged. " + againFromSource;
}

juce::String unsupportedBits (const juce::String& name, const juce::String& format, int64_t bits)
{
    return name + " is a " + format + " file with " + juce::String (bits)
           + "-bit samples, which Tunewright cannot read: convert it to 16- or 24-bit WAV or to FLAC.";
}

juce::String damagedChannels (const juce::String& name, int64_t channels)
{
    return name + " says it has " + juce::String (channels)
           + " channels, which no audio file has: its header is damaged. " + againFromSource;
}

juce::String unsupportedChannels (int64_t channels)
{
    return "Unsupported channel count (" + juce::String (channels) + "). Only mono and stereo files are supported.";
}

juce::String sampleRate (const juce::String& name, double rate)
{
    // From 10 kHz up the rate is shown in kHz with one decimal (44100 gives "44.1 kHz"); below
    // that in whole hertz (8000 gives "8000 Hz").
    const auto shown = rate >= 10000.0 ? juce::String (rate / 1000.0, 1) + " kHz" : juce::String (rate, 0) + " Hz";
    return name + " says its sample rate is " + shown
           + ", outside the 8 kHz to 384 kHz that Tunewright plays: its header is damaged, or convert it to 44.1 or 48 kHz.";
}

juce::String lengthBeyondFile (const juce::String& name, double statedSeconds, int64_t fileBytes, double possibleSeconds)
{
    return name + " says it holds " + duration (statedSeconds) + " of audio, but its " + byteSize (fileBytes)
           + " can hold at most " + duration (possibleSeconds) + ": the file is damaged or cut short. " + againFromSource;
}

juce::String compressedWav (const juce::String& name, int formatTag)
{
    // The tag is printed in hex padded to four digits, so tag 2 appears as "0x0002".
    return name + " is a WAV file with compressed audio (format 0x" + juce::String::toHexString (formatTag).paddedLeft ('0', 4)
           + "), which Tunewright cannot read: convert it to PCM WAV, FLAC or MP3.";
}

juce::String unsupportedCompression (const juce::String& name, const juce::String& compression)
{
    return name + " is an AIFF-C file compressed as '" + compression
           + "', which Tunewright cannot read: convert it to AIFF, WAV or FLAC.";
}

juce::String noAudioStream (const juce::String& name, const juce::String& format)
{
    return name + " holds no sound: this " + format + " file has no audio track to practise with. "
                                                      "Open the song's audio, or a video that has sound.";
}

juce::String noMp3Audio (const juce::String& name)
{
    return name + " holds no MP3 audio (at most tags): the file is empty or damaged. " + againFromSource;
}

juce::String undecodable (const juce::String& name, const juce::String& format)
{
    return name + " looks like a " + format
           + " file, but its audio cannot be decoded: it is damaged or uses a variant Tunewright cannot read. "
             "Convert it to WAV or FLAC with another program.";
}

juce::String emptyOrInvalid()
{
    return "Audio file is empty or has an invalid header.";
}

juce::String unreadableToTheEnd (const juce::String& name)
{
    return name + " could not be read to its end: check that its disk is connected and try again.";
}

} // namespace cvt::tunewright::loadMessages
