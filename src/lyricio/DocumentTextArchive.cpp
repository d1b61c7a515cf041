// ZIP entries and XML of document archives; see DocumentTextArchive.h.
#include "lyricio/DocumentTextArchive.h"

#include "document/Utf8CodePoints.h"

namespace cvt::tunewright::DocumentText
{

namespace
{
// How deep the elements nest, counted from the tags without a full parse;
// stops counting once the limit is passed.
int xmlNestingDepth (std::string_view xml, int limit)
{
    int depth = 0;
    int deepest = 0;
    for (size_t i = 0; i + 1 < xml.size(); ++i)
    {
        if (xml[i] != '<')
            continue;
        const char next = xml[i + 1];
        if (next == '/')
        {
            depth = std::max (0, depth - 1);
            continue;
        }
        if (next == '!' || next == '?')
            continue;
        const auto close = xml.find ('>', i + 1);
        if (close == std::string_view::npos)
            break;
        if (xml[close - 1] != '/')
        {
            deepest = std::max (deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
        i = close;
    }
    return deepest;
}

// JUCE's parser drops text that is only white space in front of a tag, even
// when asked to keep such text; a word processor's run holding one space
// (<w:t xml:space="preserve"> </w:t>) would lose it and join two words.
// Writing the first character of such text as a character reference makes
// the parser read it as text. The prolog before the root element is left
// alone.
std::string keepWhiteSpaceText (std::string_view xml)
{
    size_t root = 0;
    for (;;)
    {
        root = xml.find ('<', root);
        if (root == std::string_view::npos || root + 1 >= xml.size())
            return std::string (xml);
        if (xml[root + 1] != '?' && xml[root + 1] != '!')
            break;
        ++root;
    }

    std::string out (xml.substr (0, root));
    out.reserve (xml.size() + xml.size() / 16);
    size_t pos = root;
    while (pos < xml.size())
    {
        const auto close = xml.find ('>', pos);
        if (close == std::string_view::npos)
        {
            out.append (xml.substr (pos));
            break;
        }
        out.append (xml.substr (pos, close + 1 - pos));
        const auto next = xml.find ('<', close + 1);
        const auto text = xml.substr (close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1);
        if (! text.empty() && next != std::string_view::npos && text.find_first_not_of (" \t\r\n") == std::string_view::npos)
        {
            out += "&#" + std::to_string (static_cast<int> (text[0])) + ";";
            out.append (text.substr (1));
        }
        else
            out.append (text);
        if (next == std::string_view::npos)
            break;
        pos = next;
    }
    return out;
}

bool startsWith (std::string_view bytes, std::string_view prefix)
{
    return bytes.substr (0, prefix.size()) == prefix;
}
} // namespace

std::optional<std::string> readArchiveEntry (juce::ZipFile& zip, int index, size_t maxBytes)
{
    if (index < 0 || index >= zip.getNumEntries())
        return std::nullopt;
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr)
        return std::nullopt;

    // The size in the archive's directory may lie; the read limit does not.
    std::string bytes;
    char buffer[65536];
    for (;;)
    {
        const int read = in->read (buffer, static_cast<int> (sizeof (buffer)));
        if (read <= 0)
            break;
        if (bytes.size() + static_cast<size_t> (read) > maxBytes)
            return std::nullopt;
        bytes.append (buffer, static_cast<size_t> (read));
    }
    return bytes;
}

std::optional<std::string> readArchiveEntry (juce::ZipFile& zip, const juce::String& name, bool ignoreCase, size_t maxBytes)
{
    const int index = zip.getIndexOfFileName (name, ignoreCase);
    if (index < 0)
        return std::nullopt;
    return readArchiveEntry (zip, index, maxBytes);
}

std::unique_ptr<juce::XmlElement> parseDocumentXml (std::string_view bytes)
{
    juce::String text;
    if (startsWith (bytes, "\xFF\xFE") || startsWith (bytes, "\xFE\xFF"))
    {
        text = juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
    }
    else
    {
        if (startsWith (bytes, "\xEF\xBB\xBF"))
            bytes.remove_prefix (3);
        text = stringFromValidUtf8 (toValidUtf8 (bytes));
    }
    // Document formats declare no entities of their own; the parser would
    // expand nested ones without limit (a few hundred bytes can ask for
    // gigabytes).
    const auto utf8 = utf8Bytes (text);
    if (text.isEmpty() || utf8.find ("<!ENTITY") != std::string_view::npos || xmlNestingDepth (utf8, maxXmlDepth) > maxXmlDepth)
        return nullptr;

    juce::XmlDocument document (stringFromValidUtf8 (keepWhiteSpaceText (utf8)));
    document.setEmptyTextElementsIgnored (false);
    return document.getDocumentElement();
}

} // namespace cvt::tunewright::DocumentText
