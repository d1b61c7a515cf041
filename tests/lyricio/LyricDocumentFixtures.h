// Documents as people have them, made by the tests: small PDFs written by
// hand (text pages in Helvetica, and "scanned" pages that hold only an
// image), ZIP archives (DOCX, ODT, Pages) from named entries, and a file of
// random bytes. Shared by the document importer tests and the document text
// readers' tests.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace cvt::tunewright::test
{

struct PdfPage
{
    std::vector<std::string> lines;  // UTF-8; characters of Latin-1 only
    bool scannedImage = false;       // an image where the text would be
};

// A PDF string literal in WinAnsi bytes, with ( ) \ escaped.
inline std::string pdfString (const std::string& utf8)
{
    std::string out = "(";
    const auto text = juce::String::fromUTF8 (utf8.c_str());
    for (auto c : text)
    {
        if (c == '(' || c == ')' || c == '\\')
        {
            out += '\\';
            out += static_cast<char> (c);
        }
        else if (c < 0x80)
            out += static_cast<char> (c);
        else
        {
            char octal[8];
            std::snprintf (octal, sizeof (octal), "\\%03o", static_cast<unsigned> (c) & 0xFF);
            out += octal;
        }
    }
    return out + ")";
}

// A complete PDF 1.4 file: catalog, page tree, Helvetica with WinAnsi
// encoding (bytes 1 and 2 set the ligatures fi and fl), one uncompressed content stream per page and a correct xref.
inline std::string makePdf (const std::vector<PdfPage>& pages)
{
    std::vector<std::string> objects;  // object i + 1
    objects.push_back ("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back ("");  // the page tree, once the pages are numbered
    // Codes 1 and 2 are the typeset ligatures "fi" and "fl".
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                       "/BaseEncoding /WinAnsiEncoding /Differences [1 /fi 2 /fl] >> >>");

    std::string kids;
    for (const auto& page : pages)
    {
        std::string content;
        std::string resources = "/Font << /F1 3 0 R >>";
        if (page.scannedImage)
        {
            // A 4 x 4 grey image stretched over the page: pixels, no text.
            const std::string pixels (16, '\x80');
            objects.push_back ("<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 16 >>\nstream\n"
                               + pixels + "\nendstream");
            resources += " /XObject << /Im1 " + std::to_string (objects.size()) + " 0 R >>";
            content = "q 468 0 0 648 72 72 cm /Im1 Do Q\n";
        }
        else
        {
            content = "BT /F1 14 Tf 18 TL 72 720 Td\n";
            for (const auto& line : page.lines)
                content += pdfString (line) + " Tj T*\n";
            content += "ET\n";
        }
        objects.push_back ("<< /Length " + std::to_string (content.size()) + " >>\nstream\n" + content + "endstream");
        const auto contentNumber = objects.size();
        objects.push_back ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources
                           + " >> /Contents " + std::to_string (contentNumber) + " 0 R >>");
        kids += std::to_string (objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string (pages.size()) + " >>";

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back (pdf.size());
        pdf += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets)
    {
        char entry[24];
        std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string (xref)
         + "\n%%EOF\n";
    return pdf;
}

inline juce::File writeBytes (const juce::File& file, const std::string& bytes)
{
    // Not File::replaceWithData: given no bytes it deletes the file.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    out.write (bytes.data(), bytes.size());
    return file;
}

using ArchiveEntries = std::vector<std::pair<juce::String, std::string>>;

inline std::string zipBytes (const ArchiveEntries& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), 6, name, juce::Time (2024, 0, 1, 12, 0));
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

inline juce::File writeZip (const juce::File& file, const ArchiveEntries& entries)
{
    return writeBytes (file, zipBytes (entries));
}

// A DOCX as Word saves it, around the given body XML (the children of w:body).
inline ArchiveEntries docxEntries (const std::string& bodyXml)
{
    return {
        { "[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>" },
        { "_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>" },
        { "word/document.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>"
              + bodyXml + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>" },
    };
}

// An ODT as LibreOffice saves it, around the given office:text XML.
inline ArchiveEntries odtEntries (const std::string& textXml)
{
    return {
        { "mimetype", "application/vnd.oasis.opendocument.text" },
        { "META-INF/manifest.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
          "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
          "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>" },
        { "content.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\">"
          "<office:font-face-decls/><office:automatic-styles><style:style xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" style:name=\"P1\">Hidden style text</style:style></office:automatic-styles>"
          "<office:body><office:text><text:sequence-decls><text:sequence-decl text:display-outline-level=\"0\" text:name=\"Illustration\"/></text:sequence-decls>"
              + textXml + "</office:text></office:body></office:document-content>" },
    };
}

// Random bytes from a fixed seed, written in 1 MB blocks.
inline juce::File writeJunk (const juce::File& file, int64_t bytes, int64_t seed = 1234)
{
    juce::Random random (seed);
    file.deleteFile();
    juce::FileOutputStream out (file);
    std::vector<char> block (1 << 20);
    for (int64_t written = 0; written < bytes;)
    {
        const auto n = static_cast<size_t> (std::min<int64_t> (bytes - written, static_cast<int64_t> (block.size())));
        for (size_t i = 0; i < n; i += 4)
        {
            const int value = random.nextInt();
            std::memcpy (block.data() + i, &value, std::min<size_t> (4, n - i));
        }
        out.write (block.data(), n);
        written += static_cast<int64_t> (n);
    }
    return file;
}

} // namespace cvt::tunewright::test
