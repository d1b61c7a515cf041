// Lyric files as other programs write them: encodings, byte-order marks, line
// ends, and what the user is told when a file cannot be used.
#include "lyricio/LyricTestSupport.h"

#include "lyricio/LyricTextFile.h"
#include "support/TestAudio.h"

#include <filesystem>
#include <random>

#include <sys/stat.h>

namespace cvt::tunewright
{
namespace
{
using test::at;
using test::rate;
using test::utf8;

LyricImportResult importFixture (const char* name)
{
    auto result = LyricTextFile::importFile (test::lyricFixture (name), rate);
    EXPECT_TRUE (result.success) << name << ": " << result.errorMessage;
    return result;
}

juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    out.write (bytes.data(), bytes.size());
    return file;
}

std::string utf16 (const std::u16string& text, bool littleEndian, bool withMark)
{
    std::string bytes;
    auto put = [&] (char16_t unit)
    {
        const char low = static_cast<char> (unit & 0xFF);
        const char high = static_cast<char> (unit >> 8);
        bytes += littleEndian ? std::string { low, high } : std::string { high, low };
    };
    if (withMark)
        put (0xFEFF);
    for (auto unit : text)
        put (unit);
    return bytes;
}

TEST (LyricFiles, AnLrcFileFromAWindowsEditor)
{
    // UTF-8 with a byte-order mark, CR LF, metadata, an offset, a repeated line
    // and an instrumental break.
    const auto result = importFixture ("notepad_bom_crlf.lrc");
    EXPECT_EQ (result.format, LyricFileFormat::Lrc);
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { utf8 ("Chorus line \xC2\xA1ol\xC3\xA9!"), "Second line", "",
                                                                        utf8 ("\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xC3\xBCnd \xF0\x9F\x8E\xB8 emoji"),
                                                                        utf8 ("Chorus line \xC2\xA1ol\xC3\xA9!") }));
    EXPECT_EQ (test::startsOf (result.lines), (std::vector<std::optional<int64_t>> { at (12.25), at (14.75), at (17.0), at (19.75), at (61.75) }));
    EXPECT_TRUE (result.lines[2].isInstrumental);
    EXPECT_EQ (result.offsetSamples, -at (0.25));
}

TEST (LyricFiles, AnEnhancedLrcWithWordTagsAndANegativeOffset)
{
    const auto result = importFixture ("enhanced_word_tags.lrc");
    ASSERT_EQ (result.lines.size(), 2u);
    const auto& first = result.lines[0];
    EXPECT_EQ (first.text, "Hel lo world");
    EXPECT_EQ (first.startSample, at (1.5));
    ASSERT_EQ (first.words.size(), 3u);
    EXPECT_EQ (first.words[2].startSample, at (2.5));
    EXPECT_EQ (first.words[2].endSample, at (3.3));
    EXPECT_EQ (result.lines[1].text, "Second line");
    EXPECT_EQ (result.lines[1].words[1].startSample, at (3.9));
}

TEST (LyricFiles, Utf16FilesWithAByteOrderMark)
{
    const auto lrc = importFixture ("notepad_unicode_utf16le.lrc");
    EXPECT_EQ (test::textsOf (lrc.lines), (std::vector<juce::String> { utf8 ("\xE5\xA4\x9C\xE7\xA9\xBA\xE3\x81\xAE\xE6\x98\x9F \xE2\x9C\xA8"),
                                                                     utf8 ("na\xC3\xAFve caf\xC3\xA9") }));
    EXPECT_EQ (test::startsOf (lrc.lines), (std::vector<std::optional<int64_t>> { at (5.0), at (9.5) }));

    const auto srt = importFixture ("utf16be.srt");
    EXPECT_EQ (test::textsOf (srt.lines), (std::vector<juce::String> { utf8 ("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"), "Second cue" }));
    EXPECT_EQ (srt.lines[0].endSample, at (2.5));
}

TEST (LyricFiles, AnSrtFromASubtitleEditor)
{
    const auto result = importFixture ("subtitle_editor.srt");
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "First line and its second half", "Red words", "I <3 you" }));
    EXPECT_EQ (test::startsOf (result.lines), (std::vector<std::optional<int64_t>> { at (1.0), at (3.0), at (5.0) }));
    EXPECT_EQ (result.lines[1].endSample, at (4.0));
}

TEST (LyricFiles, AWebVttWithHeaderNotesStylesAndVoices)
{
    const auto result = importFixture ("captions.vtt");
    EXPECT_EQ (result.format, LyricFileFormat::Vtt);
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "Hello & welcome", "Sing it loud",
                                                                        utf8 ("\xE5\xA4\x9C\xE3\x81\xAE\xE6\xAD\x8C <3") }));
    EXPECT_EQ (test::startsOf (result.lines), (std::vector<std::optional<int64_t>> { at (1.0), at (3.0), at (5.0) }));
    EXPECT_EQ (result.lines[1].endSample, at (4.5));
}

