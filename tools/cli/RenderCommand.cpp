// tunewright-cli render: plays a song (or its stem mix) through the practice
// engine as a real-time audio device would (512-frame blocks at the device
// rate, the non-real-time flag off) and writes what the device received to a
// stereo 32-bit float WAV file. Used to check speed, transpose, loop, seek and mix by ear
// or by measurement without a sound card.
#include "CliCommands.h"

#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>

namespace cvt::tunewright::cli
{

namespace
{
constexpr int blockFrames = 512;
// Without --seconds the render stops at the song's end; a loop never ends, and
// an hour is more than any practice take.
constexpr double maxDefaultSeconds = 3600.0;
// What the stretcher still holds when the source runs out.
constexpr double tailSeconds = 1.0;

const char* const usageText = "usage: tunewright-cli render SONG [--stem SLOT=FILE]... [--stems] [--speed S] "
                              "[--semitones N] [--cents C] [--loop A_SEC B_SEC] [--seek SEC] [--gain G] [--seconds N] "
                              "[--device-rate R] --out OUT.wav";

struct StemArgument
{
    int slot = 0;
    juce::File file;
};

struct RenderOptions
{
    juce::File song;
    juce::File out;
    std::vector<StemArgument> stems;
    bool playStems = false;
    double speed = 1.0;
    double semitones = 0.0;
    double cents = 0.0;
    std::optional<std::pair<double, double>> loop;
    double seekSeconds = 0.0;
    float gain = 1.0f;
    std::optional<double> seconds;
    double deviceRate = 44100.0;
};

// Thrown by the parser: the exit status and the sentence for stderr.
struct ArgumentProblem
{
    int status;
    juce::String message;
};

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
    const auto trimmed = text.trim();
    if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty())
    {
        const int number = trimmed.getIntValue();
        if (number >= 1 && number <= stemSlotCount && trimmed.length() <= 2)
            return number - 1;
    }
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
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&] (int count = 1) -> juce::String
        {
            if (i + count >= args.size())
                throw ArgumentProblem { exitUsage, arg + " needs a value.\n" + usageText };
            return args[++i];
        };

        if (arg == "--stem")
        {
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
            const double a = numberArgument (arg, value (2));
            const double b = numberArgument (arg, value());
            options.loop = std::make_pair (a, b);
        }
        else if (arg == "--seek")
            options.seekSeconds = numberArgument (arg, value());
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
    if (! haveSong || ! haveOut)
        throw ArgumentProblem { exitUsage, usageText };

    if (options.speed < PracticeEngine::minSpeed || options.speed > PracticeEngine::maxSpeed)
        throw ArgumentProblem { exitInputError, "--speed must be between 0.25 and 1.5." };
    if (options.semitones != std::round (options.semitones)
        || std::abs (options.semitones) > PracticeEngine::maxTransposeSemitones)
        throw ArgumentProblem { exitInputError, "--semitones must be a whole number between -12 and 12." };
    if (std::abs (options.cents) > PracticeEngine::maxTransposeCents)
        throw ArgumentProblem { exitInputError, "--cents must be between -50 and 50." };
    if (options.gain < 0.0f || options.gain > PracticeEngine::maxOutputGain)
        throw ArgumentProblem { exitInputError, "--gain must be between 0 and 2." };
    if (options.seekSeconds < 0.0)
        throw ArgumentProblem { exitInputError, "--seek must not be negative." };
    if (options.seconds && (*options.seconds <= 0.0 || *options.seconds > maxDefaultSeconds))
        throw ArgumentProblem { exitInputError, "--seconds must be above 0 and at most 3600." };
    if (options.deviceRate < 8000.0 || options.deviceRate > 384000.0)
        throw ArgumentProblem { exitInputError, "--device-rate must be between 8000 and 384000." };
    if (options.loop && (options.loop->first < 0.0 || options.loop->second <= options.loop->first))
        throw ArgumentProblem { exitInputError, "--loop needs 0 <= A_SEC < B_SEC." };
    return options;
}

