// SessionSerializer::fromJson: reads session JSON of schema version 1 or 2.
// Only text that is not a JSON object and a version it cannot read fail; every
// missing, extra or mistyped key gives the default or a conversion, so a
// partly damaged file still yields whatever it holds.
#include "persistence/SessionSerializer.h"

#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"
#include "persistence/SessionDocumentJson.h"
#include "persistence/SessionSchemaVersion.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

namespace
{
using namespace persistence;

// Version 1 files kept transport and presentation keys at the top level, so
// those are looked up in their nested object first and in the root second.
struct TwoPlaces
{
    // May be null when the file has no such object; hasKey is handed it unchecked, and any key it
    // reports absent is read from root instead.
    const juce::DynamicObject* nested;
    const juce::DynamicObject& root;

    // A key counts as present if either place has it, so a caller that tests found first keeps its
    // default only when both places lack the key.
    bool found (const juce::Identifier& key) const { return hasKey (nested, key) || root.hasProperty (key); }

    // The nested object wins whenever it has the key, even if the root holds the same key too, so
    // a file with both layouts reads the nested value.
    juce::var get (const juce::Identifier& key) const
    {
        if (hasKey (nested, key))
            return nested->getProperty (key);
        return root.getProperty (key);
    }
};

void readIdentity (const juce::DynamicObject& identity, SessionSnapshotData& s)
{
    // The three identity strings the writer always emits are assigned outright, while appVersion
    // and the saved path are taken only when present, so their snapshot defaults survive an absent
    // key.
    s.sessionUuid = textOf (identity.getProperty (keys::sessionUuid));
    s.createdIso8601 = textOf (identity.getProperty (keys::createdIso8601));
    s.modifiedIso8601 = textOf (identity.getProperty (keys::modifiedIso8601));
    if (identity.hasProperty (keys::appVersion))
        s.appVersion = textOf (identity.getProperty (keys::appVersion));
    if (identity.hasProperty (keys::lastSavedSessionPath))
        s.lastSavedSessionPath = textOf (identity.getProperty (keys::lastSavedSessionPath));
    // The writer leaves savedAtEpochMs out when it is not positive, so an absent key keeps the
    // snapshot's default here.
    if (hasValue (&identity, keys::savedAtEpochMs))
        s.savedAtEpochMs = int64Of (identity.getProperty (keys::savedAtEpochMs));
}

void readSourceMedia (const juce::DynamicObject* media, const juce::DynamicObject& root, SessionSnapshotData& s)
{
    if (media != nullptr)
    {
        s.contentHash = textOf (media->getProperty (keys::contentHash));
        s.originalFileName = textOf (media->getProperty (keys::originalFileName));
        s.relativePath = textOf (media->getProperty (keys::relativePath));
        // Sample rate and channel count are accepted only when positive, so 0, a negative value or
        // a non-number keeps the defaults; numSamples is taken as given.
        if (const auto rate = doubleOf (media->getProperty (keys::sampleRate)); rate > 0.0)
            s.sampleRate = rate;
        if (const auto channels = int32Of (media->getProperty (keys::channels)); channels > 0)
            s.channels = channels;
        s.numSamples = int64Of (media->getProperty (keys::numSamples));
    }
    // Files without a source media object (version 1) keep the song path at the
    // top level; it is looked for there whether or not the object exists.
    s.songPath = textOf (valueOf (media, keys::path));
    if (s.songPath.isEmpty())
        s.songPath = textOf (root.getProperty (keys::path));
    if (s.songPath.isEmpty())
        s.songPath = textOf (root.getProperty (keys::songPath));
}

void readTransport (const TwoPlaces& transport, SessionSnapshotData& s)
{
    // Each key is looked up through TwoPlaces, nested object first and root second, so version 1
    // top-level keys still load.
    s.useStemMix = boolOf (transport.get (keys::useStemMix));
    s.speed = doubleOf (transport.get (keys::speed));
    // A speed of 0 or below becomes 1.0. Output gain works the same way, so a gain saved as 0
    // reads back as 1.0.
    if (s.speed <= 0.0)
        s.speed = 1.0;
    s.outputGain = floatOf (transport.get (keys::outputGain));
    if (s.outputGain <= 0.0f)
        s.outputGain = 1.0f;
    // A hand-edited value out of range is held to what the engine can play.
    s.transposeSemitones = std::clamp (int32Of (transport.get (keys::transposeSemitones)), -12, 12);
    const auto cents = doubleOf (transport.get (keys::transposeCents));
    // The finite check runs first because std::clamp passes NaN through unchanged. NaN or infinity
    // reads as 0, and a finite 73.5 is held to 50.
    s.transposeCents = std::isfinite (cents) ? std::clamp (cents, -50.0, 50.0) : 0.0;
    s.formantPreserved = boolOf (transport.get (keys::formantPreserved));
    // Playhead and transport loop bounds are taken as stored; unlike named loops, an empty or
    // reversed range is not rejected here.
    s.playheadSample = int64Of (transport.get (keys::playheadSample));
    s.loopStartSample = int64Of (transport.get (keys::loopStartSample));
    s.loopEndSample = int64Of (transport.get (keys::loopEndSample));
    s.loopEnabled = boolOf (transport.get (keys::loopEnabled));
}

void readAnalysis (const juce::DynamicObject& analysis, SessionSnapshotData& s)
{
    s.modelId = textOf (analysis.getProperty (keys::modelId));
    s.modelHash = textOf (analysis.getProperty (keys::modelHash));
    s.modelVersion = textOf (analysis.getProperty (keys::modelVersion));
    s.cacheKey = textOf (analysis.getProperty (keys::cacheKey));
    if (analysis.hasProperty (keys::preprocessing))
        s.preprocessing = textOf (analysis.getProperty (keys::preprocessing));
    if (analysis.hasProperty (keys::status))
        s.status = textOf (analysis.getProperty (keys::status));
    s.textRevision = int64Of (analysis.getProperty (keys::textRevision));

    // Only an integer value sets the optional slot. A missing key, a string or a floating-point
    // number leaves it unset, which the writer then omits.
    const auto& slot = analysis.getProperty (keys::lyricAnalysisStemSlot);
    if (slot.isInt() || slot.isInt64())
        s.lyricAnalysisStemSlot = int32Of (slot);
}

void readPresentation (const TwoPlaces& presentation, SessionSnapshotData& s)
{
    // Each found-guarded key keeps the snapshot default when neither place has it. A font size
    // must exceed 6, so 4.5 or 6 keeps the default.
    if (presentation.found (keys::selectedView))
        s.selectedView = textOf (presentation.get (keys::selectedView));
    if (presentation.found (keys::lyricFontSize))
        if (const auto size = floatOf (presentation.get (keys::lyricFontSize)); size > 6.0f)
            s.lyricFontSize = size;
    if (presentation.found (keys::followMode))
        s.followMode = boolOf (presentation.get (keys::followMode));
    if (presentation.found (keys::timelineZoom))
        if (const auto zoom = doubleOf (presentation.get (keys::timelineZoom)); zoom > 0.0)
            s.timelineZoom = zoom;
    // Unlike the other flags, automatic lyrics default to on when the key is absent; a stored
    // false stays false.
    s.autoLyricsEnabled = presentation.found (keys::autoLyricsEnabled)
                              ? boolOf (presentation.get (keys::autoLyricsEnabled))
                              : true;
    // Hue is taken unchecked. Brightness of 0 or below becomes 0.85.
    s.accentHue = floatOf (presentation.get (keys::accentHue));
    s.brightness = floatOf (presentation.get (keys::brightness));
    if (s.brightness <= 0.0f)
        s.brightness = 0.85f;
    s.presentationMode = presentation.found (keys::presentationMode)
                             && boolOf (presentation.get (keys::presentationMode));
    s.lyricWindowBounds = textOf (presentation.get (keys::lyricWindowBounds));
}

// Loops that no longer make sense (empty or reversed) are dropped; a plan or
// count-in edited out of range is held to what can run.
void readPractice (const juce::DynamicObject& practice, SessionSnapshotData& s)
{
    // aids refers into s.practice, so every value not read keeps that object's default.
    auto& aids = s.practice;
    if (const auto* loops = practice.getProperty (keys::namedLoops).getArray())
    {
        for (const auto& element : *loops)
        {
            const auto* object = asObject (element);
            // Non-object elements are skipped without counting. Once maxNamedLoops loops are kept,
            // every later element is skipped too.
            if (object == nullptr || aids.namedLoops.size() >= PracticeAidsData::maxNamedLoops)
                continue;
            NamedLoop loop { textOf (object->getProperty (keys::name)).trim(), int64Of (object->getProperty (keys::startSample)),
                             int64Of (object->getProperty (keys::endSample)) };
            // A loop must start at 0 or later and end strictly after its start. For example, start
            // 1000 and end 1000 is dropped, and so is start -5.
            if (loop.startSample < 0 || loop.endSample <= loop.startSample)
                continue;
            // The number counts kept loops, not file positions: if the first element was dropped
            // and the next two are kept unnamed, they become "Loop 1" and "Loop 2".
            if (loop.name.isEmpty())
                loop.name = "Loop " + juce::String ((int) aids.namedLoops.size() + 1);
            aids.namedLoops.push_back (std::move (loop));
        }
    }

    if (const auto* trainer = asObject (practice.getProperty (keys::loopTrainer)))
    {
        // The plan starts from the current one, so absent keys keep their values. Step and passes
        // use hasValue rather than a positive test, so 0 can be read for them.
        auto plan = aids.trainerPlan;
        // A speed or tempo of 0 is what a value that is no number reads as: the
        // default stays.
        if (const auto speed = doubleOf (trainer->getProperty (keys::startSpeed)); speed > 0.0)
            plan.startSpeed = speed;
        if (hasValue (trainer, keys::step))
            plan.step = doubleOf (trainer->getProperty (keys::step));
        if (hasValue (trainer, keys::passesPerStep))
            plan.passesPerStep = int32Of (trainer->getProperty (keys::passesPerStep));
        if (const auto speed = doubleOf (trainer->getProperty (keys::targetSpeed)); speed > 0.0)
            plan.targetSpeed = speed;
        // What is stored is the plan the LoopTrainer constructor gives back, not the values as
        // read.
        aids.trainerPlan = LoopTrainer (plan).plan();
        aids.trainerEnabled = boolOf (trainer->getProperty (keys::enabled));
    }

    if (const auto* countIn = asObject (practice.getProperty (keys::countIn)))
    {
        // The settings start from the current count-in, so an absent bpm or clicks key keeps its
        // value; inRange decides the stored result.
        auto settings = aids.countIn;
        settings.enabled = boolOf (countIn->getProperty (keys::enabled));
        if (const auto bpm = doubleOf (countIn->getProperty (keys::bpm)); bpm > 0.0)
            settings.bpm = bpm;
        if (hasValue (countIn, keys::clicks))
            settings.clicks = int32Of (countIn->getProperty (keys::clicks));
        // A count-in saved before it could follow the song kept to its chosen tempo.
        settings.atSongTempo = hasValue (countIn, keys::atSongTempo) && boolOf (countIn->getProperty (keys::atSongTempo));
        aids.countIn = inRange (settings);
    }
}

void readStems (const juce::var& value, SessionSnapshotData& s)
{
    const auto* elements = value.getArray();
    if (elements == nullptr)
        return;
    // Only the first sessionStemSlotCount elements are read. The slot follows array position, so a
    // non-object at index 1 leaves slot 1 at its default and the next object still goes to slot 2.
    const auto count = std::min (static_cast<size_t> (elements->size()), sessionStemSlotCount);
    for (size_t slot = 0; slot < count; ++slot)
    {
        const auto* object = asObject (elements->getReference (static_cast<int> (slot)));
        if (object == nullptr)
            continue;
        auto& stem = s.stems[slot];
        stem.name = textOf (object->getProperty (keys::name));
        stem.path = textOf (object->getProperty (keys::path));
        stem.relativePath = textOf (object->getProperty (keys::relativePath));
        stem.contentHash = textOf (object->getProperty (keys::contentHash));
        stem.sourceOffsetSamples = int64Of (object->getProperty (keys::sourceOffsetSamples));
        stem.numSamples = int64Of (object->getProperty (keys::numSamples));
        if (const auto rate = doubleOf (object->getProperty (keys::sourceSampleRate)); rate > 0.0)
            stem.sourceSampleRate = rate;
        stem.provenance = provenanceFromText (textOf (object->getProperty (keys::provenance)));
        stem.muted = boolOf (object->getProperty (keys::muted));
        stem.solo = boolOf (object->getProperty (keys::solo));
        stem.valid = boolOf (object->getProperty (keys::valid));
        // Gain is set only when present and has no floor, so a stored 0 stays 0, unlike output
        // gain.
        if (object->hasProperty (keys::gain))
            stem.gain = floatOf (object->getProperty (keys::gain));

        // The parallel arrays are kept in step with the stem fields; the writer ORs them back
        // together, so both forms carry the same state.
        s.stemPaths[slot] = stem.path;
        s.stemMuted[slot] = stem.muted;
        s.stemSoloed[slot] = stem.solo;
    }
}

void readDocument (const juce::DynamicObject& root, SessionSnapshotData& s)
{
    auto& document = s.document;
    // The fallback reads s.sampleRate, which readSourceMedia sets, so that reader must run before
    // this one.
    document.sourceSampleRate = doubleOf (root.getProperty (keys::sourceSampleRate));
    if (document.sourceSampleRate <= 0.0)
        document.sourceSampleRate = s.sampleRate;
    document.globalLyricOffsetSamples = int64Of (root.getProperty (keys::globalLyricOffsetSamples));
    if (root.hasProperty (keys::chordAnalyserId))
        document.chordAnalyserId = textOf (root.getProperty (keys::chordAnalyserId));

    // One budget variable is handed to both calls below: the lines first, then the candidate's
    // proposed lines.
    int64_t repairBudget = wordRangeRepairBudget;
    document.lines = linesFromSessionJson (root.getProperty (keys::lines), repairBudget);

    if (const auto* candidate = asObject (root.getProperty (keys::analysisCandidates)))
    {
        AlignmentCandidate read;
        read.songRevision = static_cast<uint64_t> (int64Of (candidate->getProperty (keys::songRevision)));
        read.textRevision = static_cast<uint64_t> (int64Of (candidate->getProperty (keys::textRevision)));
        read.stale = boolOf (candidate->getProperty (keys::stale));
        read.proposedLines = linesFromSessionJson (candidate->getProperty (keys::proposedLines), repairBudget);
        // A candidate whose proposed lines come out empty is dropped entirely, along with its
        // revisions and stale flag.
        if (! read.proposedLines.empty())
            document.analysisCandidate = std::move (read);
    }

    if (const auto* chords = root.getProperty (keys::chords).getArray())
    {
        // Storage is reserved for every element, though non-object elements are then skipped.
        document.chords.reserve (static_cast<size_t> (chords->size()));
        for (const auto& element : *chords)
            if (const auto* object = asObject (element))
                document.chords.push_back (chordFromSessionJson (*object));  // the file's order is kept
    }
}
} // namespace

