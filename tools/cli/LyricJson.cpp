/*
 * Turns lyric lines into JSON objects for the commands. lyricLinesToJson maps each line through
 * lineToJson, which maps each of its words through wordToJson. transcriptionToJson wraps those
 * lines with the song's name, rate and length and the result's model id. Every optional time goes
 * through setTime, so it yields both a seconds key and a sample key or neither, with seconds taken
 * from the sample rate the caller passes.
 */
#include "LyricJson.h"

#include "document/DocumentEnums.h"

#include <cmath>
#include <optional>

namespace cvt::tunewright::cli
{
namespace
{
// Nearest multiple of step: with step 1e-6, 1.2345678 becomes 1.234568.
double roundedTo (double value, double step)
{
    return std::round (value / step) * step;
}

// An absent time writes no key at all, so a reader sees no "start" rather than a null. The key
// "start" yields "startSample" with the exact sample and "start" with the seconds rounded to the
// microsecond.
void setTime (juce::DynamicObject& object, const char* key, const std::optional<int64_t>& samples, double sampleRate)
{
    if (! samples)
        return;
    object.setProperty (juce::String (key) + "Sample", (juce::int64) *samples);
    object.setProperty (key, roundedTo ((double) *samples / sampleRate, 1.0e-6));
}

juce::var wordToJson (const LyricWord& word, double sampleRate)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("text", word.text);
    setTime (*object, "start", word.startSample, sampleRate);
    setTime (*object, "end", word.endSample, sampleRate);
    if (word.score)
        object->setProperty ("score", roundedTo ((double) *word.score, 1.0e-4));
    // The character range is written only when both ends are known; one end on its own is dropped.
    if (word.charStart && word.charEnd)
    {
        object->setProperty ("charStart", (juce::int64) *word.charStart);
        object->setProperty ("charEnd", (juce::int64) *word.charEnd);
    }
    return object;
}

juce::var lineToJson (const LyricLine& line, double sampleRate)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("text", line.text);
    setTime (*object, "start", line.startSample, sampleRate);
    setTime (*object, "end", line.endSample, sampleRate);
    object->setProperty ("timingLevel", toText (line.timingLevel));
    object->setProperty ("provenance", toText (line.provenance));
    object->setProperty ("reviewState", toText (line.reviewState));
    object->setProperty ("isInstrumental", line.isInstrumental);
    if (line.sectionLabel.isNotEmpty())
        object->setProperty ("sectionLabel", line.sectionLabel);
    // "words" is always present, as an empty array for a line that has no words.
    juce::Array<juce::var> words;
    for (const auto& word : line.words)
        words.add (wordToJson (word, sampleRate));
    object->setProperty ("words", words);
    return object;
}
} // namespace

juce::Array<juce::var> lyricLinesToJson (const std::vector<LyricLine>& lines, double sampleRate)
{
    juce::Array<juce::var> result;
    for (const auto& line : lines)
        result.add (lineToJson (line, sampleRate));
    return result;
}

juce::var transcriptionToJson (const AudioFileData& song, const TranscriptionResult& result)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("fileName", song.fileName);
    object->setProperty ("sampleRate", song.sampleRate);
    object->setProperty ("numSamples", (juce::int64) song.numSamples);
    object->setProperty ("modelId", result.modelId);
    object->setProperty ("lines", lyricLinesToJson (result.lines, song.sampleRate));
    return object;
}

} // namespace cvt::tunewright::cli