AudioFileDataPtr load (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
        throw ArgumentProblem { exitInputError, loaded.error };
    return loaded.data;
}

// Sets the engine up as the options say; the message thread's part.
void configure (PracticeEngine& engine, const RenderOptions& options, const AudioFileDataPtr& song)
{
    engine.setSong (song, PracticeEngine::StemPolicy::clearStems);
    for (const auto& stem : options.stems)
    {
        engine.setStemName (stem.slot, stem.file.getFileNameWithoutExtension());
        engine.setStemAudio (stem.slot, load (stem.file));
    }
    if (options.playStems)
        engine.setSourceMode (AudioSourceMode::stems);
    engine.setSpeed (options.speed);
    engine.setTranspose ((int) options.semitones, options.cents);
    engine.setOutputGainLinear (options.gain);

    // The seek also primes the pages where playback starts.
    const auto toSample = [&] (double seconds) { return (int64_t) std::llround (seconds * song->sampleRate); };
    if (toSample (options.seekSeconds) > song->numSamples)
        throw ArgumentProblem { exitInputError, "--seek lies past the end of the song." };
    engine.seekToSample (toSample (options.seekSeconds));

    if (options.loop)
    {
        const int64_t a = toSample (options.loop->first), b = toSample (options.loop->second);
        if (b > song->numSamples)
            throw ArgumentProblem { exitInputError, "--loop ends past the end of the song." };
        if (! engine.setLoopA (a) || ! engine.setLoopB (b) || ! engine.setLoopEnabled (true))
            throw ArgumentProblem { exitInputError, "--loop must be at least a quarter of a second long." };
    }
}

bool writeWav (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[2] = { left.data(), right.data() };
    return writer->writeFromFloatArrays (channels, 2, (int) left.size());
}

int runRender (const juce::StringArray& args)
{
    try
    {
        const auto options = parse (args);
        const auto song = load (options.song);

        PracticeEngine engine;
        engine.prepare (options.deviceRate, blockFrames, 2);
        configure (engine, options, song);
        engine.play();

        const double songSeconds = (double) song->numSamples / song->sampleRate;
        const double seconds = options.seconds.value_or (
            std::min (maxDefaultSeconds, (songSeconds - options.seekSeconds) / options.speed + tailSeconds));
        const auto totalFrames = (int64_t) std::llround (seconds * options.deviceRate);

        std::vector<float> left, right;
        left.reserve ((size_t) totalFrames);
        right.reserve ((size_t) totalFrames);
        std::vector<float> blockLeft (blockFrames), blockRight (blockFrames);
        float* channels[2] = { blockLeft.data(), blockRight.data() };
        while ((int64_t) left.size() < totalFrames)
        {
            engine.processBlock (channels, 2, blockFrames, false);
            const auto n = (size_t) std::min<int64_t> (blockFrames, totalFrames - (int64_t) left.size());
            left.insert (left.end(), blockLeft.begin(), blockLeft.begin() + (std::ptrdiff_t) n);
            right.insert (right.end(), blockRight.begin(), blockRight.begin() + (std::ptrdiff_t) n);
            // Without --seconds the render ends when the device would fall silent.
            if (! options.seconds && ! engine.getSnapshot().isPlaying)
                break;
        }

        if (! writeWav (options.out, left, right, options.deviceRate))
            throw ArgumentProblem { exitInputError, "Cannot write " + options.out.getFullPathName() + "." };
        return exitOk;
    }
    catch (const ArgumentProblem& problem)
    {
        printError (problem.message);
        return problem.status;
    }
}

const CommandRegistration registration {
    "render",
    "render SONG [options] --out OUT.wav   play through the practice engine into a WAV file "
    "(--stem SLOT=FILE, --stems, --speed S, --semitones N, --cents C, --loop A B, --seek SEC, --gain G, --seconds N, "
    "--device-rate R)",
    runRender
};
} // namespace
} // namespace cvt::tunewright::cli
