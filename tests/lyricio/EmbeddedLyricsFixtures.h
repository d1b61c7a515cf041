// Songs with lyrics in their own tags, for the tests of reading them: the
// audio is made by sox or ffmpeg, the tags are written with TagLib as any
// tagging program writes them.
#pragma once

#include "support/TestAudio.h"

#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/xiphcomment.h>

#include <utility>
#include <vector>

namespace cvt::tunewright::test
{

// TagLib reads a bare char* as Latin-1 by default; naming UTF8 keeps bytes such as "Caf\xc3\xa9"
// as the accented letter.
inline TagLib::String tagText (const char* utf8)
{
    return TagLib::String (utf8, TagLib::String::UTF8);
}

// Three seconds of a tone in the container the name's extension asks for.
inline juce::File makeSongFile (const TempDir& dir, const juce::String& name)
{
    const auto file = dir.file (name);
    const auto path = file.getFullPathName();
    const auto extension = file.getFileExtension();
    // .opus and .m4a come from ffmpeg's lavfi sine source at 48000 Hz, encoded with libopus or
    // aac. Every other extension goes to sox, which picks the format from the path's extension, at
    // 44100 Hz in stereo.
    const auto result = extension == ".opus" || extension == ".m4a"
                            ? runTool ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=440:sample_rate=48000:duration=3", "-c:a",
                                         extension == ".opus" ? "libopus" : "aac", path })
                            : runTool ({ "sox", "-n", "-r", "44100", "-c", "2", path, "synth", "3", "sine", "440" });
    // On failure the tool's output is printed to show why, and the file is still returned.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return file;
}

inline void addUslt (const juce::File& mp3, const char* text)
{
    TagLib::MPEG::File file (mp3.getFullPathName().toRawUTF8());
    // The frame is allocated with new because addFrame hands it to the tag, which then owns and
    // deletes it.
    auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame (TagLib::String::UTF8);
    frame->setText (tagText (text));
    // ID3v2Tag(true) creates the tag when the file has none. Saving with the ID3v2 flag writes
    // only that tag.
    file.ID3v2Tag (true)->addFrame (frame);
    EXPECT_TRUE (file.save (TagLib::MPEG::File::ID3v2));
}

inline void addSylt (const juce::File& mp3, const std::vector<std::pair<unsigned, const char*>>& entries)
{
    TagLib::MPEG::File file (mp3.getFullPathName().toRawUTF8());
    auto* frame = new TagLib::ID3v2::SynchronizedLyricsFrame (TagLib::String::UTF8);
    // The times in entries are read as absolute milliseconds, e.g. 2500 means 2.5 s from the
    // start.
    frame->setTimestampFormat (TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
    frame->setType (TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList list;
    for (const auto& [ms, text] : entries)
        list.append (TagLib::ID3v2::SynchronizedLyricsFrame::SynchedText (ms, tagText (text)));
    frame->setSynchedText (list);
    file.ID3v2Tag (true)->addFrame (frame);
    EXPECT_TRUE (file.save (TagLib::MPEG::File::ID3v2));
}

inline void addXiphField (const juce::File& song, const char* field, const char* text)
{
    const auto path = song.getFullPathName().toRawUTF8();
    // Any extension other than .flac is opened as Ogg Opus, so this helper suits only the .flac
    // and .opus songs.
    if (song.hasFileExtension (".flac"))
    {
        TagLib::FLAC::File file (path);
        // xiphComment(true) creates the comment block when the FLAC file has none.
        file.xiphComment (true)->addField (field, tagText (text));
        EXPECT_TRUE (file.save());
    }
    else
    {
        TagLib::Ogg::Opus::File file (path);
        file.tag()->addField (field, tagText (text));
        EXPECT_TRUE (file.save());
    }
}

inline void addMp4Lyrics (const juce::File& m4a, const char* text)
{
    TagLib::MP4::File file (m4a.getFullPathName().toRawUTF8());
    // "\251" is octal for the © byte, giving the ©lyr item that the test names as "MP4 ©lyr". The
    // text is stored as a one-item string list.
    file.tag()->setItem ("\251lyr", TagLib::MP4::Item (TagLib::StringList (tagText (text))));
    EXPECT_TRUE (file.save());
}

} // namespace cvt::tunewright::test
