// The alignment log: "alignment_log.txt" in the folder "Logs"/"Tunewright" of
// the user's application-data folder. Every aligner run appends its report
// and outcome there, and the processor appends its own entries; above 2 MiB
// the log moves aside to "alignment_log.old.txt". The first entry of a run of
// the program starts with a header naming the program, the machine and the
// time. Safe to call from any thread; nothing is thrown.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright
{

class AlignmentLog
{
public:
    static constexpr int64_t rotateAboveBytes = 2097152;
    static constexpr const char* fileName = "alignment_log.txt";
    static constexpr const char* oldFileName = "alignment_log.old.txt";

    static juce::File getLogFile();

    // Appends one entry (a line feed is added when it does not end with one).
    static void append (const juce::String& text);

    // append's work on a given file; `headerWritten` says whether this run of
    // the program has written its header yet, and is set once it has.
    static void appendTo (const juce::File& logFile, const juce::String& text, bool& headerWritten);

    // "======== Tunewright <version> started <time> | <system> | <processor> | <n> cores ========"
    // between line feeds.
    static juce::String processHeader();

    // Local date and time as the log writes it: "14 Dec 2026 9:05:01 pm".
    static juce::String timestamp();

    // "---- <time> ----\nSong: <path>\nRESULT: <outcome>[ - <detail>]\n"
    static juce::String outcomeEntry (const juce::String& audioPath, const juce::String& outcome,
                                      const juce::String& detail);
};

} // namespace cvt::tunewright
