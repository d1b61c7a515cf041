// SessionSerializer::toJson: a snapshot as session JSON of the current schema
// version, with nested identity, source media, transport, analysis and
// presentation objects and the document's keys at the top level.
#include "persistence/SessionSerializer.h"

#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"
#include "persistence/JsonWriter.h"
#include "persistence/SessionDocumentJson.h"

namespace cvt::tunewright
{

namespace
{
using persistence::JsonObjectBuilder;
namespace keys = persistence::keys;

// Optional identity keys are left out when they carry nothing, and the reader then keeps its own
// defaults for them.
juce::var identityJson (const SessionSnapshotData& s)
{
    JsonObjectBuilder object;
    // Whatever version the snapshot came from, what is written is this layout.
    object.set (keys::sessionUuid, s.sessionUuid)
        .set (keys::schemaVersion, currentSessionSchemaVersion)
        .set (keys::createdIso8601, s.createdIso8601)
        .set (keys::modifiedIso8601, s.modifiedIso8601)
        .set (keys::appVersion, s.appVersion);
    if (s.lastSavedSessionPath.isNotEmpty())
        object.set (keys::lastSavedSessionPath, s.lastSavedSessionPath);
    if (s.savedAtEpochMs > 0)
        object.set (keys::savedAtEpochMs, s.savedAtEpochMs);
    return object.build();
}

juce::var sourceMediaJson (const SessionSnapshotData& s)
{
    // The media object is always written with its path. toJson also writes the same value at the
    // root as songPath, so both lookups in the reader find it.
    return JsonObjectBuilder()
        .set (keys::contentHash, s.contentHash)
        .set (keys::originalFileName, s.originalFileName)
        .set (keys::sampleRate, s.sampleRate)
        .set (keys::channels, s.channels)
        .set (keys::numSamples, s.numSamples)
        .set (keys::path, s.songPath)
        .set (keys::relativePath, s.relativePath)
        .build();
}

juce::var transportJson (const SessionSnapshotData& s)
{
    // Transport loop bounds are written as held, even when empty or reversed. Of the two listening
    // keys, only useStemMix is read back.
    return JsonObjectBuilder()
        .set (keys::playheadSample, s.playheadSample)
        .set (keys::speed, s.speed)
        .set (keys::loopEnabled, s.loopEnabled)
        .set (keys::loopStartSample, s.loopStartSample)
        .set (keys::loopEndSample, s.loopEndSample)
        .set (keys::listeningSource, s.useStemMix ? "stems" : "original") // for people reading the file
        .set (keys::useStemMix, s.useStemMix)
        .set (keys::outputGain, s.outputGain)
        .set (keys::transposeSemitones, s.transposeSemitones)
        .set (keys::transposeCents, s.transposeCents)
        .set (keys::formantPreserved, s.formantPreserved)
        .build();
}

juce::var stemsJson (const SessionSnapshotData& s)
{
    juce::Array<juce::var> stems;
    // Every slot up to sessionStemSlotCount is written, empty ones included, so the reader sees a
    // full-length array.
    for (size_t slot = 0; slot < sessionStemSlotCount; ++slot)
    {
        const auto& stem = s.stems[slot];
        // The stem's own path wins, with the parallel array as a fallback. Muted and solo are ORed
        // from both forms, and a slot counts as valid once it has any path. For example, an empty
        // stem.path with stemPaths[2] "a.wav" writes "a.wav" and valid true.
        const auto path = stem.path.isNotEmpty() ? stem.path : s.stemPaths[slot];
        stems.add (JsonObjectBuilder()
                       .set (keys::name, stem.name)
                       .set (keys::path, path)
                       .set (keys::relativePath, stem.relativePath)
                       .set (keys::contentHash, stem.contentHash)
                       .set (keys::sourceOffsetSamples, stem.sourceOffsetSamples)
                       .set (keys::sourceSampleRate, stem.sourceSampleRate)
                       .set (keys::numSamples, stem.numSamples)
                       .set (keys::provenance, toText (stem.provenance))
                       .set (keys::muted, stem.muted || s.stemMuted[slot])
                       .set (keys::solo, stem.solo || s.stemSoloed[slot])
                       .set (keys::gain, stem.gain)
                       .set (keys::valid, stem.valid || path.isNotEmpty())
                       .build());
    }
    return stems;
}

juce::var analysisJson (const SessionSnapshotData& s)
{
    JsonObjectBuilder object;
    object.set (keys::modelId, s.modelId)
        .set (keys::modelHash, s.modelHash)
        .set (keys::modelVersion, s.modelVersion)
        .set (keys::preprocessing, s.preprocessing)
        .set (keys::textRevision, s.textRevision)
        .set (keys::status, s.status)
        .set (keys::cacheKey, s.cacheKey);
    // The slot key is written only when set, which matches the reader leaving the slot unset when
    // the key is absent.
    if (s.lyricAnalysisStemSlot)
        object.set (keys::lyricAnalysisStemSlot, *s.lyricAnalysisStemSlot);
    return object.build();
}

juce::var presentationJson (const SessionSnapshotData& s)
{
    return JsonObjectBuilder()
        .set (keys::selectedView, s.selectedView)
        .set (keys::lyricFontSize, s.lyricFontSize)
        .set (keys::followMode, s.followMode)
        .set (keys::timelineZoom, s.timelineZoom)
        .set (keys::autoLyricsEnabled, s.autoLyricsEnabled)
        .set (keys::accentHue, s.accentHue)
        .set (keys::brightness, s.brightness)
        .set (keys::presentationMode, s.presentationMode)
        .set (keys::lyricWindowBounds, s.lyricWindowBounds)
        .build();
}

juce::var practiceJson (const PracticeAidsData& practice)
{
    juce::Array<juce::var> loops;
    // Loops are written in stored order; the reader renumbers unnamed ones by position among kept
    // loops.
    for (const auto& loop : practice.namedLoops)
        loops.add (JsonObjectBuilder()
                       .set (keys::name, loop.name)
                       .set (keys::startSample, loop.startSample)
                       .set (keys::endSample, loop.endSample)
                       .build());
    const auto& plan = practice.trainerPlan;
    const auto& countIn = practice.countIn;
    // Passes and clicks are cast to int32_t, which the reader reads back with int32Of.
    return JsonObjectBuilder()
        .set (keys::namedLoops, loops)
        .set (keys::loopTrainer, JsonObjectBuilder()
                                     .set (keys::enabled, practice.trainerEnabled)
                                     .set (keys::startSpeed, plan.startSpeed)
                                     .set (keys::step, plan.step)
                                     .set (keys::passesPerStep, (int32_t) plan.passesPerStep)
                                     .set (keys::targetSpeed, plan.targetSpeed)
                                     .build())
        .set (keys::countIn, JsonObjectBuilder()
                                 .set (keys::enabled, countIn.enabled)
                                 .set (keys::bpm, countIn.bpm)
                                 .set (keys::clicks, (int32_t) countIn.clicks)
                                 .set (keys::atSongTempo, countIn.atSongTempo)
                                 .build())
        .build();
}

juce::var linesJson (const std::vector<LyricLine>& lines)
{
    juce::Array<juce::var> array;
    // Space for every line is allocated once, before the loop.
    array.ensureStorageAllocated (static_cast<int> (lines.size()));
    for (const auto& line : lines)
        array.add (persistence::lineToSessionJson (line));
    return array;
}

juce::var candidateJson (const AlignmentCandidate& candidate)
{
    return JsonObjectBuilder()
        .set (keys::songRevision, candidate.songRevision)
        .set (keys::textRevision, candidate.textRevision)
        .set (keys::stale, candidate.stale)
        .set (keys::proposedLines, linesJson (candidate.proposedLines))
        .build();
}

juce::var chordsJson (const std::vector<ChordSegment>& chords)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (static_cast<int> (chords.size()));
    for (const auto& chord : chords)
        array.add (persistence::chordToSessionJson (chord));
    return array;
}
} // namespace

