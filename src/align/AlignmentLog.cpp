/*
 * Writes the alignment log: formats the timestamp, the per-process header and outcome entries as
 * text, and appends them to one file. append puts every writer behind one process-wide mutex and
 * one shared header flag, then hands over to appendTo, which creates the folder, rotates an
 * oversized file, puts the header before the first successful write and swallows every exception.
 */
#include "align/AlignmentLog.h"

#include <mutex>

#ifndef JucePlugin_VersionString
 // Fallback used only when the build does not define the plugin version, so processHeader still
 // has a version to print.
 #define JucePlugin_VersionString "0.2.0"
#endif

namespace cvt::tunewright
{

juce::File AlignmentLog::getLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Logs")
        .getChildFile ("Tunewright")
        .getChildFile (fileName);
}

juce::String AlignmentLog::timestamp()
{
    const auto now = juce::Time::getCurrentTime();
    const int hour = now.getHoursInAmPmFormat();
    // getHoursInAmPmFormat gives the hour without a leading zero, so 21:05:01 is written as "9" +
    // ":05:01 " + "pm".
    return now.formatted ("%d %b %Y ") + juce::String (hour) + now.formatted (":%M:%S ") + (now.isAfternoon() ? "pm" : "am");
}

juce::String AlignmentLog::processHeader()
{
    return "\n======== Tunewright " + juce::String (JucePlugin_VersionString) + " started " + timestamp() + " | "
         + juce::SystemStats::getOperatingSystemName() + " | " + juce::SystemStats::getCpuModel() + " | "
         + juce::String (juce::SystemStats::getNumPhysicalCpus()) + " cores ========\n";
}

juce::String AlignmentLog::outcomeEntry (const juce::String& audioPath, const juce::String& outcome, const juce::String& detail)
{
    juce::String entry = "---- " + timestamp() + " ----\nSong: " + audioPath + "\nRESULT: " + outcome;
    if (detail.isNotEmpty())
        entry << " - " << detail;
    return entry + "\n";
}

void AlignmentLog::appendTo (const juce::File& logFile, const juce::String& text, bool& headerWritten)
{
    try
    {
        const auto folder = logFile.getParentDirectory();
        if (! folder.createDirectory().wasOk())
            return;

        // Rotation is checked before writing, so the entry that crosses the limit still lands in
        // the current file and the next call moves it aside, deleting any earlier old file first.
        if (logFile.getSize() > rotateAboveBytes)
        {
            const auto old = folder.getChildFile (oldFileName);
            old.deleteFile();
            logFile.moveFileTo (old);
        }

        juce::String entry;
        if (! headerWritten)
            entry = processHeader();
        entry << text;
        if (! text.endsWithChar ('\n'))
            entry << "\n";

        juce::FileOutputStream out (logFile);  // appends to what is there
        if (! out.openedOk())
            return;
        out.write (entry.toRawUTF8(), entry.getNumBytesAsUTF8());
        out.flush();
        if (! out.getStatus().wasOk())
            return;
        // Set only after a successful flush, so a failed write leaves the header to be written
        // again with the next entry.
        headerWritten = true;
    }
    catch (...)
    {
        // The log must never stop the work it describes.
    }
}

void AlignmentLog::append (const juce::String& text)
{
    static std::mutex lock;
    static bool headerWritten = false;
    try
    {
        const std::lock_guard<std::mutex> guard (lock);
        appendTo (getLogFile(), text, headerWritten);
    }
    catch (...)
    {
    }
}

} // namespace cvt::tunewright
