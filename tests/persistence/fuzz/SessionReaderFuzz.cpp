// libFuzzer target for the session reader: any bytes, decoded as a session
// file's text is, must be read without a crash or undefined behaviour, and what
// the reader accepts must write out as JSON that reads back to the same
// session (the second writing equals the first). Built by build_fuzz.sh beside
// this file, not by the normal build.
#include "persistence/SessionSerializer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace cvt::tunewright;
    const auto text = juce::String::createStringFromData (data, (int) size);

    SessionSnapshotData snapshot;
    juce::String error;
    if (! SessionSerializer::fromJson (text, snapshot, error))
    {
        if (error.isEmpty())
            std::abort();  // every failure must say why
        return 0;
    }

    const auto first = SessionSerializer::toJson (snapshot);
    SessionSnapshotData again;
    if (! SessionSerializer::fromJson (first, again, error))
        std::abort();  // what we write must always read back
    if (SessionSerializer::toJson (again) != first)
        std::abort();  // and read back to the same session
    return 0;
}
