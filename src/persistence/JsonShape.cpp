// One pass over the JSON text; see JsonShape.h.
#include "persistence/JsonShape.h"

#include <unordered_set>
#include <vector>

namespace cvt::tunewright::persistence
{

juce::String jsonShapeProblem (std::string_view text, const JsonShapeLimits& limits)
{
    struct Container
    {
        bool isObject = false;
        int keys = 0;
    };
    std::vector<Container> open;
    std::unordered_set<std::string_view> keyNames;
    int64_t elements = 0;
    std::string_view lastString;
    bool afterString = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"' || c == '\'')
        {
            const size_t start = i + 1;
            size_t end = start;
            while (end < text.size() && text[end] != c)
                end += text[end] == '\\' ? 2 : 1;
            if (end >= text.size())
                break;  // unterminated: the parser refuses it
            lastString = text.substr (start, end - start);
            afterString = true;
            i = end;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;

        if (c == ':' && afterString && ! open.empty() && open.back().isObject)
        {
            if (++open.back().keys > limits.maxKeysPerObject)
                return "an object has more than " + juce::String (limits.maxKeysPerObject) + " keys.";
            keyNames.insert (lastString);
            if (keyNames.size() > static_cast<size_t> (limits.maxDistinctKeys))
                return "it uses more than " + juce::String (limits.maxDistinctKeys) + " different key names.";
        }
        else if (c == '{' || c == '[')
        {
            if (static_cast<int> (open.size()) >= limits.maxNesting)
                return "nesting is deeper than " + juce::String (limits.maxNesting) + " levels.";
            open.push_back ({ c == '{', 0 });
            ++elements;
        }
        else if ((c == '}' || c == ']') && ! open.empty())
        {
            open.pop_back();
        }
        else if (c == ',')
        {
            ++elements;
        }
        if (elements > limits.maxElements)
            return "it holds more than " + juce::String (limits.maxElements) + " values.";
        afterString = false;
    }
    return {};
}

} // namespace cvt::tunewright::persistence
