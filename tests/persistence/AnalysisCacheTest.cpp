// The analysis cache: key sanitising (nothing escapes the folder), chord and
// lyric entries and what a load gives back, misses, the budget and its
// eviction order, clearing with its epoch, and use from several threads.
#include "PersistenceTestSupport.h"

#include "persistence/AnalysisCache.h"
#include "support/TestAudio.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace cvt::tunewright
{
namespace
{
std::vector<ChordSegment> someChords (int count, const juce::String& label = "Am")
{
    std::vector<ChordSegment> chords;
    for (int i = 0; i < count; ++i)
    {
        auto chord = test::makeChord (i);
        chord.label = label;
        chords.push_back (chord);
    }
    return chords;
}

void setModified (const juce::File& file, juce::int64 msAgo)
{
    file.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - msAgo));
}

TEST (AnalysisCache, SanitizedKeysStayInsideTheFolder)
{
    struct Case
    {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        { "a/b c", "a_b_c" },
        { "", "empty" },
        { "../../etc/passwd", "______etc_passwd" },
        { "..", "__" },
        { "/absolute", "_absolute" },
        { "back\\slash:colon", "back_slash_colon" },
        { "keep_-AZaz09", "keep_-AZaz09" },
        { "\xc3\xa9", "__" },  // one underscore per byte of a two-byte character
        { "tab\tnew\nline", "tab_new_line" },
        { ".hidden", "_hidden" },
    };
    test::TempDir dir;
    AnalysisCache cache (dir.file ("cache"));
    for (const auto& c : cases)
    {
        const auto key = juce::String::fromUTF8 (c.key);
        SCOPED_TRACE (c.key);
        EXPECT_EQ (AnalysisCache::sanitizeKey (key), c.expected);
        if (key.isNotEmpty())
        {
            ASSERT_TRUE (cache.storeChordAnalysis (key, someChords (1)));
            std::vector<ChordSegment> read;
            EXPECT_TRUE (cache.loadChordAnalysis (key, read));
        }
    }
    // Everything landed directly in the cache folder.
    for (const auto& file : dir.path().findChildFiles (juce::File::findFiles, true))
        EXPECT_EQ (file.getParentDirectory(), dir.file ("cache")) << file.getFullPathName();
}

TEST (AnalysisCache, KeysTooLongForAFileNameStayDistinct)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    const auto base = juce::String::repeatedString ("k", 400);
    const auto a = AnalysisCache::sanitizeKey (base + "a");
    const auto b = AnalysisCache::sanitizeKey (base + "b");
    EXPECT_NE (a, b);
    EXPECT_LE (a.length(), 160);
    EXPECT_TRUE (a.startsWith ("kkkk"));
    ASSERT_TRUE (cache.storeChordAnalysis (base + "a", someChords (1, "A")));
    ASSERT_TRUE (cache.storeChordAnalysis (base + "b", someChords (1, "B")));
    std::vector<ChordSegment> read;
    ASSERT_TRUE (cache.loadChordAnalysis (base + "a", read));
    EXPECT_EQ (read[0].label, "A");
}

TEST (AnalysisCache, ChordEntriesComeBackAsAutomaticUnreviewedChords)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    auto chords = someChords (3);
    chords[1].confidence.reset();
    ASSERT_TRUE (cache.storeChordAnalysis ("song-1", chords));

    const auto file = dir.file ("song-1.chords.json");
    ASSERT_TRUE (file.existsAsFile());
    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (file.loadFileAsString(), json).wasOk());
    EXPECT_EQ ((int) json["schemaVersion"], 1);
    EXPECT_EQ (json["cacheKey"].toString(), "song-1");
    EXPECT_FALSE (json["chords"][1].getDynamicObject()->hasProperty ("confidence"));
    EXPECT_FALSE (json["chords"][0].getDynamicObject()->hasProperty ("provenance"));

    std::vector<ChordSegment> read { ChordSegment {} };
    ASSERT_TRUE (cache.loadChordAnalysis ("song-1", read));
    ASSERT_EQ (read.size(), 3u);
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ (read[i].id, chords[i].id);
        EXPECT_EQ (read[i].label, chords[i].label);
        EXPECT_EQ (read[i].startSample, chords[i].startSample);
        EXPECT_EQ (read[i].endSample, chords[i].endSample);
        EXPECT_EQ (read[i].confidence, chords[i].confidence);
        EXPECT_EQ (read[i].provenance, Provenance::Auto);
        EXPECT_FALSE (read[i].manuallyEdited);
        EXPECT_EQ (read[i].reviewState, ReviewState::Unreviewed);
        EXPECT_TRUE (read[i].root.isEmpty() && read[i].quality.isEmpty() && read[i].bass.isEmpty());
    }
}

