// The analysis cache: entry files, the size budget and clearing.
#include "persistence/AnalysisCache.h"

#include "persistence/AnalysisCacheEntries.h"
#include "persistence/AtomicFileWrite.h"
#include "persistence/SessionFileText.h"
#include "platform/Sha256.h"

#include <algorithm>

namespace cvt::tunewright
{

namespace
{
constexpr const char* chordSuffix = ".chords.json";
constexpr const char* lyricsSuffix = ".lyrics.json";

// File names are limited to 255 bytes; with the suffix and a temporary name's
// ".tmp." and tick count a stem of this size still fits.
constexpr int maxSanitizedKeyLength = 160;
constexpr int keptPrefixLength = 96;

// A temporary file this old belongs to a writer that died before its rename.
constexpr juce::int64 orphanedTemporaryAgeMs = 10 * 60 * 1000;

bool isTemporaryName (const juce::String& name)
{
    return name.contains (".tmp.");
}

struct Entry
{
    juce::File file;
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0;
};

std::vector<Entry> listEntries (const juce::File& folder)
{
    std::vector<Entry> entries;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
        entries.push_back ({ file, file.getSize(), file.getLastModificationTime().toMilliseconds() });
    return entries;
}
} // namespace

juce::File AnalysisCache::getDefaultCacheDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Corvantis")
        .getChildFile ("Tunewright")
        .getChildFile ("cache");
}

juce::String AnalysisCache::sanitizeKey (const juce::String& key)
{
    std::string sanitized;
    const char* bytes = key.toRawUTF8();
    for (const char* p = bytes; *p != 0; ++p)
    {
        const char c = *p;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                          || c == '-';
        sanitized.push_back (keep ? c : '_');  // each byte of a multi-byte character too
    }
    if (sanitized.empty())
        return "empty";
    if (sanitized.size() > static_cast<size_t> (maxSanitizedKeyLength))
    {
        const auto digest = platform::sha256OfBytes (bytes, key.getNumBytesAsUTF8());
        sanitized = sanitized.substr (0, static_cast<size_t> (keptPrefixLength)) + "_" + digest.substr (0, 32);
    }
    return juce::String (sanitized);
}

AnalysisCache::AnalysisCache (juce::File folder)
    : directory (std::move (folder))
{
}

juce::File AnalysisCache::getEffectiveCacheDirectory()
{
    const std::scoped_lock hold (lock);
    if (! directory.isDirectory())
        directory.createDirectory();
    return directory;
}

void AnalysisCache::setBudgetMb (int32_t mb)
{
    const std::scoped_lock hold (lock);
    budgetMb = std::max (mb, int32_t { 1 });
    budgetBytes = int64_t { budgetMb } * 1048576;
    enforceBudgetUnlocked();
}

int32_t AnalysisCache::getBudgetMb() const
{
    const std::scoped_lock hold (lock);
    return budgetMb;
}

int64_t AnalysisCache::getBudgetBytes() const
{
    const std::scoped_lock hold (lock);
    return budgetBytes;
}

void AnalysisCache::enforceBudget()
{
    const std::scoped_lock hold (lock);
    enforceBudgetUnlocked();
}

void AnalysisCache::enforceBudgetUnlocked()
{
    if (! directory.isDirectory())
        return;
    deleteOrphanedTemporariesUnlocked();

    auto entries = listEntries (directory);
    juce::int64 total = 0;
    for (const auto& entry : entries)
        total += entry.size;
    if (total <= budgetBytes)
        return;

    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b) { return a.modifiedMs < b.modifiedMs; });
    for (const auto& entry : entries)
    {
        if (total <= budgetBytes)
            break;
        if (entry.file.deleteFile())
            total -= entry.size;
    }
}

// Leftovers of a writer that was killed between writing and renaming would
// otherwise stay outside the budget until the user clears the cache.
void AnalysisCache::deleteOrphanedTemporariesUnlocked()
{
    const auto now = juce::Time::currentTimeMillis();
    for (const auto& file : directory.findChildFiles (juce::File::findFiles, false, "*.tmp.*"))
        if (isTemporaryName (file.getFileName())
            && now - file.getLastModificationTime().toMilliseconds() > orphanedTemporaryAgeMs)
            file.deleteFile();
}

uint64_t AnalysisCache::getClearEpoch() const
{
    const std::scoped_lock hold (lock);
    return clearEpoch;
}

