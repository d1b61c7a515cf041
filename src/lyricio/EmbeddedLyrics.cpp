/*
 * Reads lyrics from an audio file's own tags with TagLib and hands them to the lyric importer.
 * readEmbeddedLyrics opens the file and picks a reader by TagLib's file type (MPEG, FLAC, Ogg
 * Vorbis, Opus or MP4). It returns the first tag value that imports to at least one line. Plain
 * tag text goes through format detection, while SYLT entries are first turned into LRC by
 * timedTextToLrc and then imported as LRC. readSongCredits opens the file separately and only
 * reads title and artist.
 */
#include "lyricio/EmbeddedLyrics.h"

#include "lyricio/LyricFormats.h"

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace cvt::tunewright
{
namespace
{
juce::String fromTag (const TagLib::String& text)
{
    return juce::String::fromUTF8 (text.toCString (true));
}

juce::String lrcTime (int64_t milliseconds)
{
    // Negative times clamp to zero and milliseconds are truncated to centiseconds: 83,456 ms gives
    // 8345 cs, "01:23.45". Minutes are not wrapped, so 6,000,000 ms gives "100:00.00".
    const auto centiseconds = std::max<int64_t> (0, milliseconds) / 10;
    return juce::String::formatted ("%02lld:%02lld.%02lld", (long long) (centiseconds / 6000),
                                    (long long) (centiseconds / 100 % 60), (long long) (centiseconds % 100));
}

bool startsLine (const juce::String& text)
{
    return text.startsWithChar ('\n') || text.startsWithChar ('\r');
}

// One tag's text: LRC when it carries time tags, else plain lines.
std::optional<EmbeddedLyrics> fromText (const juce::String& text, double sampleRate, const juce::String& source)
{
    // Whitespace-only text counts as no lyrics, so the caller goes on to the next value.
    if (text.trim().isEmpty())
        return std::nullopt;
    // Detection lets text with LRC time tags come out timed and other text come out as untimed
    // lines.
    auto result = LyricFormats::importFromText (text, sampleRate, LyricFileFormat::Detect, {});
    if (! result.success || result.lines.empty())
        return std::nullopt;
    return EmbeddedLyrics { true, source, std::move (result) };
}

std::optional<EmbeddedLyrics> fromTimed (const std::vector<TimedText>& entries, double sampleRate,
                                         const juce::String& source)
{
    if (entries.empty())
        return std::nullopt;
    // The format is given as LRC rather than detected, since timedTextToLrc always writes LRC.
    auto result = LyricFormats::importFromText (timedTextToLrc (entries), sampleRate, LyricFileFormat::Lrc, ".lrc");
    if (! result.success || result.lines.empty())
        return std::nullopt;
    return EmbeddedLyrics { true, source, std::move (result) };
}

// MPEG frames hold 1152 samples in MPEG-1 Layer III, 576 in MPEG-2 and 2.5
// (and 384 in Layer I).
double millisecondsPerMpegFrame (const TagLib::MPEG::File& file)
{
    const auto* properties = file.audioProperties();
    // Without properties or a sample rate every frame time becomes 0 ms.
    if (properties == nullptr || properties->sampleRate() <= 0)
        return 0.0;
    const int layer = properties->layer();
    const bool mpeg1 = properties->version() == TagLib::MPEG::Header::Version1;
    // Example: MPEG-1 Layer III at 44100 Hz gives 1152 * 1000 / 44100 ≈ 26.12 ms per frame, so
    // frame 100 is at about 2612 ms.
    const double samples = layer == 1 ? 384.0 : (layer == 3 && ! mpeg1) ? 576.0
                                                                        : 1152.0;
    return samples * 1000.0 / properties->sampleRate();
}

std::optional<EmbeddedLyrics> fromId3v2 (TagLib::MPEG::File& file, double sampleRate)
{
    auto* tag = file.ID3v2Tag (false);
    if (tag == nullptr)
        return std::nullopt;

    // SYLT frames are tried before USLT frames, each in tag order; the first frame that yields
    // lines wins.
    for (auto* frame : tag->frameList ("SYLT"))
        if (auto* sylt = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*> (frame))
        {
            const bool inFrames = sylt->timestampFormat() == TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMpegFrames;
            // Any other timestamp format is taken as milliseconds, with a factor of 1.
            const double frameMs = inFrames ? millisecondsPerMpegFrame (file) : 1.0;
            std::vector<TimedText> entries;
            for (const auto& entry : sylt->synchedText())
                entries.push_back ({ (int64_t) std::llround (entry.time * frameMs), fromTag (entry.text) });
            if (auto lyrics = fromTimed (entries, sampleRate, "ID3v2 SYLT"))
                return lyrics;
        }

    for (auto* frame : tag->frameList ("USLT"))
        if (auto* uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*> (frame))
            if (auto lyrics = fromText (fromTag (uslt->text()), sampleRate, "ID3v2 USLT"))
                return lyrics;
    return std::nullopt;
}

std::optional<EmbeddedLyrics> fromXiph (TagLib::Ogg::XiphComment* comment, double sampleRate)
{
    if (comment == nullptr)
        return std::nullopt;
    const auto& fields = comment->fieldListMap();
    // LYRICS is tried before UNSYNCEDLYRICS, and each value of a field in order.
    for (const char* name : { "LYRICS", "UNSYNCEDLYRICS" })
        if (const auto found = fields.find (name); found != fields.end())
            for (const auto& value : found->second)
                if (auto lyrics = fromText (fromTag (value), sampleRate, juce::String ("Vorbis comment ") + name))
                    return lyrics;
    return std::nullopt;
}

std::optional<EmbeddedLyrics> fromMp4 (TagLib::MP4::File& file, double sampleRate)
{
    auto* tag = file.tag();
    // Only the first item for the key is read, value by value.
    if (tag == nullptr || ! tag->contains ("\251lyr"))
        return std::nullopt;
    for (const auto& value : tag->item ("\251lyr").toStringList())
        if (auto lyrics = fromText (fromTag (value), sampleRate, juce::String (juce::CharPointer_UTF8 ("MP4 \xc2\xa9lyr"))))
            return lyrics;
    return std::nullopt;
}
} // namespace

juce::String timedTextToLrc (const std::vector<TimedText>& entries)
{
    // The first entry is left out, since it always opens a line. Example: {0,"Hel"}, {300,"lo "},
    // {600,"world"}, {1200,"\nNext"} gives "[00:00.00]<00:00.00>Hello <00:00.60>world" and
    // "[00:01.20]<00:01.20>Next".
    const bool byWord = std::any_of (entries.begin() + (entries.empty() ? 0 : 1), entries.end(),
                                     [] (const TimedText& e) { return startsLine (e.text); });
    juce::String lrc;
    juce::String line;
    bool wordOpen = false; // the last entry ended inside a word: the next one goes on with it
    // The trailing space is trimmed, and wordOpen is reset so that each new line starts with a
    // word tag.
    const auto finishLine = [&] {
        if (line.isNotEmpty())
            lrc << line.trimEnd() << "\n";
        line.clear();
        wordOpen = false;
    };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        if (! byWord)
        {
            // Line mode: an entry holding several lines gives each of them the entry's time, and
            // blank lines are dropped.
            for (const auto& text : juce::StringArray::fromLines (entry.text.trim()))
                if (text.trim().isNotEmpty())
                    lrc << "[" << lrcTime (entry.milliseconds) << "]" << text.trim() << "\n";
            continue;
        }
        if (i == 0 || startsLine (entry.text))
        {
            finishLine();
            line << "[" << lrcTime (entry.milliseconds) << "]";
        }
        const auto text = entry.text.trimStart();
        // A blank entry adds nothing and leaves wordOpen as it was.
        if (text.isEmpty())
            continue;
        // Syllables of one word share the word's tag, the first syllable's time.
        if (! wordOpen || juce::CharacterFunctions::isWhitespace (text[0]))
            line << "<" << lrcTime (entry.milliseconds) << ">";
        line << text.trimEnd();
        // Text ending in a letter leaves the word open, so the next entry joins it without a tag.
        wordOpen = ! juce::CharacterFunctions::isWhitespace (text.getLastCharacter());
        if (! wordOpen)
            line << " ";
    }
    finishLine();
    return lrc;
}

