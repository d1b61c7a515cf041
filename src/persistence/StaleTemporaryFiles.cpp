// Removal of temporary files of writes that never finished.
#include "persistence/StaleTemporaryFiles.h"

#include "persistence/SessionSerializer.h"

namespace cvt::tunewright::persistence
{

namespace
{
// Taken while the program's static objects are made, before main().
const juce::Time startedAt = juce::Time::getCurrentTime();
const juce::RelativeTime clockMargin = juce::RelativeTime::seconds (2.0);

bool isHexDigits (const juce::String& text, int count)
{
    return text.length() == count && text.containsOnly ("0123456789abcdef");
}

// The names whose temporaries belong to a write of file.
juce::StringArray ownedNames (const juce::File& file)
{
    juce::StringArray names { file.getFileName(), SessionSerializer::getBackupFileFor (file).getFileName() };
    for (int n = 1; n <= SessionSerializer::maxNewerTunewrightCopies; ++n)
        names.add (SessionSerializer::getNewerTunewrightCopyFor (file, n).getFileName());
    return names;
}
} // namespace

juce::Time runningCopyStartTime()
{
    return startedAt;
}

bool isTemporaryNameOf (const juce::String& name, const juce::String& targetName)
{
    const auto atomic = "." + targetName + ".tmp.";
    if (name.startsWith (atomic))
        return isHexDigits (name.substring (atomic.length()), 8);
    const auto cache = targetName + ".tmp.";
    if (name.startsWith (cache))
    {
        const auto digits = name.substring (cache.length());
        return digits.isNotEmpty() && digits.containsOnly ("0123456789");
    }
    return false;
}

int removeStaleTemporaryFiles (const juce::File& file, juce::Time before)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return 0;
    const auto names = ownedNames (file);
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.tmp.*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        const bool owned = std::any_of (names.begin(), names.end(),
                                        [&name] (const juce::String& target) { return isTemporaryNameOf (name, target); });
        // File times come from the kernel's coarse clock, a few milliseconds
        // behind the one `before` was read from: a write made just after the
        // start could look older than it. Leftovers younger than the margin
        // wait for the next start.
        if (owned && entry.getModificationTime() < before - clockMargin && entry.getFile().deleteFile())
            ++removed;
    }
    return removed;
}

} // namespace cvt::tunewright::persistence