TEST (LyricFiles, PlainTextWithSectionsBlankLinesAndEveryScript)
{
    const auto result = importFixture ("lyrics_with_sections.txt");
    EXPECT_EQ (result.format, LyricFileFormat::PlainText);
    EXPECT_EQ (test::textsOf (result.lines),
               (std::vector<juce::String> { "[Verse 1]", "First line of the verse", "Second line", "[Chorus]",
                                            utf8 ("Sing it \xF0\x9F\x8E\xB6 loud"), utf8 ("Ni\xCC\x83" "no, ni\xCC\x81" "a") }));
}

TEST (LyricFiles, OlderFilesInWindows1252)
{
    const auto result = importFixture ("windows1252.lrc");
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { utf8 ("Caf\xC3\xA9 \xE2\x80\x93 d\xC3\xA9j\xC3\xA0 vu"),
                                                                        utf8 ("\xE2\x80\x9CQuoted\xE2\x80\x9D") }));
}

// One damaged byte in a UTF-8 file (a bad copy, a cut-off download) is one
// U+FFFD where it stands; every other accented word stays as written. A file
// in an old code page, whose accented letters are all lone high bytes, still
// reads as Windows-1252, one stray byte in plain ASCII included.
TEST (LyricFiles, ADamagedByteInUtf8IsReplacedInPlace)
{
    test::TempDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<juce::String> lines;
    };
    const Case cases[] {
        { "one bad byte", "[00:01.00]Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu\n[00:02.00]na\xC3\xAFve \xFF r\xC3\xAAve\n",
          { utf8 ("Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu"), utf8 ("na\xC3\xAFve \xEF\xBF\xBD r\xC3\xAAve") } },
        { "a cut character", "[00:01.00]\xE6\xAD\x8C \xE6\xAD\n[00:02.00]\xC3\xBC\xC3\xB6\n",
          { utf8 ("\xE6\xAD\x8C \xEF\xBF\xBD\xEF\xBF\xBD"), utf8 ("\xC3\xBC\xC3\xB6") } },
        { "Windows-1252 throughout", "[00:01.00]Caf\xE9 d\xE9j\xE0 vu\n[00:02.00]na\xEFve\n",
          { utf8 ("Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu"), utf8 ("na\xC3\xAFve") } },
        { "ASCII with one Windows-1252 letter", "[00:01.00]Caf\xE9 au lait\n[00:02.00]plain\n",
          { utf8 ("Caf\xC3\xA9 au lait"), "plain" } },
    };
    for (const auto& c : cases)
    {
        const auto result = LyricTextFile::importFile (writeBytes (dir.file (juce::String (c.name) + ".lrc"), c.bytes), rate);
        ASSERT_TRUE (result.success) << c.name << ": " << result.errorMessage;
        EXPECT_EQ (test::textsOf (result.lines), c.lines) << c.name;
    }
}

TEST (LyricFiles, EveryEncodingOfTheSameLyricsReadsTheSame)
{
    const std::u16string lyrics = u"[00:01.00]\u00A1Hola! \u266B\r\n[00:02.50]\u6B4C \U0001F3A4 ni\u0303no\r\n";
    const std::string utf8Bytes = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (lyrics.c_str())))
                                      .toStdString();
    test::TempDir dir;
    const std::vector<std::pair<const char*, std::string>> variants {
        { "utf8.lrc", utf8Bytes },
        { "utf8-bom.lrc", "\xEF\xBB\xBF" + utf8Bytes },
        { "utf16le-bom.lrc", utf16 (lyrics, true, true) },
        { "utf16be-bom.lrc", utf16 (lyrics, false, true) },
        { "utf16le.lrc", utf16 (lyrics, true, false) },
        { "utf16be.lrc", utf16 (lyrics, false, false) },
        { "zero-padded.lrc", utf8Bytes + std::string (4, '\0') },
    };
    const auto reference = LyricTextFile::importFile (writeBytes (dir.file ("utf8.lrc"), utf8Bytes), rate);
    ASSERT_EQ (reference.lines.size(), 2u);
    EXPECT_EQ (reference.lines[1].text, utf8 ("\xE6\xAD\x8C \xF0\x9F\x8E\xA4 ni\xCC\x83no"));
    for (const auto& [name, bytes] : variants)
    {
        const auto result = LyricTextFile::importFile (writeBytes (dir.file (name), bytes), rate);
        ASSERT_TRUE (result.success) << name << ": " << result.errorMessage;
        EXPECT_EQ (test::textsOf (result.lines), test::textsOf (reference.lines)) << name;
        EXPECT_EQ (test::startsOf (result.lines), test::startsOf (reference.lines)) << name;
    }
}

