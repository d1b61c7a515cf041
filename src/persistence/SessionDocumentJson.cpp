// Lines, words and chords of the session file.
#include "persistence/SessionDocumentJson.h"

#include "document/WordCharRanges.h"
#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"

#include <algorithm>

namespace cvt::tunewright::persistence
{

namespace
{
juce::var wordToSessionJson (const LyricWord& word)
{
    JsonObjectBuilder object;
    object.set (keys::id, word.id).set (keys::text, word.text);
    if (word.startSample)
        object.set (keys::startSample, *word.startSample);
    if (word.endSample)
        object.set (keys::endSample, *word.endSample);
    if (word.score)
        object.set (keys::score, *word.score);
    object.set (keys::textEdited, word.textEdited).set (keys::timingEdited, word.timingEdited);
    if (word.charStart && word.charEnd)
        object.set (keys::charStart, *word.charStart)
            .set (keys::charEnd, *word.charEnd)
            .set (keys::charRangeUnit, keys::unicodeCodePoints);
    return object.build();
}

std::optional<int64_t> optionalInt64 (const juce::DynamicObject& object, const juce::Identifier& key)
{
    if (hasValue (&object, key))
        return int64Of (object.getProperty (key));
    return std::nullopt;
}

// Byte ranges of older files as code point ranges. The document's own
// conversion decodes the line for every word; a line of many words (a damaged
// file may hold a megabyte of text and a hundred thousand words) is decoded
// here once.
class LegacyRangeConverter
{
public:
    // The text must outlive the converter and stay unchanged.
    explicit LegacyRangeConverter (const juce::String& text) : bytes (utf8Bytes (text)) {}

