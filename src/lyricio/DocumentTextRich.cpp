// Rich document reading by content; see DocumentTextRich.h.
#include "lyricio/DocumentTextRich.h"

#include "lyricio/DocumentTextHtml.h"
#include "lyricio/DocumentTextOffice.h"
#include "lyricio/DocumentTextRtf.h"
#include "platform/RegularFile.h"
#include "platform/TextBytes.h"

#include <limits>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

namespace
{
// Only the file name, not its folder, goes into the user's sentences, wrapped in double quotes.
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

// A prefix longer than bytes compares against the shorter substring and so never matches; this
// matters for the short files checked with bytes at the "bplist00" test.
bool startsWith (std::string_view bytes, std::string_view prefix)
{
    return bytes.substr (0, prefix.size()) == prefix;
}

// What a file with this extension should have been, for the message when
// its bytes are none of the known kinds.
juce::String expectedKind (const juce::File& file)
{
    // This is only used for the final error. The ZIP wording for .docx and .odt holds because a
    // real ZIP would already have been sent to readZipDocument by its signature.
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

// Tab, line feed, carriage return and form feed count as text; every other code below 0x20, and
// DEL, counts as a control character.
bool isControl (uint32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F;
}

// Web pages are text: many zero bytes and control characters in the first
// 64 KB mean binary data with a web page's name. A page saved as UTF-16 is
// judged by its characters, not by the zero bytes of its Latin letters.
bool looksBinary (std::string_view bytes)
{
    // Only the first 64 KB is sampled, so the cost does not grow with the file. The limit is one
    // control in a hundred characters: 1000 characters with 11 controls gives 1100 > 1000, which
    // is binary; with 10 controls it gives 1000, which is text.
    const auto head = bytes.substr (0, 65536);
    size_t characters = 0;
    size_t controls = 0;
    const auto count = [&] (uint32_t c) { ++characters; controls += isControl (c) ? 1 : 0; };
    // The two mark bytes are skipped before decoding. Without a mark, guessUtf16ByteOrder may
    // still pick an order. Otherwise each byte counts as one character.
    if (const auto marked = utf16ByteOrderFromMark (head))
        forEachUtf16CodePoint (head.substr (2), *marked, count);
    else if (const auto guessed = guessUtf16ByteOrder (head))
        forEachUtf16CodePoint (head, *guessed, count);
    else
        for (char c : head)
            count (static_cast<unsigned char> (c));
    return controls * 100 > characters;
}

bool readZipDocument (std::unique_ptr<juce::InputStream> stream, const juce::File& file, juce::String& text,
                      juce::String& error)
{
    // The ZipFile takes over the released stream and deletes it when done.
    juce::ZipFile zip (stream.release(), true);
    // No entries is taken as unreadable, which includes an archive with only an end record.
    if (zip.getNumEntries() == 0)
    {
        error = "The document " + quoted (file) + " is damaged: it is not a readable ZIP archive.";
        return false;
    }
    // DOCX is tested first, so an archive holding both entries is read as DOCX.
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

// Any status other than ok gives the same sentence, whether TXT.rtf is missing, too large or not a
// regular file.
bool readRtfd (const juce::File& package, juce::String& text, juce::String& error)
{
    // An RTFD package keeps its text in TXT.rtf beside the pictures.
    const auto rtf = package.getChildFile ("TXT.rtf");
    const auto bytes = platform::readRegularFile (rtf, maxRichDocumentBytes);
    if (bytes.status != platform::RegularFileStatus::ok)
    {
        error = "The RTFD package " + quoted (package) + " has no readable text (TXT.rtf).";
        return false;
    }
    const auto read = rtfText (bytes.bytes);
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
    // Cleared first, so every failure leaves text empty.
    text.clear();
    // Packages are folders; only a ".rtfd" folder (in any letter case) is accepted.
    if (file.isDirectory())
    {
        if (file.getFileExtension().equalsIgnoreCase (".rtfd"))
            return readRtfd (file, text, error);
        error = quoted (file) + " is a folder, not a document.";
        return false;
    }
    // Pipes and devices are refused without waiting for a writer; an archive
    // is read entry by entry whatever its size, anything else whole.
    platform::RegularFileRead opened;
    // No size limit is set here. The size test comes after the signature test, so a ZIP larger
    // than maxRichDocumentBytes still reaches readZipDocument.
    auto stream = platform::openRegularFile (file, std::numeric_limits<int64_t>::max(), opened);
    if (stream == nullptr)
    {
        error = platform::refusalSentence (quoted (file), opened, "a document", maxRichDocumentBytes);
        return false;
    }

    // The buffer starts zeroed, so a file shorter than eight bytes leaves zeros that match no
    // signature.
    char magic[8] {};
    stream->read (magic, static_cast<int> (sizeof (magic)));
    const std::string_view head (magic, sizeof (magic));

    // Both ZIP signatures lead to the archive reader. The stream is rewound because the eight
    // signature bytes have already been consumed.
    if (startsWith (head, "PK\x03\x04") || startsWith (head, std::string_view ("PK\x05\x06", 4)))
    {
        stream->setPosition (0);
        return readZipDocument (std::move (stream), file, text, error);
    }
    // This signature gets the Word 97-2004 sentence and is never read further.
    if (startsWith (head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    {
        error = "Word 97-2004 documents cannot be read on this system. Open " + quoted (file)
              + " in a word processor, save it as DOCX, RTF or plain text, and import that file.";
        return false;
    }

    const int64_t size = opened.size;
    if (size > maxRichDocumentBytes)
    {
        error = "The document " + quoted (file) + " is too large to hold lyrics ("
              + juce::String (static_cast<double> (size) / (1024.0 * 1024.0), 1) + " MB).";
        return false;
    }
    std::string content (static_cast<size_t> (size), '\0');
    stream->setPosition (0);
    // A short read shrinks content to the bytes actually read, and a negative result leaves it
    // empty. The cast to int holds because size is at most 256 MB here.
    content.resize (static_cast<size_t> (std::max (0, stream->read (content.data(), static_cast<int> (size)))));
    const std::string_view bytes (content);

    // RTF is tried first whatever the extension, so a ".doc" holding RTF reads. rtfText itself
    // allows leading whitespace.
    if (const auto rtf = rtfText (bytes))
    {
        text = *rtf;
        return true;
    }
    if (startsWith (bytes, "bplist00"))
    {
        // Only binary plists reach webArchiveHtml; one without a page fails with its own sentence.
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
    // Markup found by looksLikeHtml is read under any extension. A ".html" or ".htm" without
    // markup is still read unless looksBinary refuses it.
    if (looksLikeHtml (bytes) || ((extension == ".html" || extension == ".htm") && ! looksBinary (bytes)))
    {
        text = htmlText (bytes);
        return true;
    }

    error = "The file " + quoted (file) + " is not " + expectedKind (file) + ".";
    return false;
}

} // namespace cvt::tunewright::DocumentText