juce::String SessionSerializer::toJson (const SessionSnapshotData& s)
{
    const auto& document = s.document;
    JsonObjectBuilder root;
    // schemaVersion is written both inside identity and at the root; the reader prefers the
    // identity one, and a version 1 reader can still find the root one.
    root.set (keys::identity, identityJson (s))
        .set (keys::schemaVersion, currentSessionSchemaVersion)
        .set (keys::sourceMedia, sourceMediaJson (s))
        .set (keys::songPath, s.songPath)
        .set (keys::sourceSampleRate, document.sourceSampleRate)
        .set (keys::transport, transportJson (s))
        .set (keys::stems, stemsJson (s))
        .set (keys::analysis, analysisJson (s))
        .set (keys::presentation, presentationJson (s))
        .set (keys::practice, practiceJson (s.practice))
        .set (keys::charRangeUnit, keys::unicodeCodePoints);
    // The flag is written only when true; when it is absent the reader keeps its default.
    if (s.hasUnsavedUserEdits)
        root.set (keys::hasUnsavedUserEdits, true);
    root.set (keys::globalLyricOffsetSamples, document.globalLyricOffsetSamples)
        .set (keys::lines, linesJson (document.lines));
    // The candidate key is written only when a candidate exists, and the reader treats an absent
    // key as none.
    if (document.analysisCandidate)
        root.set (keys::analysisCandidates, candidateJson (*document.analysisCandidate));
    root.set (keys::chordAnalyserId, document.chordAnalyserId).set (keys::chords, chordsJson (document.chords));
    return persistence::formatJson (root.build());
}

} // namespace cvt::tunewright
