// The schema version a session file declares, and what to say when it is not
// one this build reads.
#include "persistence/SessionSchemaVersion.h"

#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"

#ifndef JucePlugin_VersionString
 #define JucePlugin_VersionString "0.2.0"  // builds outside CMake (the fuzzers' scripts)
#endif

namespace cvt::tunewright::persistence
{

namespace
{
// Identity wins when it has the key, even if the root also holds one.
const juce::DynamicObject& versionHolder (const juce::DynamicObject& root)
{
    const auto* identity = asObject (root.getProperty (keys::identity));
    return hasKey (identity, keys::schemaVersion) ? *identity : root;
}

// Parses up to 8 dot-separated digit runs of 1 to 9 digits each and stops at the first other
// character. For example, "0.10.0-beta" gives 0, 10, 0; "1..2" gives only 1; "v1" or blank text
// gives none.
std::optional<std::vector<int64_t>> versionParts (const juce::String& text)
{
    std::vector<int64_t> parts;
    auto rest = text.trim();
    while (rest.isNotEmpty() && parts.size() < 8)
    {
        const auto digits = rest.initialSectionContainingOnly ("0123456789");
        // A run longer than 9 digits ends parsing but keeps the parts before it, and each kept
        // part stays below one billion.
        if (digits.isEmpty() || digits.length() > 9)
            break;
        parts.push_back (digits.getLargeIntValue());
        rest = rest.substring (digits.length());
        if (! rest.startsWithChar ('.'))
            break;
        rest = rest.substring (1);
    }
    if (parts.empty())
        return std::nullopt;
    return parts;
}
} // namespace

std::optional<int64_t> declaredSchemaVersion (const juce::DynamicObject& root)
{
    const auto& holder = versionHolder (root);
    if (! holder.hasProperty (keys::schemaVersion))
        return std::nullopt;
    return int64Of (holder.getProperty (keys::schemaVersion));
}

juce::String thisTunewrightVersion()
{
    return JucePlugin_VersionString;
}

std::optional<int> compareTunewrightVersions (const juce::String& a, const juce::String& b)
{
    const auto x = versionParts (a);
    const auto y = versionParts (b);
    if (! x || ! y)
        return std::nullopt;
    // The shorter list is padded with zeros, so "1.2" equals "1.2.0". In "0.10.0" against "0.9.2",
    // the second parts compare 10 to 9, giving 1.
    for (size_t i = 0; i < std::max (x->size(), y->size()); ++i)
    {
        const auto p = i < x->size() ? (*x)[i] : 0;
        const auto q = i < y->size() ? (*y)[i] : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

SchemaVersionCheck checkSchemaVersion (const juce::DynamicObject& root)
{
    using Verdict = SchemaVersionCheck::Verdict;
    SchemaVersionCheck check;
    const auto* identity = asObject (root.getProperty (keys::identity));
    // savedBy comes only from identity's appVersion and stays empty when identity or the key is
    // missing.
    check.savedBy = textOf (valueOf (identity, keys::appVersion));

    const auto declared = declaredSchemaVersion (root);
    // A missing field records version 0, and the verdict below still tells it apart from a stored
    // 0.
    check.version = declared.value_or (0);
    if (declared)
    {
        // As the file has it, shortened: a damaged field may hold anything.
        const auto raw = juce::JSON::toString (versionHolder (root).getProperty (keys::schemaVersion), true);
        // Kept to 40 characters plus "..." so a damaged field cannot flood the message.
        check.declaredText = raw.length() > 40 ? raw.substring (0, 40) + "..." : raw;
    }
    if (! declared)
        check.verdict = Verdict::missing;
    else if (check.version < oldestSessionSchemaVersion)
        check.verdict = Verdict::notAVersion;
    else if (check.version <= currentSessionSchemaVersion)
        check.verdict = Verdict::readable;
    else
    {
        // One flipped bit turns a 2 into a 3 (or a 6); only the Tunewright
        // named as the writer tells a newer file from a damaged one.
        const auto order = compareTunewrightVersions (check.savedBy, thisTunewrightVersion());
        // Newer only when appVersion parses and is strictly greater than this build's version.
        // Equal, older, unparseable or empty all give contradicted.
        check.verdict = order && *order > 0 ? Verdict::newer : Verdict::contradicted;
    }
    return check;
}

juce::String schemaVersionProblem (const SchemaVersionCheck& check)
{
    using Verdict = SchemaVersionCheck::Verdict;
    const auto version = juce::String (check.version);
    const auto ours = juce::String (currentSessionSchemaVersion);
    switch (check.verdict)
    {
        case Verdict::readable:
            return {};
        case Verdict::missing:
            return "Damaged session file: it has no version field.";
        case Verdict::notAVersion:
            return "Damaged session file: its version field holds no valid version (" + check.declaredText + ").";
        case Verdict::contradicted:
            // The wording depends on whether appVersion parses as a version at all.
            if (versionParts (check.savedBy))
                return "Damaged session file: its version field says " + version + ", but it was saved by Tunewright "
                     + check.savedBy + ", which writes version " + ours + " at most.";
            return "Damaged session file: its version field says " + version
                 + ", but it names no newer Tunewright that saved it.";
        case Verdict::newer:
            break;
    }
    return "This session was saved by a newer Tunewright (" + check.savedBy + ", session version " + version
         + "); this is Tunewright " + thisTunewrightVersion() + ". Update Tunewright to open it.";
}

bool isReadableSessionText (const juce::String& text)
{
    juce::var parsed;
    juce::String reason;
    if (! parseJsonObject (text, parsed, reason))
        return false;
    // The same parse and version check that fromJson runs, without building a snapshot.
    return checkSchemaVersion (*asObject (parsed)).verdict == SchemaVersionCheck::Verdict::readable;
}

bool isFromNewerTunewright (const juce::String& text, juce::String& savedBy)
{
    juce::var parsed;
    juce::String reason;
    if (! parseJsonObject (text, parsed, reason))
        return false;
    const auto check = checkSchemaVersion (*asObject (parsed));
    if (check.verdict != SchemaVersionCheck::Verdict::newer)
        return false;
    // savedBy is written only when the result is true.
    savedBy = check.savedBy;
    return true;
}

} // namespace cvt::tunewright::persistence
