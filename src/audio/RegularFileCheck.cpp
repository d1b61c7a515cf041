/*
 * Classifies a path with stat(), which follows symbolic links, and returns an empty string for a
 * regular file or a loadMessages sentence naming a folder, pipe, socket or device; a failed stat
 * gives the cannot-open message.
 */
#include "audio/RegularFileCheck.h"

#include "audio/AudioLoadMessages.h"

#include <sys/stat.h>

namespace cvt::tunewright
{

juce::String regularFileProblem (const juce::File& file)
{
    // stat() follows symbolic links: a link to a song is the song.
    struct stat info {};
    const auto name = file.getFileName();
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return loadMessages::cannotOpen (name);
    if (S_ISREG (info.st_mode))
        return {};
    if (S_ISDIR (info.st_mode))
        return loadMessages::folder (name);
    if (S_ISFIFO (info.st_mode))
        return loadMessages::notRegularFile (name, "a named pipe");
    if (S_ISSOCK (info.st_mode))
        return loadMessages::notRegularFile (name, "a socket");
    return loadMessages::notRegularFile (name, "a device");
}

} // namespace cvt::tunewright
