// Rich document reading by content; see DocumentTextRich.h.
#include "platform/DocumentTextRich.h"

#include "platform/DocumentTextHtml.h"
#include "platform/DocumentTextOffice.h"
#include "platform/DocumentTextRtf.h"

#include <filesystem>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

bool startsWith (std::string_view bytes, std::string_view prefix)
{
    return bytes.substr (0, prefix.size()) == prefix;
}

// What a file with this extension should have been, for the message when
// its bytes are none of the known kinds.
juce::String expectedKind (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".rtf")
        return "an RTF document";
    if (extension == ".docx")
        return "a Word document (it is not a ZIP archive)";
    if (extension == ".odt")
        return "an OpenDocument text (it is not a ZIP archive)";
    if (extension == ".doc")
        return "a Word document";
    if (extension == ".html" || extension == ".htm")
        return "a web page";
    if (extension == ".webarchive")
        return "a web archive";
    return "a document this program can read";
}

// Web pages are text: many zero bytes and control characters in the first
// 64 KB mean binary data with a web page's name.
bool looksBinary (std::string_view bytes)
{
    const auto head = bytes.substr (0, 65536);
    size_t controls = 0;
    for (char c : head)
    {
        const auto b = static_cast<unsigned char> (c);
        controls += (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F ? 1 : 0;
    }
    return controls * 100 > head.size();
}

bool readZipDocument (const juce::File& file, juce::String& text, juce::String& error)
{
    juce::ZipFile zip (file);
    if (zip.getNumEntries() == 0)
    {
        error = "The document " + quoted (file) + " is damaged: it is not a readable ZIP archive.";
        return false;
    }
    const bool isDocx = zip.getIndexOfFileName ("word/document.xml") >= 0;
    const bool isOdt = zip.getIndexOfFileName ("content.xml") >= 0;
    if (! isDocx && ! isOdt)
    {
        error = "The document " + quoted (file) + " is a ZIP archive but not a word-processor document.";
        return false;
    }
    const auto read = isDocx ? docxText (zip) : odtText (zip);
    if (! read)
    {
        error = "The document " + quoted (file) + " is damaged: its text could not be read.";
        return false;
    }
    text = *read;
    return true;
}

bool readRtfd (const juce::File& package, juce::String& text, juce::String& error)
{
    // An RTFD package keeps its text in TXT.rtf beside the pictures.
    const auto rtf = package.getChildFile ("TXT.rtf");
    juce::MemoryBlock bytes;
    if (! rtf.existsAsFile() || ! rtf.loadFileAsData (bytes))
    {
        error = "The RTFD package " + quoted (package) + " has no readable text (TXT.rtf).";
        return false;
    }
    const auto read = rtfText ({ static_cast<const char*> (bytes.getData()), bytes.getSize() });
    if (! read)
    {
        error = "The text of the RTFD package " + quoted (package) + " is not RTF.";
        return false;
    }
    text = *read;
    return true;
}
} // namespace

bool readRichDocumentText (const juce::File& file, juce::String& text, juce::String& error)
{
    text.clear();
    if (file.isDirectory())
    {
        if (file.getFileExtension().equalsIgnoreCase (".rtfd"))
            return readRtfd (file, text, error);
        error = quoted (file) + " is a folder, not a document.";
        return false;
    }
    // Pipes and devices would block the reader.
    std::error_code ignored;
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), ignored))
    {
        error = "The document " + quoted (file) + " is not a regular file.";
        return false;
    }

    char magic[8] {};
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            error = "Could not read the document " + quoted (file) + ".";
            return false;
        }
        in.read (magic, static_cast<int> (sizeof (magic)));
    }
    const std::string_view head (magic, sizeof (magic));

    // DOCX and ODT are read entry by entry, whatever the archive's size.
    if (startsWith (head, "PK\x03\x04") || startsWith (head, std::string_view ("PK\x05\x06", 4)))
        return readZipDocument (file, text, error);
    if (startsWith (head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    {
        error = "Word 97-2004 documents cannot be read on this system. Open " + quoted (file)
              + " in a word processor, save it as DOCX, RTF or plain text, and import that file.";
        return false;
    }

    const int64_t size = file.getSize();
    if (size > maxRichDocumentBytes)
    {
        error = "The document " + quoted (file) + " is too large to hold lyrics ("
              + juce::String (static_cast<double> (size) / (1024.0 * 1024.0), 1) + " MB).";
        return false;
    }
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
    {
        error = "Could not read the document " + quoted (file) + ".";
        return false;
    }
    const std::string_view bytes (static_cast<const char*> (block.getData()), block.getSize());

    if (const auto rtf = rtfText (bytes))
    {
        text = *rtf;
        return true;
    }
    if (startsWith (bytes, "bplist00"))
    {
        const auto page = webArchiveHtml (bytes);
        if (! page)
        {
            error = "The web archive " + quoted (file) + " holds no web page.";
            return false;
        }
        text = htmlText (*page);
        return true;
    }
    const auto extension = file.getFileExtension().toLowerCase();
    if (looksLikeHtml (bytes) || ((extension == ".html" || extension == ".htm") && ! looksBinary (bytes)))
    {
        text = htmlText (bytes);
        return true;
    }

    error = "The file " + quoted (file) + " is not " + expectedKind (file) + ".";
    return false;
}

} // namespace cvt::tunewright::DocumentText
