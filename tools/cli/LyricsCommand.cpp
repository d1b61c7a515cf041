// tunewright-cli lyrics: converts lyric files between LRC, SRT, WebVTT and
// plain text, shows what the program reads from one (lines, words and their
// times as JSON), and imports lyrics from a document (PDF, word-processor,
// Pages, web page) as the program's lyric import does, printing one line of
// text per lyric line. Reads and writes files exactly as the program does;
// "show" also reads the lyrics stored in a song file's own tags; "convert"
// turns a session into a chord sheet (ChordPro or a printable chart).
#include "CliCommands.h"
#include "LyricJson.h"

#include "lyricio/ChordSheets.h"
#include "lyricio/EmbeddedLyrics.h"
#include "lyricio/LyricDocumentImporter.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/LyricTextFile.h"
#include "persistence/SessionSerializer.h"

#include <cmath>
#include <optional>

namespace cvt::tunewright::cli
{

namespace
{
constexpr const char* usageText = "usage: tunewright-cli lyrics convert IN OUT [--to lrc|srt|vtt|txt] [--sample-rate R]\n"
                                  "       tunewright-cli lyrics convert SESSION.twsession OUT [--to chordpro|chart]\n"
                                  "       tunewright-cli lyrics show IN|SONG [--sample-rate R]\n"
                                  "       tunewright-cli lyrics import FILE [--sample-rate R]";

// Parsed form of the lyrics arguments: the subcommand and its files stay in positional order,
// while options are pulled out wherever they appear.
struct LyricsArguments
{
    juce::StringArray positional;
    std::optional<LyricFileFormat> format;
    juce::String sheet; // "chordpro" or "chart" when a chord sheet is asked for
    // Rate used to turn file times into samples when --sample-rate is not given.
    double sampleRate = 44100.0;
    juce::String problem;  // why the arguments cannot be used
};

// Reads options in any position. A problem does not stop the loop, so a later problem replaces an
// earlier one and only the last is reported. An unknown "--" argument is still added to the
// positional list.
LyricsArguments parseArguments (const juce::StringArray& args)
{
    LyricsArguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg != "--to" && arg != "--sample-rate")
        {
            if (arg.startsWith ("--"))
                parsed.problem = "Unknown option: " + arg;
            parsed.positional.add (arg);
            continue;
        }
        if (i + 1 >= args.size())
        {
            parsed.problem = "The option " + arg + " needs a value.";
            continue;
        }
        const auto value = args[++i];
        // chordpro and chart are chord sheet kinds, not lyric formats, so they go to sheet and
        // leave format unset.
        if (arg == "--to" && (value.equalsIgnoreCase ("chordpro") || value.equalsIgnoreCase ("chart")))
        {
            parsed.sheet = value.toLowerCase();
            continue;
        }
        if (arg == "--to")
        {
            const auto format = formatFromName (value.toLowerCase());
            // An unknown name still sets format, but the problem set here makes runLyrics refuse
            // the arguments before format is used.
            if (format == LyricFileFormat::Detect)
                parsed.problem = "Unknown lyric format: " + value + " (use lrc, srt, vtt or txt).";
            parsed.format = format;
            continue;
        }
        // The whole value must parse as a number: "48000" is accepted, while "44.1k" or an empty
        // value stop strtod short of the end and are refused, as are NaN, infinity and anything
        // outside 1 to 1000000.
        const auto text = value.toStdString();
        char* end = nullptr;
        const double rate = std::strtod (text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (rate) || rate < 1.0 || rate > 1.0e6)
            parsed.problem = "The sample rate must be a number of samples per second from 1 to 1000000.";
        else
            parsed.sampleRate = rate;
    }
    return parsed;
}

