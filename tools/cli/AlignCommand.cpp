// tunewright-cli align AUDIO LYRICS --model PATH --runtime PATH [--lrc OUT]:
// runs the forced aligner as the application does (the same pipeline, log and
// messages) on a song and a lyric file, with the acoustic model and the ONNX
// Runtime library given by path, and prints the aligned lines and words as
// JSON; --lrc also writes them as an LRC file with word tags. Progress goes to
// stderr. For scripts, support and tests.
#include "CliCommands.h"
#include "LyricJson.h"

#include "align/CtcLyricTranscriber.h"
#include "audio/AudioFileLoader.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/LyricTextFile.h"

#include <cmath>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

namespace cvt::tunewright::cli
{
namespace
{
const char* const usageText = "usage: tunewright-cli align AUDIO LYRICS --model PATH --runtime PATH [--lrc OUT]";

std::atomic<bool> interrupted { false };

void onInterrupt (int)
{
    interrupted.store (true);  // lock-free: safe in a signal handler
}

struct AlignArguments
{
    juce::StringArray positional;
    juce::String model, runtime, lrc;
    juce::String problem;
};

AlignArguments parseArguments (const juce::StringArray& args)
{
    AlignArguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        juce::String* value = arg == "--model" ? &parsed.model : arg == "--runtime" ? &parsed.runtime : arg == "--lrc" ? &parsed.lrc : nullptr;
        if (value == nullptr)
        {
            if (arg.startsWith ("--"))
                parsed.problem = "Unknown option: " + arg;
            parsed.positional.add (arg);
        }
        else if (i + 1 >= args.size())
            parsed.problem = "The option " + arg + " needs a value.";
        else
            *value = args[++i];
    }
    if (parsed.problem.isEmpty() && (parsed.positional.size() != 2 || parsed.model.isEmpty() || parsed.runtime.isEmpty()))
        parsed.problem = usageText;
    return parsed;
}

// One stderr line whenever the stage or the whole percent changes.
TranscriptionProgressCallback progressPrinter()
{
    auto last = std::make_shared<std::pair<int, juce::String>> (-1, juce::String());
    return [last] (float fraction, const juce::String& text)
    {
        const int percent = juce::roundToInt (juce::jlimit (0.0f, 1.0f, fraction) * 100.0f);
        if (percent == last->first && text == last->second)
            return;
        *last = { percent, text };
        std::cerr << juce::String (percent).paddedLeft (' ', 3) << "% " << text << std::endl;
    };
}

int runAlign (const juce::StringArray& args)
{
    const auto parsed = parseArguments (args);
    if (parsed.problem.isNotEmpty())
    {
        printError (parsed.problem == usageText ? parsed.problem : parsed.problem + "\n" + usageText);
        return exitUsage;
    }

    const auto model = argumentFile (parsed.model);
    const auto runtime = argumentFile (parsed.runtime);
    if (! model.existsAsFile())
    {
        printError ("The alignment model does not exist: " + model.getFullPathName());
        return exitInputError;
    }
    if (! runtime.existsAsFile())
    {
        printError ("The ONNX Runtime library does not exist: " + runtime.getFullPathName());
        return exitInputError;
    }

    auto loaded = AudioFileLoader::loadFromFile (argumentFile (parsed.positional[0]));
    if (! loaded.ok)
    {
        printError (loaded.error);
        return exitInputError;
    }
    const auto& song = *loaded.data;
    const auto lyrics = LyricTextFile::importFile (argumentFile (parsed.positional[1]), song.sampleRate);
    if (! lyrics.success)
    {
        printError (lyrics.errorMessage);
        return exitInputError;
    }

    // The model is used under whatever name it has: dispatch goes by ".onnx".
    CtcLyricTranscriber transcriber ([model, runtime] (bool) { return align::AlignmentResources { model, runtime, {} }; });
    std::signal (SIGINT, onInterrupt);
    const auto result = transcriber.alignLyrics (song, lyrics.lines, "cli.onnx", interrupted, progressPrinter());
    std::signal (SIGINT, SIG_DFL);

    if (result.cancelled)
    {
        printError ("The alignment was interrupted.");
        return exitInputError;
    }
    if (! result.success)
    {
        printError (result.error);
        return exitInputError;
    }

    if (parsed.lrc.isNotEmpty())
    {
        juce::String error;
        const auto text = LyricFormats::exportToText (result.lines, song.sampleRate, LyricFileFormat::Lrc, 0);
        if (! LyricTextFile::writeText (argumentFile (parsed.lrc), text, error))
        {
            printError (error);
            return exitInputError;
        }
    }
    printOut (juce::JSON::toString (transcriptionToJson (song, result), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::multiLine)));
    return exitOk;
}

const CommandRegistration registration { "align", "align AUDIO LYRICS --model PATH --runtime PATH [--lrc OUT]   lyrics aligned word by word, as JSON",
                                         runAlign };
} // namespace
} // namespace cvt::tunewright::cli