SongCredits readSongCredits (const juce::File& audioFile)
{
    SongCredits credits;
    if (audioFile.existsAsFile())
    {
        // Audio properties are not read; only the tag is needed.
        const TagLib::FileRef ref (audioFile.getFullPathName().toRawUTF8(), false);
        if (! ref.isNull() && ref.tag() != nullptr)
        {
            credits.title = fromTag (ref.tag()->title()).trim();
            credits.artist = fromTag (ref.tag()->artist()).trim();
        }
    }
    // This fallback also covers a missing file or a file TagLib cannot read.
    if (credits.title.isEmpty())
        credits.title = audioFile.getFileNameWithoutExtension();
    return credits;
}

EmbeddedLyrics readEmbeddedLyrics (const juce::File& audioFile, double sampleRate)
{
    // A missing or unreadable file returns readable false.
    if (! audioFile.existsAsFile())
        return {};
    const auto path = audioFile.getFullPathName();
    const TagLib::FileRef ref (path.toRawUTF8(), false);
    auto* file = ref.file();
    if (file == nullptr || ! file->isValid())
        return {};

    std::optional<EmbeddedLyrics> found;
    // Other file types that TagLib opens leave found empty and end as readable songs without
    // lyrics.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*> (file))
        found = fromId3v2 (*mpeg, sampleRate);
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*> (file))
        found = fromXiph (flac->xiphComment (false), sampleRate);
    else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*> (file))
        found = fromXiph (vorbis->tag(), sampleRate);
    else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*> (file))
        found = fromXiph (opus->tag(), sampleRate);
    else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*> (file))
        found = fromMp4 (*mp4, sampleRate);
    if (found)
        return std::move (*found);
    EmbeddedLyrics none;
    // Readable but with no lines: the file read as a song and simply had no lyric tag with a line
    // in it.
    none.readable = true;
    return none;
}

} // namespace cvt::tunewright
