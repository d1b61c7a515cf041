// Lyric files in the encodings people's older editors and lyric sites wrote
// them in: each recognised without being named, read again in the encoding
// the user picks, and damaged bytes in a picked encoding read as far as they
// go. The files are made here: the lyrics below, converted by iconv.
#include "lyricio/LyricTestSupport.h"

#include "EncodedTextSupport.h"

#include "lyricio/LyricDocumentImporter.h"
#include "lyricio/LyricTextFile.h"
#include "lyricio/TextEncoding.h"
#include "support/TestAudio.h"

namespace cvt::tunewright
{
namespace
{
using test::at;
using test::inEncoding;
using test::rate;
using test::utf8;

juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    return file;
}

// LRC text with a line every five seconds from 0:05.
std::string lrc (const std::vector<std::string>& lines)
{
    std::string text = "[ar:Tunewright]\r\n";
    for (size_t i = 0; i < lines.size(); ++i)
        text += "[00:" + std::string (i < 1 ? "0" : "") + std::to_string (5 * (i + 1)) + ".00]" + lines[i] + "\r\n";
    return text;
}

std::vector<juce::String> asStrings (const std::vector<std::string>& lines)
{
    std::vector<juce::String> strings;
    for (const auto& line : lines)
        strings.push_back (juce::String::fromUTF8 (line.c_str()));
    return strings;
}

struct EncodedLyrics
{
    const char* writtenIn;  // as iconv names it
    const char* reportedAs; // the encoding the reader says it used
    std::vector<std::string> lines;
};

const std::vector<EncodedLyrics>& encodedLyrics()
{
    static const std::vector<EncodedLyrics> lyrics {
        { "GBK", "GB18030", { "春风吹过小河边", "我在等你回到我身边", "夜里的星星一闪一闪", "像你的眼睛看着我", "不管路有多远多长", "我的心永远在你身旁" } },
        { "SHIFT_JIS", "CP932", { "夜明けの空に歌を乗せて", "遠い街まで届けたい", "君と歩いた坂道を", "今もひとりで思い出す", "涙の数だけ強くなれる", "明日はきっと晴れるから" } },
        { "BIG5", "BIG5", { "春風吹過小河邊", "我在等你回到我身邊", "夜裡的星星一閃一閃", "像你的眼睛看著我", "不管路有多遠多長", "我的心永遠在你身旁" } },
        { "CP1251", "WINDOWS-1251", { "Тихо падает снег за окном", "Мы с тобою вдвоём у огня", "Всё, что было, уйдёт, как сон", "Только ты не забудь меня", "Над рекою туман встаёт", "Песня льётся до самой зари" } },
        { "KOI8-R", "KOI8-R", { "Тихо падает снег за окном", "Мы с тобою вдвоём у огня", "Всё, что было, уйдёт, как сон", "Только ты не забудь меня", "Над рекою туман встаёт", "Песня льётся до самой зари" } },
        { "ISO-8859-2", "ISO-8859-2", { "Świeci księżyc nad łąką zieloną", "Wiatr cicho śpiewa pieśń o tobie", "Każdą nocą czekam przy oknie", "Aż usłyszę twój głos znajomy", "Źródło szumi, płyną łzy gorące", "Żółte liście spadają na drogę" } },
        { "CP1250", "WINDOWS-1250", { "Šumí les a zpívá řeka", "Ať je den či tichá noc", "Čekám tě u starých vrátek", "Žádná píseň není věčná", "Ještě jednou zazpívej", "Ďábel spí a hvězdy září" } },
        // Short enough for uchardet to take it for Mac Cyrillic.
        { "CP1251", "WINDOWS-1251", { "Ой, то не вечер, то не вечер", "Мне малым-мало спалось", "Ох, да во сне привиделось" } },
        { "EUC-KR", "CP949", { "별빛이 흐르는 밤하늘 아래", "너의 이름을 불러 본다", "바람에 실려 온 그리운 노래", "내 마음속에 남아 있어", "언젠가 다시 만날 그날까지", "이 노래를 기억해 줘" } },
        // uchardet names ISO-8859-3 for this line, ISO-8859-15 for the Danish.
        { "WINDOWS-1252", "WINDOWS-1252", { "Über den Wolken muss die Freiheit wohl grenzenlos sein" } },
        { "WINDOWS-1252", "WINDOWS-1252", { "Ærø og Ålborg på øen", "Hun gik sin vej, og så var hun væk" } },
        { "WINDOWS-1252", "WINDOWS-1252", { "Sous le ciel de Paris, je chante encore", "« Où es-tu ? » murmure le vent d’été", "Les cafés s’allument, déjà la nuit tombe", "Mon cœur bat plus fort — garçon, l’addition !", "Ça fait longtemps que j’attends ton retour", "Naïve chanson, souvenir d’un été" } },
    };
    return lyrics;
}

const EncodedLyrics& lyricsIn (const char* encoding)
{
    for (const auto& lyrics : encodedLyrics())
        if (std::string_view (lyrics.writtenIn) == encoding)
            return lyrics;
    throw std::logic_error ("no lyrics in that encoding");
}

TEST (LyricEncodings, LrcFilesInLegacyEncodingsImportAsWritten)
{
    test::TempDir dir;
    for (const auto& lyrics : encodedLyrics())
    {
        const auto file = writeBytes (dir.file (juce::String (lyrics.writtenIn) + juce::String (lyrics.lines.size()) + ".lrc"),
                                      inEncoding (lrc (lyrics.lines), lyrics.writtenIn));
        const auto result = LyricTextFile::importFile (file, rate);
        ASSERT_TRUE (result.success) << lyrics.writtenIn << ": " << result.errorMessage;
        EXPECT_EQ (result.format, LyricFileFormat::Lrc) << lyrics.writtenIn;
        EXPECT_EQ (test::textsOf (result.lines), asStrings (lyrics.lines)) << lyrics.writtenIn;
        ASSERT_EQ (result.lines.size(), lyrics.lines.size());
        EXPECT_EQ (result.lines.back().startSample, at (5.0 * static_cast<double> (lyrics.lines.size()))) << lyrics.writtenIn;
        EXPECT_EQ (result.encoding, lyrics.reportedAs) << lyrics.writtenIn;
    }
}

// The subtitle and plain text readers get their text from the same decoder.
TEST (LyricEncodings, SubtitlesAndPlainTextInLegacyEncodings)
{
    test::TempDir dir;
    const auto& russian = lyricsIn ("KOI8-R").lines;
    const auto& japanese = lyricsIn ("SHIFT_JIS").lines;
    const auto srt = "1\r\n00:00:05,000 --> 00:00:09,000\r\n" + russian[0] + "\r\n\r\n2\r\n00:00:10,000 --> 00:00:14,000\r\n"
                     + russian[1] + "\r\n" + russian[2] + "\r\n\r\n3\r\n00:00:15,000 --> 00:00:19,000\r\n" + russian[3] + "\r\n";
    const auto vtt = "WEBVTT\n\n00:05.000 --> 00:09.000\n" + japanese[0] + "\n\n00:10.000 --> 00:14.000\n" + japanese[1] + "\n\n"
                     + "00:15.000 --> 00:19.000\n" + japanese[2] + "\n" + japanese[3] + "\n";
    std::string text;
    for (const auto& line : lyricsIn ("GBK").lines)
        text += line + "\n";

    struct Case
    {
        const char* name;
        std::string bytes;
        LyricFileFormat format;
        std::vector<juce::String> lines;
    };
    const Case cases[] {
        { "koi8.srt", inEncoding (srt, "KOI8-R"), LyricFileFormat::Srt, { utf8 (russian[0].c_str()), utf8 ((russian[1] + " " + russian[2]).c_str()), utf8 (russian[3].c_str()) } },
        { "sjis.vtt", inEncoding (vtt, "SHIFT_JIS"), LyricFileFormat::Vtt, { utf8 (japanese[0].c_str()), utf8 (japanese[1].c_str()), utf8 ((japanese[2] + " " + japanese[3]).c_str()) } },
        { "gbk.txt", inEncoding (text, "GBK"), LyricFileFormat::PlainText, asStrings (lyricsIn ("GBK").lines) },
    };
    for (const auto& c : cases)
    {
        const auto result = LyricTextFile::importFile (writeBytes (dir.file (c.name), c.bytes), rate);
        ASSERT_TRUE (result.success) << c.name << ": " << result.errorMessage;
        EXPECT_EQ (result.format, c.format) << c.name;
        EXPECT_EQ (test::textsOf (result.lines), c.lines) << c.name;
    }
}

// "Read as…": the file is read again in the encoding the user picks, whatever
// was recognised; the import reports the encoding it used, so the menu can
// show it.
TEST (LyricEncodings, AChosenEncodingRereadsTheFile)
{
    test::TempDir dir;
    const auto& russian = lyricsIn ("CP1251");
    const auto file = writeBytes (dir.file ("song.lrc"), inEncoding (lrc (russian.lines), "CP1251"));

    const auto recognised = LyricDocumentImporter::importFile (file, rate);
    ASSERT_TRUE (recognised.success) << recognised.errorMessage;
    EXPECT_EQ (recognised.encoding, "WINDOWS-1251");
    EXPECT_EQ (test::textsOf (recognised.lines), asStrings (russian.lines));

    // Read as KOI8-R, the same bytes are other Cyrillic letters, as they would
    // be in a program that assumed KOI8-R; the times stay.
    const auto wrong = LyricDocumentImporter::importFile (file, rate, "KOI8-R");
    ASSERT_TRUE (wrong.success) << wrong.errorMessage;
    EXPECT_EQ (wrong.encoding, "KOI8-R");
    ASSERT_EQ (wrong.lines.size(), russian.lines.size());
    std::vector<std::string> misread;
    for (const auto& line : russian.lines)
        misread.push_back (inEncoding (inEncoding (line, "CP1251"), "UTF-8", "KOI8-R"));
    EXPECT_EQ (test::textsOf (wrong.lines), asStrings (misread));
    EXPECT_EQ (test::startsOf (wrong.lines), test::startsOf (recognised.lines));

    const auto chosen = LyricDocumentImporter::importFile (file, rate, "WINDOWS-1251");
    ASSERT_TRUE (chosen.success) << chosen.errorMessage;
    EXPECT_EQ (chosen.encoding, "WINDOWS-1251");
    EXPECT_EQ (test::textsOf (chosen.lines), asStrings (russian.lines));

    // A UTF-8 file read as Windows-1252 on purpose shows its bytes as letters.
    const auto utf8File = writeBytes (dir.file ("utf8.lrc"), "[00:01.00]Caf\xC3\xA9\n");
    const auto latin = LyricTextFile::importFile (utf8File, rate, LyricFileFormat::Detect, "WINDOWS-1252");
    ASSERT_TRUE (latin.success) << latin.errorMessage;
    EXPECT_EQ (test::textsOf (latin.lines), std::vector<juce::String> { utf8 ("CafÃ©") });
}

// Every encoding the menu offers can be read here, under the name the menu
// shows, and reads the lyrics written in it back.
TEST (LyricEncodings, EveryOfferedEncodingReadsBackWhatItWrote)
{
    test::TempDir dir;
    const std::string lyrics = "[00:01.00]Hello, hello\n[00:02.50]Sing along (la la la)\n";
    ASSERT_GE (commonEncodings().size(), 20u);
    for (const auto& choice : commonEncodings())
    {
        EXPECT_EQ (encodingLabel (choice.name), choice.label);
        EXPECT_EQ (encodingLabel (juce::String (choice.name).toLowerCase()), choice.label);
        ASSERT_TRUE (canReadEncoding (choice.name)) << choice.name;
        const auto file = writeBytes (dir.file (juce::String (choice.name) + ".lrc"), inEncoding (lyrics, choice.name));
        const auto result = LyricTextFile::importFile (file, rate, LyricFileFormat::Detect, choice.name);
        ASSERT_TRUE (result.success) << choice.name << ": " << result.errorMessage;
        EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "Hello, hello", "Sing along (la la la)" })) << choice.name;
        EXPECT_EQ (result.encoding, choice.name);
    }
    EXPECT_EQ (encodingLabel ("IBM855"), "IBM855");
}

