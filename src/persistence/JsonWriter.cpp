// The persistence files' JSON writer.
#include "persistence/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace cvt::tunewright::persistence
{

namespace
{
constexpr int indentStep = 2;

void appendNewLine (std::string& out, int indent)
{
    out += "\r\n";
    out.append (static_cast<size_t> (indent), ' ');
}

void appendString (std::string& out, const juce::String& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
                else
                {
                    out += static_cast<char> (c);  // UTF-8 bytes as they are
                }
        }
    }
    out += '"';
}

void appendInteger (std::string& out, juce::int64 value)
{
    char buffer[32];
    const auto end = std::to_chars (buffer, buffer + sizeof (buffer), value).ptr;
    out.append (buffer, end);
}

// 15 significant digits: floats widened to double come back exactly, and no
// digits of binary noise are written. Integral values keep a ".0" so that they
// read back as numbers with a fraction, as they were.
void appendDouble (std::string& out, double value)
{
    if (! std::isfinite (value))
    {
        out += "null";
        return;
    }
    char buffer[64];
    auto end = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 15).ptr;
    std::string_view written (buffer, static_cast<size_t> (end - buffer));
    const auto point = written.find ('.');
    if (written.find ('e') == std::string_view::npos && point != std::string_view::npos && written.size() - point - 1 > 15)
    {
        end = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::scientific, 14).ptr;
        written = std::string_view (buffer, static_cast<size_t> (end - buffer));
    }
    out.append (written);
    if (written.find_first_of (".e") == std::string_view::npos)
        out += ".0";
}

bool isContainer (const juce::var& value)
{
    return value.isArray() || value.getDynamicObject() != nullptr;
}

// Records of plain values (words, chords, stems) stand on one line each: a
// session holds thousands of them, and a line per key would make the file
// several times larger and slower to read, with nothing gained for a reader.
bool holdsOnlyPlainValues (const juce::NamedValueSet& properties)
{
    for (const auto& property : properties)
        if (isContainer (property.value))
            return false;
    return true;
}

void appendValue (std::string& out, const juce::var& value, int indent)
{
    if (value.isString())
        appendString (out, value.toString());
    else if (value.isBool())
        out += static_cast<bool> (value) ? "true" : "false";
    else if (value.isInt() || value.isInt64())
        appendInteger (out, static_cast<juce::int64> (value));
    else if (value.isDouble())
        appendDouble (out, static_cast<double> (value));
    else if (const auto* array = value.getArray())
    {
        if (array->isEmpty())
        {
            out += "[]";
            return;
        }
        out += '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ',';
            appendNewLine (out, indent + indentStep);
            appendValue (out, array->getReference (i), indent + indentStep);
        }
        appendNewLine (out, indent);
        out += ']';
    }
    else if (const auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        if (properties.isEmpty())
        {
            out += "{}";
            return;
        }
        const bool oneLine = holdsOnlyPlainValues (properties);
        out += '{';
        bool first = true;
        for (const auto& property : properties)
        {
            if (! first)
                out += oneLine ? ", " : ",";
            first = false;
            if (! oneLine)
                appendNewLine (out, indent + indentStep);
            appendString (out, property.name.toString());
            out += ": ";
            appendValue (out, property.value, indent + indentStep);
        }
        if (! oneLine)
            appendNewLine (out, indent);
        out += '}';
    }
    else
    {
        out += "null";  // void, undefined, methods and binary data have no JSON form
    }
}
} // namespace

juce::String formatJson (const juce::var& value)
{
    std::string out;
    out.reserve (1 << 16);
    appendValue (out, value, 0);
    return juce::String::fromUTF8 (out.data(), static_cast<int> (out.size()));
}

} // namespace cvt::tunewright::persistence
