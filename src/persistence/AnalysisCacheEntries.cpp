// Chord and lyrics cache entries as JSON.
#include "persistence/AnalysisCacheEntries.h"

#include "document/WordCharRanges.h"
#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"
#include "persistence/JsonWriter.h"

#include <algorithm>

namespace cvt::tunewright::persistence
{

namespace
{
constexpr int chordSchemaVersion = 1;
constexpr int lyricsSchemaVersion = 2;

template <typename Value>
void setIfPresent (JsonObjectBuilder& object, const juce::Identifier& key, const std::optional<Value>& value)
{
    if (value)
        object.set (key, *value);
}

std::optional<int64_t> optionalInt64 (const juce::DynamicObject& object, const juce::Identifier& key)
{
    if (hasValue (&object, key))
        return int64Of (object.getProperty (key));
    return std::nullopt;
}

std::optional<uint64_t> optionalUint64 (const juce::DynamicObject& object, const juce::Identifier& key)
{
    if (hasValue (&object, key))
        return static_cast<uint64_t> (int64Of (object.getProperty (key)));  // negatives fail the range check
    return std::nullopt;
}

juce::var wordToJson (const LyricWord& word)
{
    JsonObjectBuilder object;
    object.set (keys::id, word.id).set (keys::text, word.text);
    setIfPresent (object, keys::startSample, word.startSample);
    setIfPresent (object, keys::endSample, word.endSample);
    setIfPresent (object, keys::score, word.score);
    setIfPresent (object, keys::charStart, word.charStart);
    setIfPresent (object, keys::charEnd, word.charEnd);
    return object.build();
}

juce::var lineToJson (const LyricLine& line)
{
    JsonObjectBuilder object;
    object.set (keys::id, line.id)
        .set (keys::text, line.text)
        .set (keys::language, line.language)
        .set (keys::sectionLabel, line.sectionLabel)
        .set (keys::timingLevel, static_cast<int32_t> (line.timingLevel))
        .set (keys::isInstrumental, line.isInstrumental);
    setIfPresent (object, keys::startSample, line.startSample);
    setIfPresent (object, keys::endSample, line.endSample);
    juce::Array<juce::var> words;
    for (const auto& word : line.words)
        words.add (wordToJson (word));
    object.set (keys::words, juce::var (std::move (words)));
    return object.build();
}

LyricLine lineFromJson (const juce::DynamicObject& object)
{
    LyricLine line;
    line.id = textOf (object.getProperty (keys::id));
    line.text = textOf (object.getProperty (keys::text));
    line.language = textOf (object.getProperty (keys::language));
    line.sectionLabel = textOf (object.getProperty (keys::sectionLabel));
    const auto level = int64Of (object.getProperty (keys::timingLevel));
    line.timingLevel = (level >= 0 && level <= 2) ? static_cast<TimingLevel> (level) : TimingLevel::Line;
    line.isInstrumental = boolOf (object.getProperty (keys::isInstrumental));
    line.startSample = optionalInt64 (object, keys::startSample);
    line.endSample = optionalInt64 (object, keys::endSample);
    line.provenance = Provenance::Auto;
    line.reviewState = ReviewState::Unreviewed;

    if (const auto* words = object.getProperty (keys::words).getArray())
        for (const auto& element : *words)
            if (const auto* wordObject = asObject (element))
            {
                LyricWord word;
                word.id = textOf (wordObject->getProperty (keys::id));
                word.text = textOf (wordObject->getProperty (keys::text));
                word.startSample = optionalInt64 (*wordObject, keys::startSample);
                word.endSample = optionalInt64 (*wordObject, keys::endSample);
                if (hasValue (wordObject, keys::score))
                    word.score = floatOf (wordObject->getProperty (keys::score));
                word.charStart = optionalUint64 (*wordObject, keys::charStart);
                word.charEnd = optionalUint64 (*wordObject, keys::charEnd);
                line.words.push_back (std::move (word));
            }
    sanitizeWordCharRanges (line);
    return line;
}

// The checks both entry kinds share; gives the list to read on success.
const juce::Array<juce::var>* entryList (const juce::var& parsed, const juce::String& key, int schemaVersion,
                                         const juce::Identifier& listKey)
{
    const auto* root = asObject (parsed);
    if (root == nullptr || int64Of (root->getProperty (keys::schemaVersion)) != schemaVersion)
        return nullptr;
    // Two keys can sanitise to one file name; the stored key tells them apart.
    const auto& storedKey = root->getProperty (keys::cacheKey);
    if (! storedKey.isString() || storedKey.toString() != key)
        return nullptr;
    return root->getProperty (listKey).getArray();
}
} // namespace

juce::String chordEntryToJson (const juce::String& key, const std::vector<ChordSegment>& chords,
                               std::optional<double> tempoBpm)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (static_cast<int> (chords.size()));
    for (const auto& chord : chords)
    {
        JsonObjectBuilder object;
        object.set (keys::id, chord.id)
            .set (keys::label, chord.label)
            .set (keys::startSample, chord.startSample)
            .set (keys::endSample, chord.endSample);
        setIfPresent (object, keys::confidence, chord.confidence);
        list.add (object.build());
    }
    JsonObjectBuilder entry;
    entry.set (keys::schemaVersion, chordSchemaVersion)
        .set (keys::cacheKey, key)
        .set (keys::chords, juce::var (std::move (list)));
    setIfPresent (entry, keys::tempoBpm, tempoBpm);
    return formatJson (entry.build());
}