bool SessionSerializer::fromJson (const juce::String& text, SessionSnapshotData& snapshot, juce::String& error)
{
    juce::var parsed;
    juce::String reason;
    // On a parse failure the caller's snapshot is left untouched and only error is set.
    if (! parseJsonObject (text, parsed, reason))
    {
        error = "Invalid session JSON: " + reason;
        return false;
    }
    // Dereferencing is sound only because parseJsonObject succeeded, which the header states
    // happens only for a JSON object.
    const auto& root = *asObject (parsed);
    const auto* identity = asObject (root.getProperty (keys::identity));
    const auto* media = asObject (root.getProperty (keys::sourceMedia));
    const auto* transport = asObject (root.getProperty (keys::transport));
    const auto* analysis = asObject (root.getProperty (keys::analysis));
    const auto* presentation = asObject (root.getProperty (keys::presentation));

    // Everything is read into a fresh snapshot, so nothing from the caller's previous snapshot
    // survives, whether or not the read succeeds.
    SessionSnapshotData s;
    const auto version = checkSchemaVersion (root);
    // The declared version is clamped into int32 range; for example, 5000000000 is stored as
    // 2147483647.
    s.schemaVersion = static_cast<int32_t> (juce::jlimit<int64_t> (std::numeric_limits<int32_t>::min(),
                                                                    std::numeric_limits<int32_t>::max(), version.version));
    // An unreadable version still replaces the snapshot with a default one carrying only the
    // clamped schemaVersion, so the caller can see what was declared.
    if (version.verdict != SchemaVersionCheck::Verdict::readable)
    {
        error = schemaVersionProblem (version);
        snapshot = std::move (s);
        return false;
    }

    // Without an identity object, every identity field keeps its default.
    if (identity != nullptr)
        readIdentity (*identity, s);
    if (root.hasProperty (keys::hasUnsavedUserEdits))
        s.hasUnsavedUserEdits = boolOf (root.getProperty (keys::hasUnsavedUserEdits));
    readSourceMedia (media, root, s);
    readTransport ({ transport, root }, s);
    if (analysis != nullptr)
        readAnalysis (*analysis, s);
    readPresentation ({ presentation, root }, s);
    if (const auto* practice = asObject (root.getProperty (keys::practice)))
        readPractice (*practice, s);
    readStems (root.getProperty (keys::stems), s);
    // The document is read last because its sample-rate fallback depends on the source media
    // having been read.
    readDocument (root, s);

    snapshot = std::move (s);
    return true;
}

} // namespace cvt::tunewright
