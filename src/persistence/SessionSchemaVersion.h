// Where a session file declares its schema version and whether this build
// reads it. Used by the session reader, by saving (a replaced file is backed up
// only when it is readable) and by loading with recovery (a file from a newer
// build is never replaced by its backup).
#pragma once

#include "persistence/SessionSnapshotData.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright::persistence
{

// The "schemaVersion" of the "identity" object when it has the key, else of the
// root; none when neither has it.
std::optional<int64_t> declaredSchemaVersion (const juce::DynamicObject& root);

inline bool isReadableSchemaVersion (int64_t version)
{
    return version >= oldestSessionSchemaVersion && version <= currentSessionSchemaVersion;
}

// The text is a JSON object of a readable version: exactly when
// SessionSerializer::fromJson succeeds, without building the snapshot.
bool isReadableSessionText (const juce::String& text);

} // namespace cvt::tunewright::persistence
