// tunewright-cli render: plays a song (or its stem mix) through the practice
// engine as the player would (speed, transpose, loop, mix, gain) and writes
// what a device would receive, at the device rate, to an audio file. The render
// runs offline (audio/AudioExport.h): it waits for every page it reads, starts
// in time with the song and streams to disk block by block, so an hour needs
// no more memory than a minute. Used to export a practice take and to check
// speed, transpose, loop, seek and mix by ear or by measurement.
#include "CliCommands.h"

#include "audio/AudioExport.h"
#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"

#include <cmath>
#include <optional>

namespace cvt::tunewright::cli
{

namespace
{
// An hour is more than any practice take.
constexpr double maxSeconds = 3600.0;
// Upper bound for --repeat; parse rejects anything above it, and the error text there spells out
// the same limit.
constexpr int maxRepeats = 1000;

const char* const usageText = "usage: tunewright-cli render SONG [--stem SLOT=FILE]... [--stems] [--speed S] "
                              "[--semitones N] [--cents C] [--formant] [--loop A_SEC B_SEC [--repeat N]] [--start SEC] "
                              "[--end SEC] [--gain G] [--seconds N] [--device-rate R] "
                              "[--format wav16|wav24|wavf|flac|mp3|opus] --out OUT";

// One --stem option: slot is the zero-based index returned by slotArgument, and file is resolved
// against the current working directory by argumentFile.
struct StemArgument
{
    int slot = 0;
    juce::File file;
};

// Filled by parse and read by settingsFor; once parse returns, format is always set, while an
// empty endSeconds, repeat or seconds leaves the matching RenderSettings field as it was.
struct RenderOptions
{
    juce::File song;
    juce::File out;
    std::vector<StemArgument> stems;
    bool playStems = false;
    double speed = 1.0;
    double semitones = 0.0;
    double cents = 0.0;
    bool formant = false;
    std::optional<std::pair<double, double>> loop;
    std::optional<int> repeat;
    double seekSeconds = 0.0;
    std::optional<double> endSeconds;
    float gain = 1.0f;
    std::optional<double> seconds;
    double deviceRate = 44100.0;
    std::optional<ExportFormat> format;
};

// Thrown by the parser: the exit status and the sentence for stderr.
struct ArgumentProblem
{
    // Returned by runRender as the process exit status after message is printed.
    int status;
    juce::String message;
};

// Parses the whole trimmed text with strtod and rejects empty text, text with no number at the
// start, trailing characters and non-finite results; for example "1.5x" stops at 'x' and is
// rejected, while " 2 " is trimmed and gives 2.
double numberArgument (const juce::String& option, const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (trimmed.isEmpty() || end == start || *end != '\0' || ! std::isfinite (value))
        throw ArgumentProblem { exitInputError, option + " needs a number, not \"" + text + "\"." };
    return value;
}

// Slots are numbered 1 to 16 on the command line, or named by their default
// names (vocals, drums, bass, guitar, keys, other).
int slotArgument (const juce::String& text)
{
    // A number is taken only if it is all digits, 1 to stemSlotCount and at most two characters,
    // so "07" gives slot 6, while "0" and "007" fall through to the name match and fail.
    const auto trimmed = text.trim();
    if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty())
    {
        const int number = trimmed.getIntValue();
        if (number >= 1 && number <= stemSlotCount && trimmed.length() <= 2)
            return number - 1;
    }
    // Names are matched case-insensitively against stemSlotDefaultName; empty text never matches.
    for (int slot = 0; slot < stemSlotCount; ++slot)
        if (trimmed.isNotEmpty() && trimmed.equalsIgnoreCase (stemSlotDefaultName (slot)))
            return slot;
    throw ArgumentProblem { exitInputError, "Unknown stem slot \"" + text
                                                + "\": use 1 to 16 or vocals, drums, bass, guitar, keys, other." };
}

RenderOptions parse (const juce::StringArray& args)
{
    RenderOptions options;
    bool haveSong = false, haveOut = false;
    // Options are read in one pass in any order; a repeated option overwrites the earlier value,
    // except --stem, which appends, and the one bare argument is the song.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Advances i past the value it returns; count checks that that many values remain before
        // taking the first, so "--loop 1" with nothing after it fails at once (i=0, count 2, 0+2
        // >= 2).
        const auto value = [&] (int count = 1) -> juce::String
        {
            if (i + count >= args.size())
                throw ArgumentProblem { exitUsage, arg + " needs a value.\n" + usageText };
            return args[++i];
        };

        if (arg == "--stem")
        {
            // Split at the first '=', so the file path itself may contain '='; the slot is parsed
            // first and a bad slot throws before the file is looked at.
            const auto slotAndFile = value();
            if (! slotAndFile.containsChar ('='))
                throw ArgumentProblem { exitInputError, "--stem needs SLOT=FILE, not \"" + slotAndFile + "\"." };
            options.stems.push_back ({ slotArgument (slotAndFile.upToFirstOccurrenceOf ("=", false, false)),
                                       argumentFile (slotAndFile.fromFirstOccurrenceOf ("=", false, false)) });
        }
        else if (arg == "--stems")
            options.playStems = true;
        else if (arg == "--speed")
            options.speed = numberArgument (arg, value());
        else if (arg == "--semitones")
            options.semitones = numberArgument (arg, value());
        else if (arg == "--cents")
            options.cents = numberArgument (arg, value());
        else if (arg == "--loop")
        {
            // The two calls must stay in this order because each one moves i forward: A comes
            // first, then B.
            const double a = numberArgument (arg, value (2));
            const double b = numberArgument (arg, value());
            options.loop = std::make_pair (a, b);
        }
        else if (arg == "--formant")
            options.formant = true;
        else if (arg == "--repeat")
        {
            const double n = numberArgument (arg, value());
            // Comparing n with its rounded value rejects fractions such as 2.5 instead of
            // truncating them.
            if (n != std::round (n) || n < 1 || n > maxRepeats)
                throw ArgumentProblem { exitInputError, "--repeat must be a whole number from 1 to 1000." };
            options.repeat = (int) n;
        }
        else if (arg == "--seek" || arg == "--start")
            options.seekSeconds = numberArgument (arg, value());
        else if (arg == "--end")
            options.endSeconds = numberArgument (arg, value());
        else if (arg == "--format")
        {
            const auto name = value();
            options.format = exportFormatNamed (name);
            if (! options.format)
                throw ArgumentProblem { exitInputError, "Unknown format \"" + name
                                                            + "\": use wav16, wav24, wavf, flac, mp3 or opus." };
        }
        else if (arg == "--gain")
            options.gain = (float) numberArgument (arg, value());
        else if (arg == "--seconds")
            options.seconds = numberArgument (arg, value());
        else if (arg == "--device-rate")
            options.deviceRate = numberArgument (arg, value());
        else if (arg == "--out")
        {
            options.out = argumentFile (value());
            haveOut = true;
        }
        else if (arg.startsWith ("--") || haveSong)
            throw ArgumentProblem { exitUsage, "Unexpected argument \"" + arg + "\".\n" + usageText };
        else
        {
            options.song = argumentFile (arg);
            haveSong = true;
        }
    }
    // Range and cross-option checks run after the loop so they see final values whatever the order
    // given; the messages quote fixed numbers while the checks use PracticeEngine's constants, so
    // changing one means changing the other.
    if (! haveSong || ! haveOut)
        throw ArgumentProblem { exitUsage, usageText };

