// tunewright-cli transcribe FILE --model PATH [--lyrics FILE]: loads the song
// the way the program does and transcribes it with a Whisper model, or, with
// lyrics, places those lines on the song by transcribing and matching words.
// Prints the lines and their words with times as JSON; progress goes to
// stderr. For scripts, support and tests.
#include "CliCommands.h"
#include "LyricJson.h"

#include "analysis/WhisperCppTranscriber.h"
#include "audio/AudioFileLoader.h"
#include "lyricio/LyricTextFile.h"

#include <cmath>
#include <csignal>
#include <optional>

namespace cvt::tunewright::cli
{
namespace
{
const char* const usageText = "usage: tunewright-cli transcribe FILE --model PATH [--lyrics FILE] [--max-tokens N] [--single-pass]\n"
                              "  --max-tokens N   at most N tokens in a segment (whisper.cpp's own limit by default)\n"
                              "  --single-pass    one greedy pass, no retries at higher temperatures";

// Set by the SIGINT handler and passed to both transcriber calls; result.cancelled is checked
// afterwards.
std::atomic<bool> interrupted { false };

void onInterrupt (int)
{
    interrupted.store (true);  // lock-free: safe in a signal handler
}

struct TranscribeArguments
{
    juce::String song;
    juce::String model;
    juce::String lyrics;
    WhisperDecodingLimits limits;
    // A non-empty value means parsing failed; a later problem overwrites an earlier one, except
    // that a missing value stops the loop at once.
    juce::String problem;
};

TranscribeArguments parseArguments (const juce::StringArray& args)
{
    TranscribeArguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--single-pass")
        {
            parsed.limits.temperatureFallback = false;
            continue;
        }
        if (arg == "--model" || arg == "--lyrics" || arg == "--max-tokens")
        {
            if (i + 1 >= args.size())
            {
                parsed.problem = "The option " + arg + " needs a value.";
                break;
            }
            const auto value = args[++i];
            if (arg == "--model")
                parsed.model = value;
            else if (arg == "--lyrics")
                parsed.lyrics = value;
            else if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 4 || value.getIntValue() < 1)
                parsed.problem = "The token limit must be a whole number from 1 to 9999.";
            else
                parsed.limits.maxTokensPerSegment = value.getIntValue();
            continue;
        }
        if (arg.startsWith ("--"))
            parsed.problem = "Unknown option: " + arg;
        else if (parsed.song.isNotEmpty())
            parsed.problem = "Only one song file can be transcribed at a time.";
        else
            parsed.song = arg;
    }
    // A missing song or model is reported only when no other problem was found.
    if (parsed.problem.isEmpty() && (parsed.song.isEmpty() || parsed.model.isEmpty()))
        parsed.problem = "A song file and --model PATH are needed.";
    return parsed;
}

void printProgress (float fraction, const juce::String& message)
{
    // The fraction is shown as a whole percent padded to three characters, so 0.5 prints as "[
    // 50%] message".
    printError ("[" + juce::String (juce::roundToInt (fraction * 100.0f)).paddedLeft (' ', 3) + "%] " + message);
}

int runTranscribe (const juce::StringArray& arguments)
{
    const auto args = parseArguments (arguments);
    if (args.problem.isNotEmpty())
    {
        printError (args.problem);
        printError (usageText);
        return exitUsage;
    }

    auto loaded = AudioFileLoader::loadFromFile (argumentFile (args.song));
    if (! loaded.ok)
    {
        printError (loaded.error);
        return exitInputError;
    }
    const auto& song = *loaded.data;

    std::vector<LyricLine> suppliedLines;
    if (args.lyrics.isNotEmpty())
    {
        // The lyric file is imported with the song's sample rate before transcription starts, so a
        // bad lyric file fails before any model work is done.
        auto imported = LyricTextFile::importFile (argumentFile (args.lyrics), song.sampleRate);
        if (! imported.success)
        {
            printError (imported.errorMessage);
            return exitInputError;
        }
        suppliedLines = std::move (imported.lines);
    }

    const auto modelPath = argumentFile (args.model).getFullPathName();
    WhisperCppTranscriber transcriber (args.limits);
    // The handler is installed only around the transcription and reset to the default afterwards,
    // so Ctrl-C at any other point ends the program in the usual way.
    std::signal (SIGINT, onInterrupt);
    // Supplied lyrics select alignment of those lines; otherwise the song is transcribed from
    // scratch.
    const auto result = args.lyrics.isNotEmpty()
                            ? transcriber.alignLyrics (song, suppliedLines, modelPath, interrupted, printProgress)
                            : transcriber.transcribe (song, modelPath, interrupted, printProgress, {});
    std::signal (SIGINT, SIG_DFL);

    // Cancellation is checked before success so that an interrupted run reports the interruption
    // rather than a generic error.
    if (result.cancelled)
    {
        printError ("Transcription was interrupted.");
        return exitInputError;
    }
    if (! result.success)
    {
        printError (result.error);
        return exitInputError;
    }
    // Times and other numbers are written with at most six decimal places.
    printOut (juce::JSON::toString (transcriptionToJson (song, result), juce::JSON::FormatOptions {}.withMaxDecimalPlaces (6)));
    return exitOk;
}

const CommandRegistration registration { "transcribe", "transcribe FILE --model PATH [--lyrics FILE]   lyric lines and words heard, as JSON",
                                         runTranscribe };
} // namespace
} // namespace cvt::tunewright::cli