TEST (AnalysisCache, LyricEntriesKeepTimingsAndRanges)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    std::vector<LyricLine> lines { test::makeLine (1, true), test::makeLine (2, false) };
    lines[1].isInstrumental = true;
    lines[1].startSample.reset();
    ASSERT_TRUE (cache.storeLyricsAnalysis ("song-1", lines));

    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (dir.file ("song-1.lyrics.json").loadFileAsString(), json).wasOk());
    EXPECT_EQ ((int) json["schemaVersion"], 2);
    EXPECT_TRUE (json["complete"].isBool());
    EXPECT_TRUE (json["lines"][0]["timingLevel"].isInt());
    EXPECT_EQ ((int) json["lines"][0]["timingLevel"], 2);
    EXPECT_FALSE (json["lines"][0]["words"][0].getDynamicObject()->hasProperty ("charRangeUnit"));

    std::vector<LyricLine> read;
    ASSERT_TRUE (cache.loadLyricsAnalysis ("song-1", read));
    ASSERT_EQ (read.size(), 2u);
    for (size_t i = 0; i < read.size(); ++i)
    {
        auto expected = lines[i];
        expected.provenance = Provenance::Auto;  // what the cache does not keep comes back as an analysis result
        expected.reviewState = ReviewState::Unreviewed;
        expected.revision = 1;
        expected.textEdited = false;
        expected.timingEdited = false;
        expected.originalText = {};
        for (auto& word : expected.words)
            word.textEdited = word.timingEdited = false;
        test::expectSameLine (read[i], expected, "line " + std::to_string (i));
    }
}

TEST (AnalysisCache, MissesOfEveryKind)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    std::vector<LyricLine> lines { test::makeLine (1, true) };
    ASSERT_TRUE (cache.storeLyricsAnalysis ("a/b", lines));
    ASSERT_TRUE (cache.storeChordAnalysis ("a/b", someChords (2)));

    std::vector<LyricLine> read;
    std::vector<ChordSegment> chords;
    EXPECT_FALSE (cache.loadLyricsAnalysis ("a_b", read)) << "another key with the same file name";
    EXPECT_FALSE (cache.loadChordAnalysis ("a_b", chords));
    EXPECT_FALSE (cache.loadLyricsAnalysis ("", read));
    EXPECT_FALSE (cache.storeLyricsAnalysis ("", lines));
    EXPECT_FALSE (cache.loadLyricsAnalysis ("never-stored", read));

    struct Case
    {
        const char* name;
        const char* file;
        const char* content;
        bool lyrics;
    };
    const Case cases[] = {
        { "lyrics not complete", "k.lyrics.json", R"({"schemaVersion":2,"complete":false,"cacheKey":"k","lines":[]})", true },
        { "lyrics complete as a number", "k.lyrics.json", R"({"schemaVersion":2,"complete":1,"cacheKey":"k","lines":[]})", true },
        { "lyrics without complete", "k.lyrics.json", R"({"schemaVersion":2,"cacheKey":"k","lines":[]})", true },
        { "lyrics of schema 1", "k.lyrics.json", R"({"schemaVersion":1,"complete":true,"cacheKey":"k","lines":[]})", true },
        { "lyrics without a list", "k.lyrics.json", R"({"schemaVersion":2,"complete":true,"cacheKey":"k","lines":{}})", true },
        { "truncated lyrics", "k.lyrics.json", R"({"schemaVersion":2,"complete":true,"cacheKey":"k","lines":[{"id")", true },
        { "chords of schema 2", "k.chords.json", R"({"schemaVersion":2,"cacheKey":"k","chords":[]})", false },
        { "chords for a key given as a number", "5.chords.json", R"({"schemaVersion":1,"cacheKey":5,"chords":[]})", false },
        { "chords without a key", "k.chords.json", R"({"schemaVersion":1,"chords":[]})", false },
        { "chords that are not JSON", "k.chords.json", "\x01\x02", false },
        { "chords as an array", "k.chords.json", "[]", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dir.file (c.file).replaceWithText (c.content);
        const juce::String key = juce::String (c.file).upToFirstOccurrenceOf (".", false, false);
        read = { test::makeLine (3, false) };
        chords = someChords (1);
        if (c.lyrics)
        {
            EXPECT_FALSE (cache.loadLyricsAnalysis (key, read));
            EXPECT_TRUE (read.empty());
        }
        else
        {
            EXPECT_FALSE (cache.loadChordAnalysis (key, chords));
            EXPECT_TRUE (chords.empty());
        }
        dir.file (c.file).deleteFile();
    }

    // Loaded leniently once the envelope is right: a bad timing level reads as Line.
    dir.file ("k.lyrics.json").replaceWithText (
        R"({"schemaVersion":2,"complete":true,"cacheKey":"k","lines":[{"timingLevel":7},3,{"timingLevel":0}]})");
    ASSERT_TRUE (cache.loadLyricsAnalysis ("k", read));
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].timingLevel, TimingLevel::Line);
    EXPECT_EQ (read[1].timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (read[0].provenance, Provenance::Auto);
    dir.file ("k.chords.json").replaceWithText (R"({"schemaVersion":1,"cacheKey":"k","chords":[]})");
    EXPECT_TRUE (cache.loadChordAnalysis ("k", chords));
    EXPECT_TRUE (chords.empty());

    // An entry's name taken by a pipe or a link to an endless device is a
    // miss at once, not a wait or a read without end.
    ASSERT_EQ (::mkfifo (dir.file ("p.lyrics.json").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (cache.loadLyricsAnalysis ("p", read));
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (dir.file ("z.chords.json"), false));
    EXPECT_FALSE (cache.loadChordAnalysis ("z", chords));
}

TEST (AnalysisCache, BudgetIsAtLeastOneMegabyte)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    EXPECT_EQ (cache.getBudgetMb(), 512);
    EXPECT_EQ (cache.getBudgetBytes(), 536870912);
    for (const int mb : { 0, -3 })
    {
        cache.setBudgetMb (mb);
        EXPECT_EQ (cache.getBudgetMb(), 1);
        EXPECT_EQ (cache.getBudgetBytes(), 1048576);
    }
    cache.setBudgetMb (std::numeric_limits<int32_t>::max());
    EXPECT_EQ (cache.getBudgetBytes(), int64_t { std::numeric_limits<int32_t>::max() } * 1048576);
}

