#include "app/OpenRequests.h"

#include "persistence/SessionSerializer.h"

namespace cvt::tunewright::openrequests
{
namespace
{
const char* const extension = ".open";
}

juce::File defaultFolder()
{
    return SessionSerializer::getDefaultAutosaveFile().getSiblingFile ("open-requests");
}

bool post (const juce::File& folder, const juce::StringArray& paths)
{
    if (! folder.createDirectory())
        return false;
    // Named by time, so that taking them in name order keeps their order; the
    // random part keeps two starts in the same millisecond apart.
    const auto name = juce::String (juce::Time::currentTimeMillis()).paddedLeft ('0', 16) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto partial = folder.getChildFile (name + ".part");
    if (! partial.replaceWithText (paths.joinIntoString ("\n"), false, false, "\n"))
        return false;
    if (partial.moveFileTo (folder.getChildFile (name + extension)))
        return true;
    partial.deleteFile();
    return false;
}

std::vector<juce::StringArray> takeAll (const juce::File& folder)
{
    std::vector<juce::StringArray> requests;
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension);
    files.sort();
    for (const auto& file : files)
    {
        juce::StringArray paths;
        paths.addLines (file.loadFileAsString());
        paths.removeEmptyStrings();
        if (file.deleteFile())   // a request that cannot be removed would be opened again and again
            requests.push_back (paths);
    }
    return requests;
}

} // namespace cvt::tunewright::openrequests