    if (options.speed < PracticeEngine::minSpeed || options.speed > PracticeEngine::maxSpeed)
        throw ArgumentProblem { exitInputError, "--speed must be between 0.25 and 1.5." };
    // semitones is kept as a double so that 1.5 can be rejected here; the conversion to int
    // happens in settingsFor.
    if (options.semitones != std::round (options.semitones)
        || std::abs (options.semitones) > PracticeEngine::maxTransposeSemitones)
        throw ArgumentProblem { exitInputError, "--semitones must be a whole number between -12 and 12." };
    if (std::abs (options.cents) > PracticeEngine::maxTransposeCents)
        throw ArgumentProblem { exitInputError, "--cents must be between -50 and 50." };
    if (options.gain < 0.0f || options.gain > PracticeEngine::maxOutputGain)
        throw ArgumentProblem { exitInputError, "--gain must be between 0 and 2." };
    if (options.seekSeconds < 0.0)
        throw ArgumentProblem { exitInputError, "--seek must not be negative." };
    if (options.seconds && (*options.seconds <= 0.0 || *options.seconds > maxSeconds))
        throw ArgumentProblem { exitInputError, "--seconds must be above 0 and at most 3600." };
    if (options.deviceRate < 8000.0 || options.deviceRate > 384000.0)
        throw ArgumentProblem { exitInputError, "--device-rate must be between 8000 and 384000." };
    if (options.loop && (options.loop->first < 0.0 || options.loop->second <= options.loop->first))
        throw ArgumentProblem { exitInputError, "--loop needs 0 <= A_SEC < B_SEC." };
    if (options.repeat && ! options.loop)
        throw ArgumentProblem { exitInputError, "--repeat needs --loop A_SEC B_SEC." };
    if (options.endSeconds && *options.endSeconds <= options.seekSeconds)
        throw ArgumentProblem { exitInputError, "--end must lie after --start." };
    // An explicit --format wins; otherwise the format is chosen from the output file name.
    if (! options.format)
        options.format = exportFormatForFile (options.out);
    if (! options.format)
        throw ArgumentProblem { exitInputError, "Cannot tell the format from \"" + options.out.getFileName()
                                                    + "\": use --format wav16, wav24, wavf, flac, mp3 or opus." };
    return options;
}

