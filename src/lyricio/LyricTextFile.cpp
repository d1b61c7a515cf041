// Lyric text file reading and writing; see LyricTextFile.h.
#include "lyricio/LyricTextFile.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/TextEncoding.h"
#include "platform/RegularFile.h"

namespace cvt::tunewright::LyricTextFile
{

namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

juce::String megabytes (int64_t bytes)
{
    return platform::megabytesText (bytes);
}

// Lines with something on them; blank lines cost nothing to skip.
size_t countNonBlankLines (std::string_view text)
{
    size_t count = 0;
    bool lineHasText = false;
    for (char c : text)
    {
        if (c == '\n' || c == '\r')
        {
            count += lineHasText ? 1 : 0;
            lineHasText = false;
        }
        else if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
        {
            lineHasText = true;
        }
    }
    return count + (lineHasText ? 1 : 0);
}

juce::String tooManyLines (const juce::File& file)
{
    return "The lyric file " + quoted (file) + " has more than " + juce::String (static_cast<int> (maxLines))
         + " lines, which is far more than any song has.";
}
} // namespace

bool readText (const juce::File& file, juce::String& text, juce::String& error, const juce::String& encoding,
               juce::String* encodingRead)
{
    text.clear();
    if (! file.exists())
    {
        error = "Lyric file does not exist.";
        return false;
    }
    // Folders, pipes and devices are not lyric files; opening a pipe would
    // wait forever for a writer, and /dev/zero never ends.
    const auto read = platform::readRegularFile (file, maxFileBytes);
    if (read.status == platform::RegularFileStatus::tooLarge)
    {
        error = "The lyric file " + quoted (file) + " is too large (" + megabytes (read.size) + "); lyric files of up to "
              + megabytes (maxFileBytes) + " can be imported.";
        return false;
    }
    if (read.status != platform::RegularFileStatus::ok)
    {
        error = platform::refusalSentence (quoted (file), read, "a lyric file", maxFileBytes);
        return false;
    }
    const std::string_view bytes (read.bytes);
    if (bytes.empty())
    {
        error = "Text file is empty.";
        return false;
    }

    auto decoded = decodeTextBytes (bytes, encoding);
    if (decoded.error.isNotEmpty())
    {
        error = decoded.error;
        return false;
    }
    if (! decoded.isText)
    {
        error = "The file " + quoted (file) + " is not a text file, so no lyrics could be read from it.";
        return false;
    }
    if (decoded.text.isEmpty())
    {
        error = "Text file is empty.";
        return false;
    }
    text = std::move (decoded.text);
    if (encodingRead != nullptr)
        *encodingRead = decoded.encoding;
    return true;
}

LyricImportResult importFile (const juce::File& file, double sampleRate, LyricFileFormat format, const juce::String& encoding)
{
    LyricImportResult result;
    juce::String text;
    juce::String encodingRead;
    if (! readText (file, text, result.errorMessage, encoding, &encodingRead))
        return result;

    if (countNonBlankLines (utf8Bytes (text)) > maxLines)
    {
        result.errorMessage = tooManyLines (file);
        return result;
    }

    result = LyricFormats::importFromText (text, sampleRate, format, file.getFileExtension());
    result.encoding = encodingRead;
    // Several time tags on one LRC line make several lines.
    if (result.lines.size() > maxLines)
    {
        result = {};
        result.errorMessage = tooManyLines (file);
        return result;
    }
    if (result.lines.empty())
    {
        result.success = false;
        result.errorMessage = "Document " + quoted (file) + " contained no lyric lines.";
    }
    return result;
}

bool writeText (const juce::File& file, const juce::String& text, juce::String& error)
{
    std::string bytes;
    const auto source = utf8Bytes (text);
    bytes.reserve (source.size() + source.size() / 16);
    for (char c : source)
    {
        if (c == '\n')
            bytes += "\r\n";
        else
            bytes.push_back (c);
    }

    // Written beside the target and moved into place, so a failed write never
    // leaves half a file where the user's lyrics were.
    juce::TemporaryFile temporary (file);
    bool written = false;
    {
        // Not File::replaceWithData: given no bytes it deletes the file, and an
        // export without timed lines is an empty file.
        juce::FileOutputStream out (temporary.getFile());
        written = out.openedOk() && out.write (bytes.data(), bytes.size());
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "Could not write lyric file: " + file.getFileName();
        return false;
    }
    return true;
}

} // namespace cvt::tunewright::LyricTextFile