int64_t AnalysisCache::getTotalSizeBytes()
{
    const std::scoped_lock hold (lock);
    juce::int64 total = 0;
    for (const auto& entry : listEntries (getEffectiveCacheDirectory()))
        total += entry.size;
    return total;
}

void AnalysisCache::clearAll()
{
    const std::scoped_lock hold (lock);
    ++clearEpoch;
    if (! directory.isDirectory())
        return;
    for (const auto& file : directory.findChildFiles (juce::File::findFiles, false))
    {
        const auto name = file.getFileName();
        if (name.endsWith (".json") || isTemporaryName (name))
            file.deleteFile();
    }
}

juce::File AnalysisCache::entryFile (const juce::String& key, const char* suffix)
{
    return directory.getChildFile (sanitizeKey (key) + suffix);
}

bool AnalysisCache::storeEntryUnlocked (const juce::String& key, const char* suffix, const juce::String& json)
{
    if (! getEffectiveCacheDirectory().isDirectory())
        return false;
    const auto target = entryFile (key, suffix);
    const auto content = persistence::withCrLfLineBreaks (json);
    const auto ticks = juce::Time::getHighResolutionTicks();
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // Another process writing the same entry, or a dead writer's leftover, may hold the name.
        const auto temporary = directory.getChildFile (target.getFileName() + ".tmp." + juce::String (ticks + attempt));
        const auto result = persistence::replaceFileAtomically (target, temporary, content.toRawUTF8(),
                                                                content.getNumBytesAsUTF8());
        if (result == persistence::AtomicWriteResult::temporaryExists)
            continue;
        if (result != persistence::AtomicWriteResult::written)
            return false;
        enforceBudgetUnlocked();
        return true;
    }
    return false;
}

bool AnalysisCache::storeChordAnalysis (const juce::String& key, const std::vector<ChordSegment>& chords,
                                        std::optional<double> tempoBpm)
{
    if (key.isEmpty())
        return false;
    const std::scoped_lock hold (lock);
    return storeEntryUnlocked (key, chordSuffix, persistence::chordEntryToJson (key, chords, tempoBpm));
}

bool AnalysisCache::storeLyricsAnalysis (const juce::String& key, const std::vector<LyricLine>& lines)
{
    if (key.isEmpty())
        return false;
    const std::scoped_lock hold (lock);
    return storeEntryUnlocked (key, lyricsSuffix, persistence::lyricsEntryToJson (key, lines));
}

bool AnalysisCache::storeChordAnalysisIfEpoch (const juce::String& key, const std::vector<ChordSegment>& chords,
                                               uint64_t epoch, std::optional<double> tempoBpm)
{
    const std::scoped_lock hold (lock);
    return epoch == clearEpoch && storeChordAnalysis (key, chords, tempoBpm);
}

bool AnalysisCache::storeLyricsAnalysisIfEpoch (const juce::String& key, const std::vector<LyricLine>& lines,
                                                uint64_t epoch)
{
    const std::scoped_lock hold (lock);
    return epoch == clearEpoch && storeLyricsAnalysis (key, lines);
}

bool AnalysisCache::loadChordAnalysis (const juce::String& key, std::vector<ChordSegment>& chords,
                                       std::optional<double>* tempoBpm)
{
    chords.clear();
    if (key.isEmpty())
        return false;
    const std::scoped_lock hold (lock);
    juce::String text;
    const auto file = entryFile (key, chordSuffix);
    if (persistence::readPersistedText (file, persistence::maxCacheEntryBytes, text).status != platform::RegularFileStatus::ok)
        return false;
    if (persistence::chordEntryFromJson (text, key, chords, tempoBpm))
        return true;
    chords.clear();
    return false;
}

bool AnalysisCache::loadLyricsAnalysis (const juce::String& key, std::vector<LyricLine>& lines)
{
    lines.clear();
    if (key.isEmpty())
        return false;
    const std::scoped_lock hold (lock);
    juce::String text;
    const auto file = entryFile (key, lyricsSuffix);
    if (persistence::readPersistedText (file, persistence::maxCacheEntryBytes, text).status != platform::RegularFileStatus::ok)
        return false;
    if (persistence::lyricsEntryFromJson (text, key, lines))
        return true;
    lines.clear();
    return false;
}

} // namespace cvt::tunewright