// Turns a loader failure into an ArgumentProblem carrying the loader's own sentence and the
// input-error status.
AudioFileDataPtr load (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
        throw ArgumentProblem { exitInputError, loaded.error };
    return loaded.data;
}

// What the player would be set to, as the options say.
RenderSettings settingsFor (const RenderOptions& options, const AudioFileDataPtr& song)
{
    RenderSettings settings;
    settings.song = song;
    for (const auto& stem : options.stems)
    {
        // stem.slot is always within 0 to stemSlotCount-1 from slotArgument; a later --stem for
        // the same slot replaces the earlier one, and stems are loaded even without --stems, where
        // mode decides what plays.
        auto& slot = settings.stems.stems[(size_t) stem.slot];
        slot.name = stem.file.getFileNameWithoutExtension();
        slot.audio = load (stem.file);
    }
    settings.stems.mode = options.playStems ? AudioSourceMode::stems : AudioSourceMode::original;
    settings.speed = options.speed;
    settings.semitones = (int) options.semitones;
    settings.cents = options.cents;
    settings.formantPreserved = options.formant;
    settings.outputGain = options.gain;
    settings.outputRate = options.deviceRate;

    // Times become samples at the song's rate, not the device rate: 1.5 s at 48000 Hz gives 72000.
    const auto toSample = [&] (double seconds) { return (int64_t) std::llround (seconds * song->sampleRate); };
    settings.startSample = toSample (options.seekSeconds);
    // A start exactly at numSamples is allowed; only a start past it is refused.
    if (settings.startSample > song->numSamples)
        throw ArgumentProblem { exitInputError, "--seek lies past the end of the song." };
    if (options.endSeconds)
        settings.endSample = std::min (toSample (*options.endSeconds), song->numSamples);

    if (options.loop)
    {
        settings.loop = true;
        settings.loopStart = toSample (options.loop->first);
        settings.loopEnd = toSample (options.loop->second);
        // --loop without --repeat plays the loop once.
        settings.repeats = options.repeat.value_or (1);
        if (settings.loopEnd > song->numSamples)
            throw ArgumentProblem { exitInputError, "--loop ends past the end of the song." };
        // The quarter-second minimum is measured in song samples: at 44100 Hz the loop needs at
        // least floor(11025) = 11025 samples.
        if (settings.loopEnd - settings.loopStart < (int64_t) std::floor (song->sampleRate * 0.25))
            throw ArgumentProblem { exitInputError, "--loop must be at least a quarter of a second long." };
    }
    if (options.seconds)
        settings.outputFrames = (int64_t) std::llround (*options.seconds * options.deviceRate);
    return settings;
}

int runRender (const juce::StringArray& args)
{
    try
    {
        // Failures from parse, loading, settingsFor and the export itself all arrive as
        // ArgumentProblem, so each one prints one sentence and returns its status; the song is
        // loaded before settingsFor loads any stem.
        const auto options = parse (args);
        ExportRequest request;
        request.settings = settingsFor (options, load (options.song));
        request.format = *options.format;
        request.destination = options.out;
        const auto outcome = exportAudio (request);
        if (! outcome.ok)
            throw ArgumentProblem { exitInputError, outcome.error };
        return exitOk;
    }
    catch (const ArgumentProblem& problem)
    {
        printError (problem.message);
        return problem.status;
    }
}

// A namespace-scope object whose constructor adds "render" to the command table during static
// initialisation, before main runs.
const CommandRegistration registration {
    "render",
    "render SONG [options] --out OUT   play through the practice engine into an audio file "
    "(--stem SLOT=FILE, --stems, --speed S, --semitones N, --cents C, --formant, --loop A B, --repeat N, "
    "--start SEC, --end SEC, --gain G, --seconds N, --device-rate R, --format wav16|wav24|wavf|flac|mp3|opus; "
    "the format follows OUT's extension unless given)",
    runRender
};
} // namespace
} // namespace cvt::tunewright::cli
