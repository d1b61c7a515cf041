// tunewright-cli chords FILE [--lab]: loads the file the way the program does,
// runs the chord recogniser on it and prints the segments, as JSON or as a
// .lab list ("start end label" in seconds, one segment a line) that chord
// annotation tools read. For scripts, support and tests.
#include "CliCommands.h"

#include "analysis/ChromaChordRecogniser.h"
#include "audio/AudioFileLoader.h"

#include <csignal>

namespace cvt::tunewright::cli
{
namespace
{
const char* const usageText = "usage: tunewright-cli chords FILE [--lab]";

std::atomic<bool> interrupted { false };

void onInterrupt (int)
{
    interrupted.store (true);  // lock-free: safe in a signal handler
}

// Seconds with six decimals: sample 66150 at 44100 Hz gives "1.500000".
juce::String seconds (int64_t sample, double sampleRate)
{
    return juce::String ((double) sample / sampleRate, 6);
}

// One "start end label" line per segment, joined without a trailing newline because printOut adds
// one; no segments give an empty string.
juce::String asLab (const std::vector<ChordSegment>& segments, double sampleRate)
{
    juce::StringArray lines;
    for (const auto& segment : segments)
        lines.add (seconds (segment.startSample, sampleRate) + " " + seconds (segment.endSample, sampleRate) + " "
                   + segment.label);
    return lines.joinIntoString ("\n");
}

// Each segment keeps its exact samples next to the seconds derived from the song's rate, and the
// top level records which analyser produced the result.
juce::String asJson (const AudioFileData& song, const ChordAnalysisResult& result)
{
    juce::Array<juce::var> chords;
    for (const auto& segment : result.segments)
    {
        auto* chord = new juce::DynamicObject();
        chord->setProperty ("id", segment.id);
        chord->setProperty ("label", segment.label);
        chord->setProperty ("startSample", (juce::int64) segment.startSample);
        chord->setProperty ("endSample", (juce::int64) segment.endSample);
        chord->setProperty ("startSeconds", (double) segment.startSample / song.sampleRate);
        chord->setProperty ("endSeconds", (double) segment.endSample / song.sampleRate);
        chord->setProperty ("provenance", toText (segment.provenance));
        chord->setProperty ("reviewState", toText (segment.reviewState));
        chords.add (juce::var (chord));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("fileName", song.fileName);
    object->setProperty ("sampleRate", song.sampleRate);
    object->setProperty ("numSamples", (juce::int64) song.numSamples);
    object->setProperty ("analyserId", result.analyserId);
    object->setProperty ("chords", chords);
    return juce::JSON::toString (juce::var (object), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::multiLine));
}

// --lab may stand anywhere and every occurrence is removed before the count check, so exactly one
// argument, the file, must remain; any other argument starting with "--" is refused with the
// usage.
int runChords (const juce::StringArray& arguments)
{
    juce::StringArray args (arguments);
    const bool lab = args.contains ("--lab");
    args.removeString ("--lab");
    if (args.size() != 1 || args[0].startsWith ("--"))
    {
        printError (usageText);
        return exitUsage;
    }

    const juce::File file = argumentFile (args[0]);
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
    {
        printError (loaded.error);
        return exitInputError;
    }

    // The handler is installed only around the analysis, so Ctrl-C sets the flag the recogniser is
    // given, and the default handler is back in place before any output is written.
    std::signal (SIGINT, onInterrupt);
    ChromaChordRecogniser recogniser;
    const auto result = recogniser.analyse (*loaded.data, interrupted, {});
    std::signal (SIGINT, SIG_DFL);

    // Cancellation is checked first, so an interrupted run gets its own message.
    if (result.cancelled)
    {
        printError ("Chord recognition was interrupted.");
        return exitInputError;
    }
    if (! result.success)
    {
        printError (result.error);
        return exitInputError;
    }

    // Both output forms take their seconds from the loaded file's sample rate.
    printOut (lab ? asLab (result.segments, loaded.data->sampleRate) : asJson (*loaded.data, result));
    return exitOk;
}

const CommandRegistration registration { "chords", "chords FILE [--lab]       recognised chords as JSON or as a .lab list", runChords };
} // namespace
} // namespace cvt::tunewright::cli
