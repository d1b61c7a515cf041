#include "app/NamedLoops.h"

#include <algorithm>

namespace cvt::tunewright
{

juce::String nextLoopName (const std::vector<NamedLoop>& loops)
{
    for (int number = (int) loops.size() + 1;; ++number)
    {
        const auto name = "Loop " + juce::String (number);
        if (std::none_of (loops.begin(), loops.end(), [&] (const NamedLoop& loop) { return loop.name == name; }))
            return name;
    }
}

juce::String cleanLoopName (const juce::String& name)
{
    constexpr int longest = 60;
    return name.replaceCharacters ("\r\n\t", "   ").trim().substring (0, longest).trim();
}

bool isValidLoopIndex (const std::vector<NamedLoop>& loops, int index) noexcept
{
    return index >= 0 && (size_t) index < loops.size();
}

} // namespace cvt::tunewright