TEST (AnalysisCache, StoringEvictsTheOldestEntriesUntilTheBudgetHolds)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    cache.setBudgetMb (1);
    const auto filler = juce::String::repeatedString ("x", 600 * 1024);
    dir.file ("older.chords.json").replaceWithText (filler);
    dir.file ("notes.txt").replaceWithText (filler);  // not an entry: neither counted nor evicted
    setModified (dir.file ("older.chords.json"), 60'000);
    dir.file ("newer.chords.json").replaceWithText (filler);
    setModified (dir.file ("newer.chords.json"), 30'000);
    EXPECT_EQ (cache.getTotalSizeBytes(), 2 * 600 * 1024);

    // Storing a small entry enforces the budget: the older file alone goes.
    ASSERT_TRUE (cache.storeChordAnalysis ("fresh", someChords (2)));
    EXPECT_FALSE (dir.file ("older.chords.json").exists());
    EXPECT_TRUE (dir.file ("newer.chords.json").exists());
    EXPECT_TRUE (dir.file ("fresh.chords.json").exists());
    EXPECT_TRUE (dir.file ("notes.txt").exists());
    EXPECT_LE (cache.getTotalSizeBytes(), cache.getBudgetBytes());

    // A bigger budget keeps everything; a smaller one applies at once.
    cache.setBudgetMb (10);
    dir.file ("third.lyrics.json").replaceWithText (filler);
    setModified (dir.file ("third.lyrics.json"), 10'000);
    cache.enforceBudget();
    EXPECT_TRUE (dir.file ("newer.chords.json").exists());
    cache.setBudgetMb (1);
    EXPECT_FALSE (dir.file ("newer.chords.json").exists());
    EXPECT_TRUE (dir.file ("third.lyrics.json").exists());
    EXPECT_TRUE (dir.file ("fresh.chords.json").exists());
}

TEST (AnalysisCache, AnEntryLargerThanTheBudgetDoesNotStay)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    cache.setBudgetMb (1);
    std::vector<ChordSegment> many = someChords (12000, juce::String::repeatedString ("m", 40));
    EXPECT_TRUE (cache.storeChordAnalysis ("big", many));
    EXPECT_FALSE (dir.file ("big.chords.json").exists());
    EXPECT_LE (cache.getTotalSizeBytes(), cache.getBudgetBytes());
}

TEST (AnalysisCache, ClearingAdvancesTheEpochAndRemovesOnlyCacheFiles)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    ASSERT_TRUE (cache.storeChordAnalysis ("k", someChords (1)));
    dir.file ("k.chords.json.tmp.123").replaceWithText ("left by a killed writer");
    dir.file ("foreign.json").replaceWithText ("{}");
    dir.file ("keep.txt").replaceWithText ("mine");
    dir.file ("sub").createDirectory();
    dir.file ("sub").getChildFile ("inner.json").replaceWithText ("{}");

    const auto epoch = cache.getClearEpoch();
    cache.clearAll();
    EXPECT_EQ (cache.getClearEpoch(), epoch + 1);
    EXPECT_FALSE (dir.file ("k.chords.json").exists());
    EXPECT_FALSE (dir.file ("k.chords.json.tmp.123").exists());
    EXPECT_FALSE (dir.file ("foreign.json").exists());
    EXPECT_TRUE (dir.file ("keep.txt").exists());
    EXPECT_TRUE (dir.file ("sub").getChildFile ("inner.json").exists());

    // A result of an analysis started before the clear is dropped; one started after is kept.
    std::vector<LyricLine> lines { test::makeLine (1, true) };
    EXPECT_FALSE (cache.storeLyricsAnalysisIfEpoch ("late", lines, epoch));
    EXPECT_FALSE (cache.storeChordAnalysisIfEpoch ("late", someChords (1), epoch));
    EXPECT_FALSE (dir.file ("late.lyrics.json").exists());
    EXPECT_FALSE (dir.file ("late.chords.json").exists());
    EXPECT_TRUE (cache.storeLyricsAnalysisIfEpoch ("late", lines, cache.getClearEpoch()));
    EXPECT_TRUE (cache.storeChordAnalysisIfEpoch ("late", someChords (1), cache.getClearEpoch()));
}

