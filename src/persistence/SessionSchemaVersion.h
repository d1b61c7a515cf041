// Where a session file declares its schema version, whether this build reads
// it, and what is true when it does not: a damaged version field, or a file
// saved by a newer Tunewright (the only case where updating helps). Used by
// the session reader, by saving (a replaced file is backed up only when it is
// readable, and kept aside when a newer Tunewright saved it) and by loading
// with recovery.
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

// The Tunewright version of this build ("0.2.0").
juce::String thisTunewrightVersion();

// Dotted version numbers compared part by part ("0.10.0" after "0.9.2");
// anything after the numbers ("-beta") is ignored. None when either is not a
// version number.
std::optional<int> compareTunewrightVersions (const juce::String& a, const juce::String& b);

struct SchemaVersionCheck
{
    enum class Verdict
    {
        readable,
        missing,       // no version field
        notAVersion,   // 0, negative, or not a number
        contradicted,  // above this build's, but saved by this or an older Tunewright (or by none it names)
        newer          // saved by a newer Tunewright
    };
    Verdict verdict = Verdict::readable;
    int64_t version = 0;
    juce::String declaredText;  // the version field's value as JSON text
    juce::String savedBy;  // the file's "appVersion", possibly empty
};

SchemaVersionCheck checkSchemaVersion (const juce::DynamicObject& root);

// The sentence for a verdict other than readable: what is wrong and, for a
// newer file, that updating Tunewright opens it.
juce::String schemaVersionProblem (const SchemaVersionCheck& check);

// The text is a JSON object of a readable version: exactly when
// SessionSerializer::fromJson succeeds, without building the snapshot.
bool isReadableSessionText (const juce::String& text);

// The text is a session saved by a newer Tunewright; its version is put in
// savedBy.
bool isFromNewerTunewright (const juce::String& text, juce::String& savedBy);

} // namespace cvt::tunewright::persistence