// Bytes that are not valid in the chosen encoding are one U+FFFD each, and the
// rest of the file still reads; an encoding this system does not have is a
// sentence, not an empty document.
TEST (LyricEncodings, DamagedBytesInAChosenEncodingReadAsFarAsTheyGo)
{
    test::TempDir dir;
    const auto song = inEncoding ("歌", "SHIFT_JIS");
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* encoding;
        std::vector<juce::String> lines;
    };
    const Case cases[] {
        { "latin as utf8", "[00:01.00]Caf\xE9 cr\xE8me\n[00:02.00]ok\n", "UTF-8", { utf8 ("Caf\xEF\xBF\xBD cr\xEF\xBF\xBDme"), "ok" } },
        { "cut character", "[00:01.00]" + song + "\x82\n[00:02.00]" + song + "\x82", "CP932", { utf8 ("歌\xEF\xBF\xBD"), utf8 ("歌\xEF\xBF\xBD") } },
        { "not in gbk", "[00:01.00]\xFF\xFF\xB0\xA1\n", "GB18030", { utf8 ("\xEF\xBF\xBD\xEF\xBF\xBD啊") } },
        { "unassigned in 1252", "[00:01.00]a\x81z\n", "WINDOWS-1252", { utf8 ("a\xEF\xBF\xBDz") } },
        { "odd utf16", std::string ("[\0"
                                    "0\0"
                                    "0\0"
                                    ":\0"
                                    "0\0"
                                    "1\0"
                                    "]\0"
                                    "h\0"
                                    "i\0"
                                    "!",
                                    19),
          "UTF-16LE",
          { utf8 ("hi\xEF\xBF\xBD") } },
    };
    for (const auto& c : cases)
    {
        const auto result = LyricTextFile::importFile (writeBytes (dir.file (juce::String (c.name) + ".lrc"), c.bytes), rate,
                                                       LyricFileFormat::Detect, c.encoding);
        ASSERT_TRUE (result.success) << c.name << ": " << result.errorMessage;
        EXPECT_EQ (test::textsOf (result.lines), c.lines) << c.name;
        test::expectValidUtf8 (result.lines);
    }

    // Random bytes in any encoding are no crash: text, or a sentence.
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        noise.push_back (static_cast<char> (state >> 24));
    }
    const auto noiseFile = writeBytes (dir.file ("noise.lrc"), noise);
    for (const auto& choice : commonEncodings())
    {
        const auto result = LyricTextFile::importFile (noiseFile, rate, LyricFileFormat::Detect, choice.name);
        if (result.success)
            test::expectValidUtf8 (result.lines);
        else
            EXPECT_TRUE (result.errorMessage.endsWithChar ('.')) << choice.name << ": " << result.errorMessage;
    }

    const auto unknown = LyricTextFile::importFile (dir.file ("latin as utf8.lrc"), rate, LyricFileFormat::Detect, "NO-SUCH-ENCODING");
    EXPECT_FALSE (unknown.success);
    EXPECT_EQ (unknown.errorMessage, "The encoding \"NO-SUCH-ENCODING\" cannot be read on this system.");
}

} // namespace
} // namespace cvt::tunewright
