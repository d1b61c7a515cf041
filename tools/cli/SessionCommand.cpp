// tunewright-cli session check FILE: reads a session file the way the program
// does (falling back to its ".bak" backup when the file is missing or damaged)
// and prints what it holds as one JSON object, or the reader's sentence on
// stderr with exit status 2. For support, scripts and tests.
#include "CliCommands.h"

#include "persistence/SessionSerializer.h"

namespace cvt::tunewright::cli
{
namespace
{
const char* const usageText = "usage: tunewright-cli session check FILE";

// The returned var holds the DynamicObject; numSamples is cast to juce::int64 so the var keeps it
// as a 64-bit integer.
juce::var songJson (const SessionSnapshotData& s)
{
    auto* song = new juce::DynamicObject();
    song->setProperty ("path", s.songPath);
    song->setProperty ("originalFileName", s.originalFileName);
    song->setProperty ("contentHash", s.contentHash);
    song->setProperty ("sampleRate", s.sampleRate);
    song->setProperty ("channels", s.channels);
    song->setProperty ("numSamples", (juce::int64) s.numSamples);
    return song;
}

// Only the slots that hold something; an empty slot is the common case.
juce::var stemsJson (const SessionSnapshotData& s)
{
    juce::Array<juce::var> stems;
    for (size_t slot = 0; slot < sessionStemSlotCount; ++slot)
    {
        const auto& stem = s.stems[slot];
        // A slot is listed when it is valid or has a recorded path, so a stem whose path was saved
        // but is not valid still appears, with valid set to false.
        if (! stem.valid && stem.path.isEmpty())
            continue;
        auto* object = new juce::DynamicObject();
        // slot is the zero-based index into s.stems.
        object->setProperty ("slot", (int) slot);
        object->setProperty ("name", stem.name);
        object->setProperty ("path", stem.path);
        object->setProperty ("valid", stem.valid);
        object->setProperty ("muted", stem.muted);
        object->setProperty ("solo", stem.solo);
        object->setProperty ("gain", (double) stem.gain);
        stems.add (juce::var (object));
    }
    return stems;
}

// The counts are derived from the document: timedLineCount counts only lines whose startSample is
// set, and wordCount sums the words of every line.
juce::String describe (const juce::File& file, const SessionSnapshotData& s, bool recovered, const juce::String& notice)
{
    const auto& document = s.document;
    int wordCount = 0;
    int timedLineCount = 0;
    for (const auto& line : document.lines)
    {
        wordCount += (int) line.words.size();
        timedLineCount += line.startSample.has_value() ? 1 : 0;
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("file", file.getFullPathName());
    object->setProperty ("schemaVersion", s.schemaVersion);
    object->setProperty ("recoveredFromBackup", recovered);
    // notice is written only after a recovery from the backup; otherwise message is not part of
    // the output.
    if (recovered)
        object->setProperty ("notice", notice);
    object->setProperty ("sessionUuid", s.sessionUuid);
    object->setProperty ("modifiedIso8601", s.modifiedIso8601);
    object->setProperty ("song", songJson (s));
    object->setProperty ("stems", stemsJson (s));
    object->setProperty ("useStemMix", s.useStemMix);
    object->setProperty ("lineCount", (int) document.lines.size());
    object->setProperty ("timedLineCount", timedLineCount);
    object->setProperty ("wordCount", wordCount);
    object->setProperty ("chordCount", (int) document.chords.size());
    object->setProperty ("hasAlignmentCandidate", document.analysisCandidate.has_value());
    object->setProperty ("hasUnsavedUserEdits", s.hasUnsavedUserEdits);
    return juce::JSON::toString (juce::var (object), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::multiLine));
}

int runSession (const juce::StringArray& args)
{
    // Exactly two arguments are accepted: the word check and the file.
    if (args.size() != 2 || args[0] != "check")
    {
        printError (usageText);
        return exitUsage;
    }

    const juce::File file = argumentFile (args[1]);
    SessionSnapshotData snapshot;
    bool recovered = false;
    juce::String message;
    // On success the loader fills snapshot, recovered and message; on failure message holds the
    // sentence printed on stderr.
    if (! SessionSerializer::loadFromFileWithRecovery (file, snapshot, recovered, message))
    {
        printError (message);
        return exitInputError;
    }

    printOut (describe (file, snapshot, recovered, message));
    return exitOk;
}

const CommandRegistration registration { "session", "session check FILE        what a session file holds, as JSON", runSession };
} // namespace
} // namespace cvt::tunewright::cli
