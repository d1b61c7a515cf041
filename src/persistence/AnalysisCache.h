// AnalysisCache: results of chord recognition and lyric transcription kept on
// disk as small JSON files named after a cache key, so that opening the same
// song again shows them at once. The folder has a size budget (oldest files go
// first) and a clear operation whose epoch lets late results of analyses that
// started before the clear be dropped. The processor owns one; stores come from
// analysis completion handlers and loads from the message thread, so every
// operation runs under one recursive lock. Failures are plain false results:
// a failed load is a cache miss, a failed store is harmless.
#pragma once

#include "document/ChordSegment.h"
#include "document/LyricLine.h"

#include <mutex>
#include <optional>
#include <vector>

namespace cvt::tunewright
{

class AnalysisCache
{
public:
    // "Corvantis/Tunewright/cache" in the per-user application data folder.
    static juce::File getDefaultCacheDirectory();

    // The file name stem for a key: ASCII letters, digits, "_" and "-" are kept,
    // every other byte becomes "_"; "empty" for an empty result. A result too
    // long for a file name is shortened and made unique with a hash of the key.
    static juce::String sanitizeKey (const juce::String& key);

    static constexpr int32_t defaultBudgetMb = 512;

    // Tests and tools may point the cache at another folder.
    explicit AnalysisCache (juce::File directory = getDefaultCacheDirectory());

    // The cache folder, created when missing.
    juce::File getEffectiveCacheDirectory();

    // At least 1 MB; the budget is enforced at once.
    void setBudgetMb (int32_t mb);
    int32_t getBudgetMb() const;
    int64_t getBudgetBytes() const;

    // Deletes the oldest entries until the "*.json" files fit the budget.
    void enforceBudget();

    uint64_t getClearEpoch() const;

    // Total size of the "*.json" files directly in the folder.
    int64_t getTotalSizeBytes();

    // Advances the epoch and deletes every ".json" file and leftover temporary
    // file directly in the folder; other files and folders are left alone.
    void clearAll();

    // A chord entry may carry the song's tempo (see AnalysisCacheEntries.h).
    bool storeChordAnalysis (const juce::String& key, const std::vector<ChordSegment>& chords,
                             std::optional<double> tempoBpm = std::nullopt);
    bool storeLyricsAnalysis (const juce::String& key, const std::vector<LyricLine>& lines);

    // As the plain stores, but only while no clearAll happened since epoch was
    // read; the check and the write are one step under the lock.
    bool storeChordAnalysisIfEpoch (const juce::String& key, const std::vector<ChordSegment>& chords, uint64_t epoch,
                                    std::optional<double> tempoBpm = std::nullopt);
    bool storeLyricsAnalysisIfEpoch (const juce::String& key, const std::vector<LyricLine>& lines, uint64_t epoch);

    // The output list is emptied first. False for a missing, foreign or damaged
    // entry, or one written for another key that sanitises to the same name.
    bool loadChordAnalysis (const juce::String& key, std::vector<ChordSegment>& chords,
                            std::optional<double>* tempoBpm = nullptr);
    bool loadLyricsAnalysis (const juce::String& key, std::vector<LyricLine>& lines);

private:
    juce::File entryFile (const juce::String& key, const char* suffix);
    bool storeEntryUnlocked (const juce::String& key, const char* suffix, const juce::String& json);
    void enforceBudgetUnlocked();
    void deleteOrphanedTemporariesUnlocked();

    mutable std::recursive_mutex lock;
    const juce::File directory;
    int32_t budgetMb = defaultBudgetMb;
    int64_t budgetBytes = int64_t { defaultBudgetMb } * 1048576;
    uint64_t clearEpoch = 0;
};

} // namespace cvt::tunewright