// Reads a song file's tags unless the extension is that of a lyric file, and imports the file as
// lyric text otherwise; "source" is printed only when the tags supplied the lyrics.
int runShow (const LyricsArguments& args)
{
    const auto file = argumentFile (args.positional[1]);
    LyricImportResult result;
    juce::String source;
    // Lyric-file extensions skip the tag reader entirely.
    auto embedded = file.hasFileExtension ("lrc;srt;vtt;txt") ? EmbeddedLyrics {} : readEmbeddedLyrics (file, args.sampleRate);
    // A readable song with no lyrics in its tags is an input error, not a fallback to the text
    // importer.
    if (embedded.readable)
    {
        if (! embedded.found())
        {
            printError (file.getFileName() + " has no lyrics in its tags.");
            return exitInputError;
        }
        result = std::move (embedded.result);
        source = embedded.source;
    }
    else
    {
        result = LyricTextFile::importFile (file, args.sampleRate);
    }
    if (! result.success)
    {
        printError (result.errorMessage);
        return exitInputError;
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("fileName", file.getFileName());
    if (source.isNotEmpty())
        object->setProperty ("source", source);
    object->setProperty ("format", formatName (result.format));
    object->setProperty ("sampleRate", args.sampleRate);
    object->setProperty ("offsetSamples", static_cast<juce::int64> (result.offsetSamples));
    object->setProperty ("lines", lyricLinesToJson (result.lines, args.sampleRate));
    // Single-line JSON with numbers cut to six decimals.
    printOut (juce::JSON::toString (juce::var (object), juce::JSON::FormatOptions {}.withMaxDecimalPlaces (6)));
    return exitOk;
}

// A session holds what a chord sheet needs: the lines, the chords, the song.
int runSheet (const juce::File& in, const juce::File& out, const juce::String& kind)
{
    SessionSnapshotData session;
    juce::String error;
    if (! SessionSerializer::loadFromFile (in, session, error))
    {
        printError (error);
        return exitInputError;
    }
    const auto& state = session.document;
    // A relative or empty song path gives an empty file, so credits are read only from an absolute
    // song path.
    const auto credits = readSongCredits (session.songPath.isNotEmpty() && juce::File::isAbsolutePath (session.songPath)
                                              ? juce::File (session.songPath)
                                              : juce::File());
    // Without a title in the tags, the session's original file name is used up to its last dot:
    // "song.mp3" becomes "song".
    const ChordSheetSong song { credits.title.isNotEmpty() ? credits.title : session.originalFileName.upToLastOccurrenceOf (".", false, false),
                                credits.artist, state.sourceSampleRate, state.globalLyricOffsetSamples, state.lines, state.chords };
    // An explicit kind wins. With none, the ChordPro extensions (cho, chordpro, chopro, crd) give
    // ChordPro and every other extension gives a chart, so "out.txt" becomes a chart.
    const bool chart = kind == "chart" || (kind.isEmpty() && ! out.hasFileExtension ("cho;chordpro;chopro;crd"));
    if (! LyricTextFile::writeText (out, chart ? writeChordChart (song) : writeChordPro (song), error))
    {
        printError (error);
        return exitInputError;
    }
    printOut ("Wrote " + juce::String (chart ? "a chord chart" : "ChordPro") + " of " + juce::String ((int) state.lines.size())
              + " line(s) and " + juce::String ((int) state.chords.size()) + " chord(s) to " + out.getFileName() + ".");
    return exitOk;
}

int runConvert (const LyricsArguments& args)
{
    const auto in = argumentFile (args.positional[1]);
    const auto out = argumentFile (args.positional[2]);
    // A .twsession input always makes a chord sheet, and asking for a sheet from any other input
    // is an error, since only a session holds chords.
    if (in.hasFileExtension ("twsession") || args.sheet.isNotEmpty())
    {
        if (! in.hasFileExtension ("twsession"))
        {
            printError ("A chord sheet is made from a session (.twsession), which holds the chords.");
            return exitInputError;
        }
        return runSheet (in, out, args.sheet);
    }
    const auto imported = LyricTextFile::importFile (in, args.sampleRate);
    if (! imported.success)
    {
        printError (imported.errorMessage);
        return exitInputError;
    }

    // --to overrides the format implied by the output file's extension.
    const auto format = args.format ? *args.format : exportFormatForExtension (out.getFileExtension());
    // The offset of an LRC file is already part of the imported times.
    const auto text = LyricFormats::exportToText (imported.lines, args.sampleRate, format, 0);
    juce::String error;
    if (! LyricTextFile::writeText (out, text, error))
    {
        printError (error);
        return exitInputError;
    }

    // Plain text keeps every line, other formats only lines with a start time. For example, 10
    // lines with 3 untimed, written as SRT, count 7 written and 3 left out. The note goes to
    // stderr and the exit status stays exitOk.
    int written = 0;
    for (const auto& line : imported.lines)
        written += format == LyricFileFormat::PlainText || line.startSample ? 1 : 0;
    const int leftOut = static_cast<int> (imported.lines.size()) - written;
    if (leftOut > 0)
        printError ("Note: " + juce::String (leftOut) + " untimed line(s) were left out; "
                    + formatName (format).toUpperCase() + " files hold timed lines only.");
    printOut ("Wrote " + juce::String (written) + " line(s) as " + formatName (format) + " to " + out.getFileName() + ".");
    return exitOk;
}

int runImport (const LyricsArguments& args)
{
    // Document import prints only the text of each line, one per output line; no times are shown.
    const auto result = LyricDocumentImporter::importFile (argumentFile (args.positional[1]), args.sampleRate);
    if (! result.success)
    {
        printError (result.errorMessage);
        return exitInputError;
    }
    juce::StringArray texts;
    for (const auto& line : result.lines)
        texts.add (line.text);
    printOut (texts.joinIntoString ("\n"));
    return exitOk;
}

int runLyrics (const juce::StringArray& rawArgs)
{
    const auto args = parseArguments (rawArgs);
    // An empty argument list yields an empty command here, which fails the shape check and prints
    // the usage.
    const auto command = args.positional[0];
    const bool shapeOk = (command == "convert" && args.positional.size() == 3)
                      || ((command == "show" || command == "import") && args.positional.size() == 2);
    // --to with a lyric format is accepted only by convert; a parse problem, if there is one, is
    // printed before the usage.
    if (args.problem.isNotEmpty() || ! shapeOk || (command != "convert" && args.format))
    {
        if (args.problem.isNotEmpty())
            printError (args.problem);
        printError (usageText);
        return exitUsage;
    }
    if (command == "import")
        return runImport (args);
    return command == "convert" ? runConvert (args) : runShow (args);
}

const CommandRegistration registration { "lyrics",
                                         "lyrics convert IN OUT | show IN | import FILE   convert lyric files, show them as JSON, "
                                         "or import the lines of a document",
                                         runLyrics };
} // namespace
} // namespace cvt::tunewright::cli
