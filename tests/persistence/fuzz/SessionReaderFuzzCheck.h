// What the session reader promises for any bytes a session file may hold:
// no crash or undefined behaviour (the fuzzer's sanitizers watch), a sentence
// for every refusal, and a session it accepts written back as JSON that it
// reads again to the same session. Used by the session reader fuzzer and by
// the replay of its regression corpus in the normal test run.
#pragma once

#include "persistence/SessionFileText.h"
#include "persistence/SessionSerializer.h"

#include <cstdint>
#include <string>

namespace cvt::tunewright::fuzz
{

// Empty when every promise holds, else the one that broke.
inline std::string checkSessionBytes (const uint8_t* data, size_t size)
{
    // Decoded as a session file's bytes are when it is read from the disk.
    const auto text = persistence::persistedTextFromBytes ({ reinterpret_cast<const char*> (data), size });

    SessionSnapshotData snapshot;
    juce::String error;
    if (! SessionSerializer::fromJson (text, snapshot, error))
        return error.isEmpty() ? "a refusal without a sentence" : "";

    const auto first = SessionSerializer::toJson (snapshot);
    SessionSnapshotData again;
    if (! SessionSerializer::fromJson (first, again, error))
        return "what was written does not read back: " + error.toStdString();
    if (SessionSerializer::toJson (again) != first)
        return "what was written reads back to another session";
    return {};
}

} // namespace cvt::tunewright::fuzz
