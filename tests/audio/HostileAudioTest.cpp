// Hostile songs as a user's disk can hold them: damaged headers, files cut
// short, bytes flipped, things that are not files. Each is loaded the way the
// program loads it (tunewright-cli info: the header check, the hash, the
// decoder, the first pages and the whole overview) in a child process held to
// 10 seconds and 256 MB, so a hang or a blow-up fails its case instead of the
// suite. Every case must end with either a sentence or a sound record. (Under
// a sanitizer the child keeps the time limit, longer, but no memory limit: the
// sanitizer's shadow memory alone is larger.)
#include "support/BuiltWithSanitizer.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace cvt::tunewright
{
namespace
{
// The child's wall-clock limit, passed to timeout below; it is 10 s normally and 60 s in a
// sanitizer build, and the runner's own wait is 50 s longer, so the child's limit always fires
// first.
constexpr int secondsAllowed = test::builtWithSanitizer ? 60 : 10;
// ulimit -v counts kibibytes, so 256 * 1024 = 262144 KiB is 256 MiB of address space.
constexpr int kibibytesAllowed = 256 * 1024;

// What a child run leaves: its exit status and its trimmed combined output; exitCode stays -1
// until a result is copied in.
struct Outcome
{
    int exitCode = -1;
    juce::String output;
};

// sh -c runs the script with the program's path as $0 and the song's path as $1, so neither is
// pasted into the script and a name with spaces such as "three hours.wav" stays one argument. exec
// replaces the shell with timeout, so the ulimit set by the shell is inherited by timeout and by
// the program, and the KILL reaches the program itself.
Outcome loadInAChild (const juce::File& file)
{
    const auto cli = test::builtProgram ("tunewright-cli").getFullPathName();
    // Under a sanitizer this prefix is empty, so only the time limit applies.
    const auto memoryLimit = test::builtWithSanitizer ? juce::String() : "ulimit -v " + juce::String (kibibytesAllowed) + "; ";
    const auto limits = memoryLimit + "exec timeout -s KILL " + juce::String (secondsAllowed) + " \"$0\" info \"$1\"";
    // The runner's own limit in milliseconds: (10 + 50) * 1000 = 60000 normally, 110000 under a
    // sanitizer.
    const auto result = test::runTool ({ "sh", "-c", limits, cli, file.getFullPathName() }, (secondsAllowed + 50) * 1000);
    // Trimmed so a trailing newline does not count as a second line in endsSoundly.
    return { result.exitCode, result.output.trim() };
}

// A sound record: facts a player can use, and an overview that finished.
::testing::AssertionResult isSoundRecord (const juce::String& json)
{
    // A missing key reads as a void var, which converts to 0, so absent facts fail the range check
    // below rather than passing unnoticed.
    const auto info = juce::JSON::parse (json);
    const double rate = info["sampleRate"];
    const int channels = info["numChannels"];
    const juce::int64 frames = info["numSamples"];
    // The comparisons are negated so that a NaN rate also fails. For example 44100 Hz, 2 channels
    // and 88200 frames pass, while 1 Hz, 3 channels or 0 frames each fail.
    if (! (rate >= 8000.0 && rate <= 384000.0) || channels < 1 || channels > 2 || frames <= 0)
        return ::testing::AssertionFailure() << "implausible facts: " << json.substring (0, 200);
    // A missing "overviewReady" converts to false and fails here.
    if (! (bool) info["overviewReady"])
        return ::testing::AssertionFailure() << "overview never finished";
    // If "overviewPeaks" is not an array, no peaks are checked. Each peak must lie in [0, 1], and
    // the negated test rejects NaN too.
    if (const auto* peaks = info["overviewPeaks"].getArray())
        for (const auto& peak : *peaks)
            if (! ((double) peak >= 0.0 && (double) peak <= 1.0))
                return ::testing::AssertionFailure() << "overview peak " << (double) peak;
    return ::testing::AssertionSuccess();
}

// Either a record or a sentence; never a crash, a hang or a blow-up.
::testing::AssertionResult endsSoundly (const Outcome& outcome)
{
    // Exit 0 counts only if the output is a full, plausible record.
    if (outcome.exitCode == 0)
        return isSoundRecord (outcome.output);
    // Exit 2 is the sentence case: exactly one non-empty line, and no "(-1)" anywhere in it.
    if (outcome.exitCode == 2 && outcome.output.isNotEmpty() && ! outcome.output.containsChar ('\n')
        && ! outcome.output.contains ("(-1)"))
        return ::testing::AssertionSuccess();
    // Every other status fails, and the output is cut to its first 300 characters in the message.
    return ::testing::AssertionFailure() << "exit " << outcome.exitCode << " (137: killed at the time or memory limit): "
                                         << outcome.output.substring (0, 300);
}

//==============================================================================
juce::MemoryBlock bytesOf (const juce::File& file)
{
    // Reads the whole file into memory; the cases work on in-memory copies.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Replaces the file's contents and returns the same file, so a case can build and return it in one
// expression.
juce::File write (const juce::File& file, const juce::MemoryBlock& data)
{
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

// A raw pointer into the block with no bounds check; callers keep the offset below the block's
// size.
uint8_t* at (juce::MemoryBlock& data, size_t offset) { return static_cast<uint8_t*> (data.getData()) + offset; }

// A linear scan for the first 4-byte tag at or after `from`. The bound i + 4 <= size keeps the
// compare inside the block. A missing tag records a non-fatal failure and returns 0, so the edit
// then lands at the file's start.
size_t offsetOf (const juce::MemoryBlock& data, const char* tag, size_t from = 0)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    for (size_t i = from; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << "no '" << tag << "' in the fixture";
    return 0;
}

// Little-endian: v = 0x01020304 is written as 04 03 02 01. putBE16 writes the high byte first, so
// 0x1234 becomes 12 34.
void putLE32 (uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (uint8_t) (v >> (8 * i)); }
void putBE16 (uint8_t* p, uint16_t v) { p[0] = (uint8_t) (v >> 8); p[1] = (uint8_t) v; }

// The CRC every Ogg page carries; a page whose CRC is wrong is skipped, so a
// changed granule position must come with its CRC.
uint32_t oggCrc (const uint8_t* data, size_t size)
{
    // An MSB-first CRC-32 with polynomial 0x04c11db7, initial value 0, no reflection and no final
    // XOR. The caller zeroes the page's CRC field before computing, because the checksum is taken
    // over the page with that field zeroed.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // Each byte enters at the top 8 bits, then 8 shifts feed the polynomial in whenever the
        // top bit was set.
        crc ^= (uint32_t) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The fixtures: two seconds of a chord in every container, made by the
// encoders the program meets files from.
struct Fixtures
{
    // Synthesises one source once: 2 s, 44.1 kHz, stereo, 16-bit, with sines at 440 and 660 Hz at
    // volume 0.5, undithered (-D). Every fixture is made from it. A failed command fails its
    // ASSERT inside run and returns from run only, so the remaining encoders still run.
    Fixtures()
    {
        const auto source = dir.file ("source.wav");
        // -n is sox's null input, so the synth effect makes the whole signal.
        run ({ "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", source.getFullPathName(), "synth", "2", "sine",
               "440", "sine", "660", "vol", "0.5" });
        run ({ "sox", source.getFullPathName(), wav.getFullPathName() });
        run ({ "sox", source.getFullPathName(), aiff.getFullPathName() });
        run ({ "flac", "-s", "-f", source.getFullPathName(), "-o", flac.getFullPathName() });
        // -Q keeps oggenc quiet; the output goes to song.ogg.
        run ({ "oggenc", "-Q", source.getFullPathName(), "-o", ogg.getFullPathName() });
        run ({ "lame", "--silent", source.getFullPathName(), mp3.getFullPathName() });
        // What FFmpeg decodes; the videos carry a small picture track before the sound.
        const auto ffmpeg = [&source] (const juce::File& out, const juce::StringArray& options, bool video) {
            // -y overwrites an existing output and -nostdin keeps ffmpeg from reading the
            // terminal.
            juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName() };
            // The second input is a generated 64x48 navy picture at 10 frames per second for 2 s,
            // encoded as mpeg4 and mapped ahead of the audio.
            if (video)
                command.addArray ({ "-f", "lavfi", "-i", "color=c=navy:s=64x48:r=10:d=2", "-map", "1:v", "-map", "0:a",
                                    "-c:v", "mpeg4" });
            command.addArray (options);
            command.add (out.getFullPathName());
            run (command);
        };
        // Each container follows from the output's extension except ADTS, which is forced with -f
        // adts.
        ffmpeg (m4a, { "-c:a", "aac" }, false);
        ffmpeg (adts, { "-c:a", "aac", "-f", "adts" }, false);
        // ALAC goes into lossless.m4a, the second .m4a fixture.
        ffmpeg (alac, { "-c:a", "alac" }, false);
        ffmpeg (opus, { "-c:a", "libopus" }, false);
        ffmpeg (webm, { "-c:a", "libopus" }, false);
        ffmpeg (wma, { "-c:a", "wmav2" }, false);
        ffmpeg (mp4, { "-c:a", "aac" }, true);
        ffmpeg (mkv, { "-c:a", "aac" }, true);
    }

    // The fixture of a kind: its container's extension, or "alac".
    juce::File of (const juce::String& kind) const
    {
        // Compares extensions with a leading dot. song.m4a precedes lossless.m4a in the list, so
        // "m4a" finds the AAC file. Any kind that matches nothing, "alac" included, returns the
        // ALAC fixture.
        for (const auto* f : { &wav, &aiff, &flac, &ogg, &mp3, &m4a, &adts, &opus, &webm, &wma, &mp4, &mkv })
            if (f->getFileExtension() == "." + kind)
                return *f;
        return alac;
    }

    // Uses runTool's default time limit. ASSERT_EQ returns from this function only, and the test
    // records the failure.
    static void run (const juce::StringArray& command)
    {
        const auto result = test::runTool (command);
        ASSERT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
    }

    // Must stay declared before the files: members initialise in declaration order, and each file
    // below calls dir.file.
    test::TempDir dir;
    juce::File wav = dir.file ("song.wav"), aiff = dir.file ("song.aiff"), flac = dir.file ("song.flac"),
               ogg = dir.file ("song.ogg"), mp3 = dir.file ("song.mp3"), m4a = dir.file ("song.m4a"),
               adts = dir.file ("song.aac"), alac = dir.file ("lossless.m4a"), opus = dir.file ("song.opus"),
               webm = dir.file ("song.webm"), wma = dir.file ("song.wma"), mp4 = dir.file ("lesson.mp4"),
               mkv = dir.file ("lesson.mkv");
};

// A function-local static, built on first use and then shared by every case in both suites, so the
// encoders run only once per test process.
Fixtures& fixtures()
{
    static Fixtures made;
    return made;
}

//==============================================================================
struct NamedCase
{
    // Used both as the test's name and by PrintTo.
    const char* name;
    // Builds the hostile file in the given folder and returns it. It may instead return a path
    // outside the folder, such as a shared fixture or /dev/zero.
    std::function<juce::File (const juce::File& folder)> make;
    // The sentence, with NAME for the file's name (ending in "..." for its start
    // only); "" for a sound record.
    juce::String expected;
};
// googletest prints a parameter with this, so failures show the case's name instead of raw bytes.
void PrintTo (const NamedCase& c, std::ostream* os) { *os << c.name; }

class HostileSong : public ::testing::TestWithParam<NamedCase> {};

// The sound ending is checked first and is fatal. The text check then has three modes. Empty
// expects exit 0. A sentence ending in "..." is a prefix match: "NAME says it holds 27 h 0 min of
// audio, but its ..." for long.flac must start with "long.flac says it holds 27 h 0 min of audio,
// but its ". Any other sentence must equal the output exactly.
TEST_P (HostileSong, EndsWithItsSentenceOrASoundRecord)
{
    // A fresh folder per case, so files of different cases never collide.
    test::TempDir dir;
    const auto file = GetParam().make (dir.path());
    const auto outcome = loadInAChild (file);
    ASSERT_TRUE (endsSoundly (outcome));
    // The file's name only, without its folder, is what replaces NAME.
    const auto expected = GetParam().expected.replace ("NAME", file.getFileName());
    if (expected.isEmpty())
        EXPECT_EQ (outcome.exitCode, 0) << outcome.output;
    else if (expected.endsWith ("..."))
        EXPECT_TRUE (outcome.output.startsWith (expected.dropLastCharacters (3))) << outcome.output;
    else
        EXPECT_EQ (outcome.output, expected);
}

// A WAV header with the given chunks between 'WAVE' and the audio, and `audio`
// bytes of a quiet 16-bit stereo signal.
juce::MemoryBlock wavWith (const juce::MemoryBlock& chunksBefore, uint32_t dataSizeField, size_t audio, bool rf64 = false,
                           uint64_t ds64DataSize = 0)
{
    // The RIFF size is 36 + chunks + audio, where 36 = "WAVE" (4) + fmt chunk (8 + 16) + data
    // header (8). With a 610-byte bext chunk and 700000 audio bytes, the field is 700646 and the
    // file is 700654 bytes, about 684 KB.
    juce::MemoryOutputStream out;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    // JUCE's writeInt writes little-endian, as WAV needs. RF64 puts 0xffffffff here and moves the
    // sizes into ds64.
    out.writeInt ((int) (rf64 ? 0xffffffffu : (uint32_t) (36 + chunksBefore.getSize() + audio)));
    out.write ("WAVE", 4);
    if (rf64)
    {
        out.write ("ds64", 4);
        // ds64 holds 28 bytes: RIFF size (8), data size (8), sample count (8) and a table length
        // of 0 (4).
        out.writeInt (28);
        out.writeInt64 ((juce::int64) (ds64DataSize + 100));
        out.writeInt64 ((juce::int64) ds64DataSize);
        // With 4 bytes per stereo 16-bit frame, a data size of 2^56 claims 2^54 frames. The file
        // itself is 200080 bytes (195 KB), whose 50000 frames last about 1.13 s at 44100 Hz.
        out.writeInt64 ((juce::int64) (ds64DataSize / 4));
        out.writeInt (0);
    }
    out << chunksBefore;
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (44100);
    out.writeInt (44100 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    // The field is free to disagree with the audio written after it. 3 h is 3 * 3600 * 44100 * 4 =
    // 1905120000 bytes, against 700000 bytes that hold 3.97 s.
    out.writeInt ((int) dataSizeField);
    // audio / 2 samples of a sawtooth from 0 to 99 * 40 = 3960 that repeats every 100 samples, far
    // below full scale.
    for (size_t i = 0; i < audio / 2; ++i)
        out.writeShort ((short) ((i % 100) * 40));
    return out.getMemoryBlock();
}

// The size field can claim anything, while only realBytes spaces follow it. That is how bext
// claims 0x80000000 bytes (2.0 GB) with just 602 present.
juce::MemoryBlock chunk (const char* id, uint32_t sizeField, size_t realBytes)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) sizeField);
    out.writeRepeatedByte (' ', realBytes);
    return out.getMemoryBlock();
}

// The fixture with `edit` applied to its bytes, saved as `name` in `folder`.
juce::File edited (const juce::File& fixture, const juce::File& folder, const char* name,
                   const std::function<void (juce::MemoryBlock&)>& edit)
{
    // The fixture is never modified; each case edits its own in-memory copy.
    auto data = bytesOf (fixture);
    edit (data);
    return write (folder.getChildFile (name), data);
}

// Ends every sentence whose advice is to fetch the file again.
const char* const again = "Copy, download or export it again.";

INSTANTIATE_TEST_SUITE_P (
    Cases, HostileSong,
    ::testing::Values (
        NamedCase { "aiff_bits_flipped_to_32528",
                    [] (const juce::File& d) {
                        // In the COMM chunk, offset 8 holds the channels, 10 the frame count and
                        // 14 the big-endian bits per sample. Setting the high byte to 0x7f over
                        // the low byte 0x10 gives 0x7f10 = 32528.
                        return edited (fixtures().aiff, d, "bits.aiff", [] (auto& b) { *at (b, offsetOf (b, "COMM") + 14) = 0x7f; });
                    },
                    juce::String ("NAME says each sample has 32528 bits, which no audio file uses: its header is damaged. ") + again },
        NamedCase { "aiff_claiming_65535_channels",
                    [] (const juce::File& d) {
                        // The big-endian channel count at COMM offset 8 becomes 0xffff = 65535.
                        return edited (fixtures().aiff, d, "channels.aiff", [] (auto& b) { putBE16 (at (b, offsetOf (b, "COMM") + 8), 0xffff); });
                    },
                    juce::String ("NAME says it has 65535 channels, which no audio file has: its header is damaged. ") + again },
        NamedCase { "wav_700k_with_bext_claiming_2GB",
                    [] (const juce::File& d) { return write (d.getChildFile ("broadcast.wav"), wavWith (chunk ("bext", 0x80000000u, 602), 700000, 700000)); },
                    "The 'bext' chunk of NAME claims 2.0 GB, more than the whole file (684 KB): the file is damaged or cut short. "
                        + juce::String (again) },
        NamedCase { "rf64_with_a_huge_data_size",
                    [] (const juce::File& d) { return write (d.getChildFile ("huge.wav"), wavWith ({}, 0xffffffffu, 200000, true, (uint64_t) 1 << 56)); },
                    "NAME says it holds more than 1000 hours of audio, but its 195 KB can hold at most 1 s: the file is damaged or cut short. "
                        + juce::String (again) },
        NamedCase { "wav_claiming_3_hours_in_700k",
                    [] (const juce::File& d) { return write (d.getChildFile ("three hours.wav"), wavWith ({}, 3u * 3600 * 44100 * 4, 700000)); },
                    "NAME says it holds 3 h 0 min of audio, but its 684 KB can hold at most 4 s: the file is damaged or cut short. "
                        + juce::String (again) },
        NamedCase { "wav_at_1_hz",
                    [] (const juce::File& d) {
                        // fmt offsets: id (4), size (4), format (2), channels (2), then the 4-byte
                        // little-endian sample rate at 12.
                        return edited (fixtures().wav, d, "slow.wav", [] (auto& b) { putLE32 (at (b, offsetOf (b, "fmt ") + 12), 1); });
                    },
                    "NAME says its sample rate is 1 Hz, outside the 8 kHz to 384 kHz that Tunewright plays: its header is damaged, "
                    "or convert it to 44.1 or 48 kHz." },
        NamedCase { "flac_at_1_mhz",
                    [] (const juce::File& d) {
                        return edited (fixtures().flac, d, "fast.flac", [] (auto& b) {
                            // STREAMINFO follows "fLaC" (4) and a block header (4). Its first 10
                            // bytes are block and frame sizes, then comes the 20-bit rate.
                            auto* streamInfo = at (b, 8);  // rate in the 20 bits from byte 10
                            streamInfo[10] = 0xf4;
                            streamInfo[11] = 0x24;
                            // The new high nibble 0 completes 0xf4240 = 1000000 Hz. The low nibble
                            // of byte 12 starts the channel bits and is kept.
                            streamInfo[12] = (uint8_t) (streamInfo[12] & 0x0f);
                        });
                    },
                    "NAME says its sample rate is 1000.0 kHz, outside the 8 kHz to 384 kHz that Tunewright plays: its header is damaged, "
                    "or convert it to 44.1 or 48 kHz." },
        NamedCase { "flac_claiming_27_hours",
                    [] (const juce::File& d) {
                        return edited (fixtures().flac, d, "long.flac", [] (auto& b) {
                            auto* streamInfo = at (b, 8);
                            // The 36-bit total has its top 4 bits in byte 13's low nibble and its
                            // low 32 bits in bytes 14 to 17, big-endian. 27 * 3600 * 44100 =
                            // 4286520000 is below 2^32, so the top nibble becomes 0, and byte 13's
                            // high nibble, part of the bits per sample, is kept.
                            const uint64_t frames = (uint64_t) 27 * 3600 * 44100;
                            streamInfo[13] = (uint8_t) ((streamInfo[13] & 0xf0) | (frames >> 32));
                            for (int i = 0; i < 4; ++i)
                                streamInfo[14 + i] = (uint8_t) (frames >> (24 - 8 * i));
                        });
                    },
                    "NAME says it holds 27 h 0 min of audio, but its ..." },
        NamedCase { "ogg_whose_last_page_claims_27_hours",
                    [] (const juce::File& d) {
                        return edited (fixtures().ogg, d, "long.ogg", [] (auto& b) {
                            // Scans back from the last possible position for the final "OggS"
                            // capture pattern; that page runs to the end of the file.
                            size_t last = b.getSize() - 4;
                            while (last > 0 && std::memcmp (at (b, last), "OggS", 4) != 0)
                                --last;
                            // The granule position is 8 little-endian bytes at page offset 6, and
                            // the CRC sits at offset 22.
                            auto* page = at (b, last);
                            const uint64_t granule = (uint64_t) 27 * 3600 * 44100;
                            for (int i = 0; i < 8; ++i)
                                page[6 + i] = (uint8_t) (granule >> (8 * i));
                            // The CRC is computed with its own field zeroed, so the field is
                            // cleared first and then filled in.
                            putLE32 (page + 22, 0);
                            putLE32 (page + 22, oggCrc (page, b.getSize() - last));
                        });
                    },
                    "NAME says it holds 27 h 0 min of audio, but its ..." },
        // libavformat times Ogg Opus packets by their durations, not by a granule
        // position out of line: the song loads as the two seconds it holds (the
        // overview of 27 hours would not finish within the time limit).
        NamedCase { "opus_whose_last_page_claims_27_hours_loads",
                    [] (const juce::File& d) {
                        // The same edit as the Ogg Vorbis case, on the Opus fixture.
                        return edited (fixtures().opus, d, "long.opus", [] (auto& b) {
                            size_t last = b.getSize() - 4;
                            while (last > 0 && std::memcmp (at (b, last), "OggS", 4) != 0)
                                --last;
                            auto* page = at (b, last);
                            // Ogg Opus granule positions count at 48 kHz, so 27 h is 27 * 3600 *
                            // 48000 = 4665600000.
                            const uint64_t granule = (uint64_t) 27 * 3600 * 48000;
                            for (int i = 0; i < 8; ++i)
                                page[6 + i] = (uint8_t) (granule >> (8 * i));
                            putLE32 (page + 22, 0);
                            putLE32 (page + 22, oggCrc (page, b.getSize() - last));
                        });
                    },
                    "" },
        NamedCase { "empty_mp3", [] (const juce::File& d) { auto f = d.getChildFile ("nothing.mp3"); f.create(); return f; },
                    juce::String ("NAME is empty (0 bytes), so there is no audio in it. ") + again },
        NamedCase { "mp3_of_tags_only",
                    [] (const juce::File& d) {
                        // Builds a file of an ID3 tag and nothing else.
                        juce::MemoryOutputStream out;
                        // An ID3v2.4 header with no flags and a syncsafe size of 0x20 = 32, which
                        // the 32 zero bytes below fill exactly. The file is 42 bytes with no audio
                        // frame after the tag.
                        out.write ("ID3\x04\x00\x00\x00\x00\x00\x20", 10);
                        out.writeRepeatedByte (0, 32);
                        return write (d.getChildFile ("tags.mp3"), out.getMemoryBlock());
                    },
                    juce::String ("NAME holds no MP3 audio (at most tags): the file is empty or damaged. ") + again },
        NamedCase { "mulaw_wav",
                    [] (const juce::File& d) {
                        // sox writes the same audio as mu-law, which a WAV header marks as format
                        // 7.
                        const auto f = d.getChildFile ("phone.wav");
                        Fixtures::run ({ "sox", fixtures().wav.getFullPathName(), "-e", "u-law", f.getFullPathName() });
                        return f;
                    },
                    "NAME is a WAV file with compressed audio (format 0x0007), which Tunewright cannot read: "
                    "convert it to PCM WAV, FLAC or MP3." },
        NamedCase { "empty_m4a", [] (const juce::File& d) { auto f = d.getChildFile ("nothing.m4a"); f.create(); return f; },
                    juce::String ("NAME is empty (0 bytes), so there is no audio in it. ") + again },
        NamedCase { "text_named_m4a",
                    [] (const juce::File& d) { auto f = d.getChildFile ("notes.m4a"); f.replaceWithText ("Verse 1\nChorus\n"); return f; },
                    "Unsupported or unreadable audio format: NAME" },
        NamedCase { "mp4_video_without_sound",
                    [] (const juce::File& d) {
                        // Video only: the lavfi picture with no audio input at all.
                        const auto f = d.getChildFile ("silent film.mp4");
                        Fixtures::run ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=navy:s=64x48:r=10:d=2",
                                         "-c:v", "mpeg4", f.getFullPathName() });
                        return f;
                    },
                    "NAME holds no sound: this MP4 file has no audio track to practise with. "
                    "Open the song's audio, or a video that has sound." },
        NamedCase { "mkv_of_subtitles_only",
                    [] (const juce::File& d) {
                        // A one-cue SRT file; ffmpeg turns it into a Matroska file whose only
                        // stream is subtitles.
                        const auto subtitles = d.getChildFile ("words.srt");
                        subtitles.replaceWithText ("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
                        const auto f = d.getChildFile ("subtitles.mkv");
                        Fixtures::run ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", subtitles.getFullPathName(), f.getFullPathName() });
                        return f;
                    },
                    "NAME holds no sound: this Matroska file has no audio track to practise with. "
                    "Open the song's audio, or a video that has sound." },
        NamedCase { "mp4_video_with_sound_loads", [] (const juce::File&) { return fixtures().mp4; }, "" },
        NamedCase { "ogg_opus_loads", [] (const juce::File&) { return fixtures().opus; }, "" },
        NamedCase { "aifc_loads",
                    [] (const juce::File& d) { return test::soxConvert (fixtures().wav, d.getChildFile ("song.aifc")); }, "" },
        NamedCase { "float64_wav_loads",
                    [] (const juce::File& d) {
                        // The same audio as 64-bit floating-point WAV.
                        return test::soxConvert (fixtures().wav, d.getChildFile ("double.wav"), { "-e", "floating-point", "-b", "64" });
                    },
                    "" },
        NamedCase { "symlink_to_a_song_loads",
                    [] (const juce::File& d) {
                        // The second argument lets an existing link be replaced. The link points
                        // at the shared fixture, which stays untouched.
                        const auto link = d.getChildFile ("link.flac");
                        fixtures().flac.createSymbolicLink (link, true);
                        return link;
                    },
                    "" },
        NamedCase { "fifo_named_wav",
                    [] (const juce::File& d) {
                        // Nothing writes to this pipe, so opening it to read blocks until a writer
                        // appears; the child's time limit turns a hang into a failed case.
                        const auto f = d.getChildFile ("pipe.wav");
                        ::mkfifo (f.getFullPathName().toRawUTF8(), 0600);
                        return f;
                    },
                    "NAME is a named pipe, not an audio file saved on disk: save the song to a file and load that." },
        NamedCase { "folder_named_flac",
                    [] (const juce::File& d) { const auto f = d.getChildFile ("x.flac"); f.createDirectory(); return f; },
                    "NAME is a folder, not an audio file: choose a song file inside it." },
        NamedCase { "device", [] (const juce::File&) { return juce::File ("/dev/zero"); },
                    "NAME is a device, not an audio file saved on disk: save the song to a file and load that." }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Cut and flipped copies of real files from every encoder: the cuts at the
// header, inside the first frames and through the audio; the flips a byte each,
// at spots spread over the header and the first kilobytes.
class DamagedFixture : public ::testing::TestWithParam<const char*> {};

TEST_P (DamagedFixture, EveryCutAndFlipEndsSoundly)
{
    // The extension comes from the fixture file, so "alac" works on lossless.m4a under the name
    // cut.m4a.
    const auto source = fixtures().of (GetParam());
    const auto extension = source.getFileExtension().substring (1);
    const auto original = bytesOf (source);
    test::TempDir dir;

    // A 100000-byte file is cut to 50, 300, 2000, 25000, 50000 and 90000 bytes. std::max keeps at
    // least one byte, so no cut is empty.
    for (const double fraction : { 0.0005, 0.003, 0.02, 0.25, 0.5, 0.9 })
    {
        // Each cut starts from the intact bytes.
        auto cut = original;
        cut.setSize ((size_t) std::max (1.0, (double) original.getSize() * fraction));
        // Every cut reuses one file name and overwrites the previous cut.
        const auto file = write (dir.file ("cut." + extension), cut);
        EXPECT_TRUE (endsSoundly (loadInAChild (file))) << "cut to " << cut.getSize() << " bytes";
    }

    // The seed depends only on the extension, so the flips repeat from run to run. "m4a" and
    // "alac" share the extension m4a and so get the same offsets and masks.
    juce::Random random (0x7e35a655 + extension.hashCode());
    for (int flip = 0; flip < 24; ++flip)
    {
        auto damaged = original;
        // The first 16 flips land in the first 64 bytes and the last 8 in the first 4096, or in
        // the whole file if it is shorter.
        const auto span = std::min<size_t> (damaged.getSize(), flip < 16 ? 64 : 4096);
        // nextInt gives an offset in [0, span). The XOR mask is 1 to 255, never 0, so the chosen
        // byte always changes.
        const auto offset = (size_t) random.nextInt ((int) span);
        *at (damaged, offset) = (uint8_t) (*at (damaged, offset) ^ (1 + random.nextInt (255)));
        // Overwritten for each flip, so only one byte differs from the original at a time.
        const auto file = write (dir.file ("flipped." + extension), damaged);
        EXPECT_TRUE (endsSoundly (loadInAChild (file))) << "byte " << offset << " flipped";
    }
}

// Every container kind: "aac" finds song.aac through its extension, and "alac" falls through to
// the ALAC fixture.
INSTANTIATE_TEST_SUITE_P (Encoders, DamagedFixture,
                          ::testing::Values ("wav", "aiff", "flac", "ogg", "mp3", "m4a", "aac", "alac", "opus", "webm",
                                             "wma", "mp4", "mkv"));

} // namespace
} // namespace cvt::tunewright
