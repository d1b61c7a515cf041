// Lyric document import: routes, fallbacks and messages; see
// LyricDocumentImporter.h.
#include "lyricio/LyricDocumentImporter.h"

#include "lyricio/LyricDocumentPages.h"
#include "lyricio/LyricDocumentPdf.h"
#include "lyricio/LyricDocumentXml.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/LyricTextFile.h"
#include "lyricio/DocumentTextRich.h"
#include "platform/RegularFile.h"

namespace cvt::tunewright::LyricDocumentImporter
{

namespace
{
enum class Route
{
    TextFile,
    Pdf,
    Pages,
    Docx,
    RichDocument,
    Unsupported
};

Route routeFor (const juce::String& normalisedExtension)
{
    const auto& e = normalisedExtension;
    if (e == ".lrc" || e == ".srt" || e == ".vtt" || e == ".txt")
        return Route::TextFile;
    if (e == ".pdf")
        return Route::Pdf;
    if (e == ".pages")
        return Route::Pages;
    if (e == ".docx")
        return Route::Docx;
    if (e == ".doc" || e == ".rtf" || e == ".rtfd" || e == ".odt" || e == ".html" || e == ".htm" || e == ".webarchive")
        return Route::RichDocument;
    return Route::Unsupported;
}

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

bool readPdfFile (const juce::File& file, juce::String& text, juce::String& error)
{
    // A folder, pipe or device is no PDF; reading a pipe would wait forever.
    const auto read = platform::readRegularFile (file, DocumentText::maxRichDocumentBytes);
    switch (read.status)
    {
        case platform::RegularFileStatus::ok:
            return extractPdfText (read.bytes, text, error);
        case platform::RegularFileStatus::tooLarge:
            error = "The PDF file " + quoted (file) + " is too large to hold lyrics (" + platform::megabytesText (read.size) + ").";
            return false;
        default:
            break;
    }
    error = platform::refusalSentence (quoted (file), read, "a PDF document", DocumentText::maxRichDocumentBytes);
    return false;
}

bool readRichDocument (const juce::File& file, juce::String& text, juce::String& error)
{
    juce::String read;
    juce::String description;
    if (! DocumentText::readRichDocumentText (file, read, description))
    {
        error = description.isNotEmpty() ? description : "Could not parse rich document: " + file.getFileName();
        return false;
    }
    if (read.isEmpty())
    {
        error = "Document contained no readable text.";
        return false;
    }
    text = read;
    return text.trim().isNotEmpty();
}

// Lines with something on them.
size_t countNonBlankLines (const juce::String& text)
{
    size_t count = 0;
    bool lineHasText = false;
    for (auto c : text)
    {
        if (c == '\n' || c == '\r')
        {
            count += lineHasText ? 1 : 0;
            lineHasText = false;
        }
        else if (! juce::CharacterFunctions::isWhitespace (c))
            lineHasText = true;
    }
    return count + (lineHasText ? 1 : 0);
}

juce::String noLyricLines (const juce::File& file)
{
    return "Document " + quoted (file) + " contained no lyric lines.";
}

juce::String tooManyLines (const juce::File& file)
{
    return "The document " + quoted (file) + " has more than " + juce::String (static_cast<int> (LyricTextFile::maxLines))
         + " lines, which is far more than any song has.";
}
} // namespace

juce::String getFileChooserFilterPattern()
{
    return "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm";
}

juce::String normaliseExtension (const juce::String& extension)
{
    auto normalised = extension.trim().toLowerCase();
    if (! normalised.startsWithChar ('.'))
        normalised = "." + normalised;
    return normalised;
}

bool isSupportedExtension (const juce::String& extension)
{
    return routeFor (normaliseExtension (extension)) != Route::Unsupported;
}

bool isSupportedFile (const juce::File& file)
{
    return file.exists() && isSupportedExtension (file.getFileExtension());
}

bool extractPlainTextFromFile (const juce::File& file, juce::String& text, juce::String& error)
{
    text.clear();
    if (! file.exists())
    {
        error = "Lyric file does not exist.";
        return false;
    }

    const auto extension = normaliseExtension (file.getFileExtension());
    switch (routeFor (extension))
    {
        case Route::TextFile:
            return LyricTextFile::readText (file, text, error);
        case Route::Pdf:
            return readPdfFile (file, text, error);
        case Route::Pages:
            return extractPagesText (file, text, error);
        case Route::Docx:
            if (readRichDocument (file, text, error))
                return true;
            return readDocxFallback (file, text);
        case Route::RichDocument:
            return readRichDocument (file, text, error);
        case Route::Unsupported:
            break;
    }
    error = "Unsupported document format: " + extension;
    return false;
}

LyricImportResult importFile (const juce::File& file, double sampleRate, const juce::String& encoding)
{
    const auto extension = normaliseExtension (file.getFileExtension());
    // Text files keep their format detection and the text file's own limits.
    if (routeFor (extension) == Route::TextFile)
        return LyricTextFile::importFile (file, sampleRate, LyricFileFormat::Detect, encoding);

    LyricImportResult result;
    juce::String text;
    if (! extractPlainTextFromFile (file, text, result.errorMessage))
    {
        // A document of blank paragraphs fails without a message of its own;
        // the user still needs to be told why nothing was imported.
        if (result.errorMessage.isEmpty())
            result.errorMessage = noLyricLines (file);
        return result;
    }

    // Every line is copied into each undo step of the document: a document
    // with more text than any song is refused before it is split.
    const auto bytes = text.getNumBytesAsUTF8();
    if (bytes > static_cast<size_t> (LyricTextFile::maxFileBytes))
    {
        result.errorMessage = "The document " + quoted (file) + " holds far more text than any song's lyrics ("
                            + juce::String (static_cast<double> (bytes) / (1024.0 * 1024.0), 1) + " MB).";
        return result;
    }
    if (countNonBlankLines (text) > LyricTextFile::maxLines)
    {
        result.errorMessage = tooManyLines (file);
        return result;
    }

    result = LyricFormats::importFromText (text, sampleRate, LyricFileFormat::PlainText, ".txt");
    if (result.success && result.lines.empty())
    {
        result.success = false;
        result.errorMessage = noLyricLines (file);
    }
    return result;
}

} // namespace cvt::tunewright::LyricDocumentImporter