TEST (AnalysisCache, OrphanedTemporariesDoNotOutliveTheBudgetCheck)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    dir.file ("old.chords.json.tmp.1").replaceWithText ("dead writer");
    setModified (dir.file ("old.chords.json.tmp.1"), 3'600'000);
    dir.file ("new.chords.json.tmp.2").replaceWithText ("perhaps still being written");
    cache.enforceBudget();
    EXPECT_FALSE (dir.file ("old.chords.json.tmp.1").exists());
    EXPECT_TRUE (dir.file ("new.chords.json.tmp.2").exists());
}

TEST (AnalysisCache, TheFolderIsMadeWhenNeeded)
{
    test::TempDir dir;
    const auto folder = dir.file ("a").getChildFile ("cache");
    AnalysisCache cache (folder);
    cache.enforceBudget();  // does not create it
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (cache.getEffectiveCacheDirectory(), folder);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (cache.getTotalSizeBytes(), 0);

    const auto defaultFolder = AnalysisCache::getDefaultCacheDirectory();
    EXPECT_EQ (defaultFolder.getFileName(), "cache");
    EXPECT_EQ (defaultFolder.getParentDirectory().getFileName(), "Tunewright");
    EXPECT_EQ (defaultFolder.getParentDirectory().getParentDirectory().getFileName(), "Corvantis");

    // A file where the folder should be: stores fail quietly.
    const auto blocked = dir.file ("blocked");
    blocked.replaceWithText ("x");
    AnalysisCache unusable (blocked);
    EXPECT_FALSE (unusable.storeChordAnalysis ("k", someChords (1)));
    std::vector<ChordSegment> chords;
    EXPECT_FALSE (unusable.loadChordAnalysis ("k", chords));
}

// Analysis threads store while the message thread loads and the user clears;
// every load sees a complete entry of one writer or a miss. Run under
// ThreadSanitizer to check the locking.
TEST (AnalysisCache, ConcurrentUseIsConsistent)
{
    test::TempDir dir;
    AnalysisCache cache (dir.path());
    std::atomic<bool> failed { false };
    std::atomic<int> hits { 0 };
    constexpr int rounds = 150;

    // The writers keep storing until both readers are through, so that the
    // readers' loads meet stored entries however the threads are scheduled.
    // The readers start once something is stored and, on a loaded machine where
    // the clears keep winning, read on until they meet an entry.
    std::atomic<int> readersDone { 0 };
    std::atomic<int> stores { 0 };
    auto writer = [&] (const juce::String& label) {
        for (int i = 0; i < rounds || readersDone.load() < 2; ++i)
        {
            const auto epoch = cache.getClearEpoch();
            cache.storeChordAnalysisIfEpoch ("shared", someChords (20, label), epoch);
            ++stores;
            cache.storeLyricsAnalysis ("lyrics-" + label, { test::makeLine (i, true) });
        }
    };
    auto reader = [&] {
        while (stores.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < rounds * 2 || (hits.load() == 0 && i < rounds * 200); ++i)
        {
            std::vector<ChordSegment> chords;
            if (cache.loadChordAnalysis ("shared", chords))
            {
                ++hits;
                if (chords.size() != 20 || (chords.front().label != "A" && chords.front().label != "B")
                    || chords.back().label != chords.front().label)
                    failed = true;
            }
            if (i % 50 == 0)
                cache.clearAll();
            if (i % 30 == 0)
                cache.setBudgetMb (1 + i % 3);
            (void) cache.getTotalSizeBytes();
        }
        ++readersDone;
    };

    std::thread a (writer, juce::String ("A"));
    std::thread b (writer, juce::String ("B"));
    std::thread c (reader);
    reader();
    a.join();
    b.join();
    c.join();
    EXPECT_FALSE (failed.load());
    EXPECT_GT (hits.load(), 0);
    EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty());
}
} // namespace
} // namespace cvt::tunewright