juce::String lyricsEntryToJson (const juce::String& key, const std::vector<LyricLine>& lines)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (static_cast<int> (lines.size()));
    for (const auto& line : lines)
        list.add (lineToJson (line));
    return formatJson (JsonObjectBuilder()
                           .set (keys::schemaVersion, lyricsSchemaVersion)
                           .set (keys::complete, true)
                           .set (keys::cacheKey, key)
                           .set (keys::lines, juce::var (std::move (list)))
                           .build());
}

bool chordEntryFromJson (const juce::String& text, const juce::String& key, std::vector<ChordSegment>& chords,
                         std::optional<double>* tempoBpm)
{
    juce::var parsed;
    juce::String reason;
    if (! parseJsonObject (text, parsed, reason))
        return false;
    const auto* list = entryList (parsed, key, chordSchemaVersion, keys::chords);
    if (list == nullptr)
        return false;

    for (const auto& element : *list)
        if (const auto* object = asObject (element))
        {
            ChordSegment chord;
            chord.id = textOf (object->getProperty (keys::id));
            chord.label = textOf (object->getProperty (keys::label));
            chord.startSample = int64Of (object->getProperty (keys::startSample));
            chord.endSample = int64Of (object->getProperty (keys::endSample));
            if (hasValue (object, keys::confidence))
                chord.confidence = floatOf (object->getProperty (keys::confidence));
            chord.provenance = Provenance::Auto;
            chord.manuallyEdited = false;
            chord.reviewState = ReviewState::Unreviewed;
            chords.push_back (std::move (chord));
        }
    if (tempoBpm != nullptr)
    {
        const auto* root = asObject (parsed);
        *tempoBpm = hasValue (root, keys::tempoBpm) ? std::optional<double> (std::max (0.0, doubleOf (root->getProperty (keys::tempoBpm))))
                                                    : std::nullopt;
    }
    return true;
}

bool lyricsEntryFromJson (const juce::String& text, const juce::String& key, std::vector<LyricLine>& lines)
{
    juce::var parsed;
    juce::String reason;
    if (! parseJsonObject (text, parsed, reason))
        return false;
    const auto& complete = asObject (parsed)->getProperty (keys::complete);
    if (! complete.isBool() || ! static_cast<bool> (complete))
        return false;  // a number 1 is not the marker
    const auto* list = entryList (parsed, key, lyricsSchemaVersion, keys::lines);
    if (list == nullptr)
        return false;

    for (const auto& element : *list)
        if (const auto* object = asObject (element))
            lines.push_back (lineFromJson (*object));
    return true;
}

} // namespace cvt::tunewright::persistence