TEST (LyricFiles, FilesThatCannotBeUsedGiveASentenceForTheUser)
{
    test::TempDir dir;
    std::mt19937 random (7);
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back (static_cast<char> (random() & 0xFF));
    std::string controls = "[00:01.00]";
    for (int i = 0; i < 64; ++i)
        controls += "\x01\x02\x1B\x7F";

    dir.file ("folder.lrc").createDirectory();
    ASSERT_EQ (mkfifo (dir.file ("pipe.lrc").getFullPathName().toRawUTF8(), 0600), 0);  // opening it would wait for a writer
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (dir.file ("zero.lrc"), false));  // reading it would never end
    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const std::vector<Case> cases {
        { dir.file ("missing.lrc"), "Lyric file does not exist." },
        { dir.file ("folder.lrc"), "\"folder.lrc\" is a folder, not a lyric file." },
        { dir.file ("pipe.lrc"), "\"pipe.lrc\" is a pipe, not a lyric file." },
        { dir.file ("zero.lrc"), "\"zero.lrc\" is a device, not a lyric file." },
        { writeBytes (dir.file ("empty.txt"), ""), "Text file is empty." },
        { writeBytes (dir.file ("bom only.txt"), "\xEF\xBB\xBF"), "Text file is empty." },
        { writeBytes (dir.file ("blank.txt"), " \r\n\t\n\n"), "Document \"blank.txt\" contained no lyric lines." },
        { writeBytes (dir.file ("tags only.lrc"), "[ar:Someone]\n[ti:Something]\n"), "Document \"tags only.lrc\" contained no lyric lines." },
        { writeBytes (dir.file ("noise.lrc"), garbage), "The file \"noise.lrc\" is not a text file, so no lyrics could be read from it." },
        { writeBytes (dir.file ("controls.srt"), controls), "The file \"controls.srt\" is not a text file, so no lyrics could be read from it." },
        { writeBytes (dir.file ("song.mp3.lrc"), std::string ("ID3\x04\0\0\0\0\0\x10", 10) + garbage),
          "The file \"song.mp3.lrc\" is not a text file, so no lyrics could be read from it." },
    };
    for (const auto& c : cases)
    {
        const auto result = LyricTextFile::importFile (c.file, rate);
        EXPECT_FALSE (result.success) << c.file.getFileName();
        EXPECT_EQ (result.errorMessage, c.message);
        EXPECT_TRUE (result.lines.empty());
    }
}

TEST (LyricFiles, HugeFilesAreRefusedBeforeTheyAreRead)
{
    test::TempDir dir;
    // Sparse files: the size is what counts, nothing is written.
    const auto fifty = dir.file ("fifty.lrc");
    fifty.create();
    std::filesystem::resize_file (fifty.getFullPathName().toStdString(), 50 * 1024 * 1024);
    auto result = LyricTextFile::importFile (fifty, rate);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, "The lyric file \"fifty.lrc\" is too large (50.0 MB); lyric files of up to 4.0 MB can be imported.");

    const auto oneLine = writeBytes (dir.file ("one line.txt"), std::string (10 * 1024 * 1024, 'a'));
    result = LyricTextFile::importFile (oneLine, rate);
    EXPECT_EQ (result.errorMessage, "The lyric file \"one line.txt\" is too large (10.0 MB); lyric files of up to 4.0 MB can be imported.");

    std::string manyLines;
    for (int i = 0; i < 20001; ++i)
        manyLines += "la\n\n";
    result = LyricTextFile::importFile (writeBytes (dir.file ("many.txt"), manyLines), rate);
    EXPECT_EQ (result.errorMessage, "The lyric file \"many.txt\" has more than 20000 lines, which is far more than any song has.");

    // Blank lines are free, and a long song is fine.
    std::string longSong;
    for (int i = 0; i < 20000; ++i)
        longSong += "la\n\n\n";
    EXPECT_TRUE (LyricTextFile::importFile (writeBytes (dir.file ("long.txt"), longSong), rate).success);

    // One line with many time tags makes many lines.
    std::string tags;
    for (int i = 0; i < 20001; ++i)
        tags += "[00:01.00]";
    result = LyricTextFile::importFile (writeBytes (dir.file ("tags.lrc"), tags + "x"), rate);
    EXPECT_EQ (result.errorMessage, "The lyric file \"tags.lrc\" has more than 20000 lines, which is far more than any song has.");
}

TEST (LyricFiles, WrittenFilesUseCrLfAndNoByteOrderMark)
{
    test::TempDir dir;
    const auto file = dir.file ("out.lrc");
    writeBytes (file, std::string (100000, 'x'));  // an older, longer file is replaced whole
    juce::String error;
    ASSERT_TRUE (LyricTextFile::writeText (file, utf8 ("[00:01.00]caf\xC3\xA9\n[00:02.00]b\n"), error)) << error;
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    EXPECT_EQ (written.toString(), "[00:01.00]caf\xC3\xA9\r\n[00:02.00]b\r\n");
    EXPECT_EQ (dir.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);  // no temporary left behind

    ASSERT_TRUE (LyricTextFile::writeText (file, {}, error)) << error;  // an export without timed lines
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);

    const auto unwritable = dir.file ("no such folder").getChildFile ("out.srt");
    EXPECT_FALSE (LyricTextFile::writeText (unwritable, "x\n", error));
    EXPECT_EQ (error, "Could not write lyric file: out.srt");
}
} // namespace
} // namespace cvt::tunewright
