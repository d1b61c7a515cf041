// The schema version a session file declares.
#include "persistence/SessionSchemaVersion.h"

#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"

namespace cvt::tunewright::persistence
{

std::optional<int64_t> declaredSchemaVersion (const juce::DynamicObject& root)
{
    const auto* identity = asObject (root.getProperty (keys::identity));
    const juce::DynamicObject& holder = hasKey (identity, keys::schemaVersion) ? *identity : root;
    if (! holder.hasProperty (keys::schemaVersion))
        return std::nullopt;
    return int64Of (holder.getProperty (keys::schemaVersion));
}

bool isReadableSessionText (const juce::String& text)
{
    juce::var parsed;
    juce::String reason;
    if (! parseJsonObject (text, parsed, reason))
        return false;
    return isReadableSchemaVersion (declaredSchemaVersion (*asObject (parsed)).value_or (0));
}

} // namespace cvt::tunewright::persistence
