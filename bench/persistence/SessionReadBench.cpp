// What reading a session costs as it grows, to set the size limit of the
// session reader: every case is read in a child process of its own (the whole
// way a session is opened: SessionSerializer::loadFromFile), whose CPU time
// and peak memory the kernel reports when it ends. Realistic sessions (word-
// timed lines, chords, stems) of 1 to 63 MB, and shapes a damaged or hostile
// file may take at the same sizes: one object with very many keys, lines made
// of empty words, empty lines, arrays of numbers, a long line with many words
// to convert or search for, one enormous text; size 0 is as many tiny values
// as the reader accepts. The goal: any session the reader accepts is read in
// at most 2 s of CPU and 512 MB; the size limit (16 MB) and the bounds of
// JsonShape.h were set from these figures.
//
// tunewright_bench_persistence --benchmark_filter=SessionRead --benchmark_counters_tabular=true
// Counters: cpu_s (the child's CPU seconds), peak_MB (its peak resident
// memory), base_MB (a child that reads nothing), xRealistic1MB (CPU time
// against the 1 MB realistic session read in the same run), accepted.
#include "persistence/JsonShape.h"
#include "persistence/SessionSerializer.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace cvt::tunewright
{
namespace
{
constexpr int64_t megabyte = 1024 * 1024;

enum class Shape
{
    realistic,
    manyKeys,    // {"k0":0,"k1":0,...} at the top level
    emptyWords,      // lines whose words are {} {} {} ...
    emptyLines,      // "lines":[{},{},...]
    numbers,         // "chords":[0,0,0,...]
    legacyRanges,    // one long line whose many words carry byte ranges (files without a range unit)
    unmatchedWords,  // one long line whose many words must be searched for and are not there
    longText         // one line of one enormous text with a word range into it
};

const char* nameOf (Shape shape)
{
    switch (shape)
    {
        case Shape::realistic: return "realistic";
        case Shape::manyKeys: return "manyKeys";
        case Shape::emptyWords: return "emptyWords";
        case Shape::emptyLines: return "emptyLines";
        case Shape::numbers: return "numbers";
        case Shape::legacyRanges: return "legacyRanges";
        case Shape::unmatchedWords: return "unmatchedWords";
        case Shape::longText: return "longText";
    }
    return "?";
}

// Words as a sung line has them: a few letters, some accented, word-timed
// with scores, edited flags and character ranges, as the aligner leaves them.
LyricLine realisticLine (int n)
{
    static const char* const words[] { "love", "night", "caf\xc3\xa9", "we", "are", "dancing", "under", "the", "stars",
                                       "c\xc5\x93ur", "oh", "yeah", "tonight", "forever" };
    LyricLine line;
    line.id = "line_" + juce::String (n);
    line.language = "en";
    line.sectionLabel = n % 16 < 8 ? "Verse" : "Chorus";
    line.startSample = int64_t { 44100 } * 3 * n;
    line.endSample = *line.startSample + 120000;
    line.timingLevel = TimingLevel::Word;
    line.provenance = Provenance::Auto;
    line.revision = 2;
    uint64_t at = 0;
    for (int w = 0; w < 8; ++w)
    {
        LyricWord word;
        word.id = "word_" + juce::String (n * 8 + w);
        word.text = juce::String::fromUTF8 (words[(n * 3 + w * 5) % 14]);
        word.startSample = *line.startSample + w * 14000;
        word.endSample = *word.startSample + 12000;
        word.score = 0.5f + 0.05f * (float) w;
        word.charStart = at;
        word.charEnd = at + (uint64_t) word.text.length();
        at = *word.charEnd + 1;
        line.text << (w > 0 ? " " : "") << word.text;
        line.words.push_back (word);
    }
    line.originalText = line.text;
    return line;
}

juce::String realisticSession (int64_t bytes)
{
    SessionSnapshotData s;
    s.sessionUuid = juce::Uuid().toDashedString();
    s.songPath = "/home/user/Music/Some Artist/A long song.flac";
    s.sampleRate = 44100.0;
    s.numSamples = 44100LL * 600;
    for (size_t i = 0; i < 6; ++i)
    {
        s.stems[i].name = "stem " + juce::String ((int) i);
        s.stems[i].path = "/home/user/Music/Some Artist/stems/" + juce::String ((int) i) + ".wav";
        s.stems[i].valid = true;
    }
    // One line with its words is about 2.3 KB of JSON, one chord about 300 bytes.
    const auto sample = SessionSerializer::toJson (s);
    const int64_t perLine = 2400;
    const auto lines = std::max<int64_t> (1, (bytes - sample.getNumBytesAsUTF8()) * 9 / 10 / perLine);
    for (int64_t i = 0; i < lines; ++i)
        s.document.lines.push_back (realisticLine ((int) i));
    for (int64_t i = 0; i < lines; ++i)
    {
        ChordSegment chord;
        chord.id = "chord_" + juce::String (i);
        chord.label = i % 2 == 0 ? "Am7" : "G/B";
        chord.root = i % 2 == 0 ? "A" : "G";
        chord.quality = i % 2 == 0 ? "m7" : "";
        chord.startSample = i * 44100 * 3;
        chord.endSample = chord.startSample + 44100 * 3;
        chord.confidence = 0.8f;
        s.document.chords.push_back (chord);
    }
    return SessionSerializer::toJson (s);
}

juce::String hostileSession (Shape shape, int64_t bytes)
{
    juce::MemoryOutputStream out ((size_t) bytes + 64);
    out << "{\"schemaVersion\":2,";
    switch (shape)
    {
        case Shape::manyKeys:
            for (int64_t i = 0; out.getDataSize() < (size_t) bytes; ++i)
                out << "\"k" << juce::String (i) << "\":0,";
            break;
        case Shape::emptyWords:
            out << "\"lines\":[";
            while (out.getDataSize() < (size_t) bytes)
            {
                out << "{\"text\":\"x\",\"words\":[{}";
                for (int i = 0; i < 10000 && out.getDataSize() < (size_t) bytes; ++i)
                    out << ",{}";
                out << "]},";
            }
            out << "{}],";
            break;
        case Shape::emptyLines:
            out << "\"lines\":[{}";
            while (out.getDataSize() < (size_t) bytes)
                out << ",{},{},{},{},{},{},{},{}";
            out << "],";
            break;
        case Shape::numbers:
            out << "\"chords\":[0";
            while (out.getDataSize() < (size_t) bytes)
                out << ",0,0,0,0,0,0,0,0";
            out << "],";
            break;
        case Shape::legacyRanges:
        case Shape::unmatchedWords:
        {
            // Half the size is the line's text, half its words.
            const auto textBytes = bytes / 2;
            out << "\"lines\":[{\"text\":\"";
            for (int64_t i = 0; i < textBytes / 8; ++i)
                out << "abcdefg ";
            out << "\",\"words\":[";
            for (int64_t i = 0; out.getDataSize() < (size_t) bytes; ++i)
            {
                if (shape == Shape::legacyRanges)
                    out << "{\"text\":\"abcdefg\",\"charStart\":" << juce::String (i * 8 % textBytes)
                        << ",\"charEnd\":" << juce::String (i * 8 % textBytes + 7) << "},";
                else
                    out << "{\"text\":\"abcdefx\"},";
            }
            out << "{}]}],";
            break;
        }
        case Shape::longText:
            out << "\"lines\":[{\"text\":\"";
            while (out.getDataSize() < (size_t) bytes)
                out << "caf\xc3\xa9 \xe6\xad\x8c ";
            out << "\",\"words\":[{\"text\":\"caf\xc3\xa9\",\"charStart\":0,\"charEnd\":4,"
                   "\"charRangeUnit\":\"unicode-codepoints\"}]}],";
            break;
        case Shape::realistic:
            break;
    }
    out << "\"end\":0}";
    return out.toString();
}

struct Cost
{
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    bool accepted = false;
};

// Runs read() in a child and reports what the kernel measured for it.
template <typename Read>
Cost inChild (Read read)
{
    ::malloc_trim (0);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (read() ? 0 : 1);
    int status = 0;
    rusage usage {};
    ::wait4 (child, &status, 0, &usage);
    Cost cost;
    cost.cpuSeconds = (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
                      + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1.0e6;
    cost.peakMegabytes = (double) usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    cost.accepted = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return cost;
}

Cost readCost (const juce::File& file)
{
    return inChild ([&file]
                    {
                        SessionSnapshotData snapshot;
                        juce::String error;
                        return SessionSerializer::loadFromFile (file, snapshot, error);
                    });
}

test::TempDir& folder()
{
    static test::TempDir dir;
    return dir;
}

// Files are written once per shape and size and shared by the runs.
juce::File sessionFile (Shape shape, int64_t bytes)
{
    const auto file = folder().file (juce::String (nameOf (shape)) + "-" + juce::String (bytes) + ".twsession");
    if (! file.existsAsFile())
        file.replaceWithText (shape == Shape::realistic ? realisticSession (bytes) : hostileSession (shape, bytes));
    return file;
}

double referenceCpuSeconds()
{
    static const double seconds = [] {
        // The best of three: the reference should not carry one slow run's noise.
        double best = 1.0e9;
        for (int i = 0; i < 3; ++i)
            best = std::min (best, readCost (sessionFile (Shape::realistic, megabyte)).cpuSeconds);
        return std::max (best, 1.0e-4);
    }();
    return seconds;
}

double baselineMegabytes()
{
    static const double megabytes = inChild ([] { return true; }).peakMegabytes;
    return megabytes;
}

// The size at which a shape of tiny values comes just short of the reader's
// limit on values (JsonShapeLimits::maxElements): the most of it the reader
// accepts.
int64_t justInsideTheValueLimit (Shape shape)
{
    // "0," counts once (its comma), "{}," twice (the object and its comma).
    const auto values = persistence::JsonShapeLimits {}.maxElements - 10000;
    return shape == Shape::numbers ? 2 * values : 3 * values / 2;
}

void BM_SessionRead (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    const int64_t bytes = state.range (1) == 0 ? justInsideTheValueLimit (shape)
                                               : state.range (1) * megabyte - (state.range (1) > 1 ? 512 * 1024 : 0);  // "63 MB" is just under 64
    const auto file = sessionFile (shape, bytes);
    const auto reference = referenceCpuSeconds();
    const auto base = baselineMegabytes();
    Cost cost;
    for (auto _ : state)
    {
        cost = readCost (file);
        state.SetIterationTime (cost.cpuSeconds);
    }
    state.SetLabel ((juce::String (nameOf (shape)) + " " + juce::String ((double) file.getSize() / (double) megabyte, 1) + " MB").toStdString());
    state.counters["cpu_s"] = cost.cpuSeconds;
    state.counters["peak_MB"] = cost.peakMegabytes;
    state.counters["base_MB"] = base;
    state.counters["xRealistic1MB"] = cost.cpuSeconds / reference;
    state.counters["accepted"] = cost.accepted ? 1 : 0;
}

void sizes (benchmark::internal::Benchmark* b)
{
    for (auto shape : { Shape::realistic, Shape::manyKeys, Shape::emptyWords, Shape::emptyLines, Shape::numbers,
                        Shape::legacyRanges, Shape::unmatchedWords, Shape::longText })
        for (int megabytes : { 1, 2, 3, 4, 16, 64 })
            b->Args ({ (int64_t) shape, megabytes });
    for (auto shape : { Shape::emptyWords, Shape::emptyLines, Shape::numbers })
        b->Args ({ (int64_t) shape, 0 });
}

BENCHMARK (BM_SessionRead)->Apply (sizes)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace cvt::tunewright