    bool convert (uint64_t byteStart, uint64_t byteEnd, const juce::String& wordText, uint64_t& outStart, uint64_t& outEnd)
    {
        if (byteStart >= byteEnd || byteEnd > bytes.size())
            return false;
        if (! decoded)
        {
            map = decodeUtf8CodePoints (bytes);
            decoded = true;
        }
        return convertLegacyByteRangeToCodePoints (bytes, map, byteStart, byteEnd, wordText, outStart, outEnd);
    }

private:
    const std::string_view bytes;  // measured once: a juce::String counts its bytes on every call
    Utf8CodePointMap map;
    bool decoded = false;
};

// Returns false when the word's stored bounds need the line's ranges rebuilt.
bool readWordBounds (const juce::DynamicObject& object, LegacyRangeConverter& legacy, LyricWord& word)
{
    if (! hasValue (&object, keys::charStart) || ! hasValue (&object, keys::charEnd))
        return true;
    const int64_t start = int64Of (object.getProperty (keys::charStart));
    const int64_t end = int64Of (object.getProperty (keys::charEnd));

    if (hasKey (&object, keys::charRangeUnit))
    {
        if (textOf (object.getProperty (keys::charRangeUnit)) == keys::unicodeCodePoints && 0 <= start && start < end)
        {
            word.charStart = static_cast<uint64_t> (start);
            word.charEnd = static_cast<uint64_t> (end);
        }
        return true;
    }

    // Older files counted bytes of the line's UTF-8 text.
    if (start < 0 || start >= end)
        return false;
    uint64_t codePointStart = 0;
    uint64_t codePointEnd = 0;
    if (! legacy.convert (static_cast<uint64_t> (start), static_cast<uint64_t> (end), word.text, codePointStart, codePointEnd))
        return false;
    word.charStart = codePointStart;
    word.charEnd = codePointEnd;
    return true;
}

// What finding the words of a line in its text may cost at most: every word
// searched across the whole line.
int64_t repairCost (const LyricLine& line)
{
    const auto lineLength = static_cast<int64_t> (countCodePoints (utf8Bytes (line.text)));
    int64_t wordLengths = 0;
    for (const auto& word : line.words)
        wordLengths += static_cast<int64_t> (countCodePoints (utf8Bytes (word.text)));
    return (lineLength + 1) * (wordLengths + 1);
}
} // namespace

juce::var lineToSessionJson (const LyricLine& line)
{
    JsonObjectBuilder object;
    object.set (keys::id, line.id).set (keys::text, line.text);
    if (line.originalText.isNotEmpty())
        object.set (keys::originalText, line.originalText);
    object.set (keys::language, line.language).set (keys::sectionLabel, line.sectionLabel);
    if (line.startSample)
        object.set (keys::startSample, *line.startSample);
    if (line.endSample)
        object.set (keys::endSample, *line.endSample);

    juce::Array<juce::var> words;
    words.ensureStorageAllocated (static_cast<int> (line.words.size()));
    for (const auto& word : line.words)
        words.add (wordToSessionJson (word));

    object.set (keys::timingLevel, toText (line.timingLevel))
        .set (keys::provenance, toText (line.provenance))
        .set (keys::revision, line.revision)
        .set (keys::reviewState, toText (line.reviewState))
        .set (keys::textEdited, line.textEdited)
        .set (keys::timingEdited, line.timingEdited)
        .set (keys::isInstrumental, line.isInstrumental)
        .set (keys::words, juce::var (std::move (words)));
    return object.build();
}

juce::var chordToSessionJson (const ChordSegment& chord)
{
    JsonObjectBuilder object;
    object.set (keys::id, chord.id)
        .set (keys::label, chord.label)
        .set (keys::startSample, chord.startSample)
        .set (keys::endSample, chord.endSample)
        .set (keys::provenance, toText (chord.provenance))
        .set (keys::manuallyEdited, chord.manuallyEdited)
        .set (keys::reviewState, toText (chord.reviewState));
    if (chord.root.isNotEmpty())
        object.set (keys::root, chord.root);
    if (chord.quality.isNotEmpty())
        object.set (keys::quality, chord.quality);
    if (chord.bass.isNotEmpty())
        object.set (keys::bass, chord.bass);
    if (chord.confidence)
        object.set (keys::confidence, *chord.confidence);
    return object.build();
}

LyricLine lineFromSessionJson (const juce::DynamicObject& object, int64_t& repairBudget)
{
    LyricLine line;
    line.id = textOf (object.getProperty (keys::id));
    line.text = textOf (object.getProperty (keys::text));
    line.language = textOf (object.getProperty (keys::language));
    line.sectionLabel = textOf (object.getProperty (keys::sectionLabel));
    if (hasKey (&object, keys::originalText))
        line.originalText = textOf (object.getProperty (keys::originalText));
    line.startSample = optionalInt64 (object, keys::startSample);
    line.endSample = optionalInt64 (object, keys::endSample);
    line.timingLevel = timingLevelFromText (textOf (object.getProperty (keys::timingLevel)));
    line.provenance = provenanceFromText (textOf (object.getProperty (keys::provenance)));
    line.reviewState = reviewStateFromText (textOf (object.getProperty (keys::reviewState)));
    if (hasKey (&object, keys::revision))
        line.revision = int64Of (object.getProperty (keys::revision));
    line.textEdited = boolOf (object.getProperty (keys::textEdited));
    line.timingEdited = boolOf (object.getProperty (keys::timingEdited));
    line.isInstrumental = boolOf (object.getProperty (keys::isInstrumental));

    bool needsRepair = false;
    LegacyRangeConverter legacy (line.text);
    if (const auto* words = object.getProperty (keys::words).getArray())
    {
        line.words.reserve (static_cast<size_t> (words->size()));
        for (const auto& element : *words)
        {
            const auto* wordObject = asObject (element);
            if (wordObject == nullptr)
                continue;
            LyricWord word;
            word.id = textOf (wordObject->getProperty (keys::id));
            word.text = textOf (wordObject->getProperty (keys::text));
            word.textEdited = boolOf (wordObject->getProperty (keys::textEdited));
            word.timingEdited = boolOf (wordObject->getProperty (keys::timingEdited));
            word.startSample = optionalInt64 (*wordObject, keys::startSample);
            word.endSample = optionalInt64 (*wordObject, keys::endSample);
            if (hasValue (wordObject, keys::score))
                word.score = floatOf (wordObject->getProperty (keys::score));
            if (! readWordBounds (*wordObject, legacy, word))
                needsRepair = true;
            line.words.push_back (std::move (word));
        }
    }

    // Past the budget a line keeps only the ranges that are valid as stored.
    const auto cost = needsRepair ? repairCost (line) : 0;
    if (needsRepair && cost <= repairBudget)
    {
        repairBudget -= cost;
        populateAndValidateWordCharRanges (line);
    }
    else
    {
        sanitizeWordCharRanges (line);
    }
    return line;
}

ChordSegment chordFromSessionJson (const juce::DynamicObject& object)
{
    ChordSegment chord;
    chord.id = textOf (object.getProperty (keys::id));
    chord.label = textOf (object.getProperty (keys::label));
    chord.startSample = int64Of (object.getProperty (keys::startSample));
    chord.endSample = int64Of (object.getProperty (keys::endSample));
    chord.provenance = provenanceFromText (textOf (object.getProperty (keys::provenance)));
    chord.reviewState = reviewStateFromText (textOf (object.getProperty (keys::reviewState)));
    chord.manuallyEdited = boolOf (object.getProperty (keys::manuallyEdited));
    if (hasKey (&object, keys::root))
        chord.root = textOf (object.getProperty (keys::root));
    if (hasKey (&object, keys::quality))
        chord.quality = textOf (object.getProperty (keys::quality));
    if (hasKey (&object, keys::bass))
        chord.bass = textOf (object.getProperty (keys::bass));
    if (hasValue (&object, keys::confidence))
        chord.confidence = floatOf (object.getProperty (keys::confidence));
    return chord;
}

std::vector<LyricLine> linesFromSessionJson (const juce::var& value, int64_t& repairBudget)
{
    std::vector<LyricLine> lines;
    if (const auto* elements = value.getArray())
    {
        lines.reserve (static_cast<size_t> (elements->size()));
        for (const auto& element : *elements)
            if (const auto* object = asObject (element))
                lines.push_back (lineFromSessionJson (*object, repairBudget));
    }
    return lines;
}

} // namespace cvt::tunewright::persistence
