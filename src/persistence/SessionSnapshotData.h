// SessionSnapshotData and StemSnapshot: one practice session as a plain value,
// the form in which the processor saves, autosaves and restores it and the
// session file stores it (SessionSerializer).
#pragma once

#include "document/SongDocumentState.h"
#include "persistence/PracticeAidsData.h"

#include <array>
#include <optional>

namespace cvt::tunewright
{

inline constexpr size_t sessionStemSlotCount = 16;

// Schema versions: files of both are read, this build writes the current one.
// Version 1 kept transport and presentation keys at the top level.
inline constexpr int32_t currentSessionSchemaVersion = 2;
inline constexpr int32_t oldestSessionSchemaVersion = 1;

// One stem slot.
struct StemSnapshot
{
    juce::String name;
    juce::String path;          // absolute path of the stem's audio file
    juce::String relativePath;  // relative to the session file
    juce::String contentHash;
    int64_t sourceOffsetSamples = 0;  // the stem's time offset against the song
    double sourceSampleRate = 44100.0;
    int64_t numSamples = 0;
    Provenance provenance = Provenance::Imported;
    bool muted = false;
    bool solo = false;
    float gain = 1.0f;  // linear
    bool valid = false;  // the slot holds a usable stem
};

struct SessionSnapshotData
{
    // identity
    int32_t schemaVersion = currentSessionSchemaVersion;
    juce::String sessionUuid;
    juce::String createdIso8601;
    juce::String modifiedIso8601;
    juce::String appVersion { "0.2.0" };
    int64_t savedAtEpochMs = 0;  // written only when > 0
    juce::String lastSavedSessionPath;
    bool hasUnsavedUserEdits = false;

    // source media
    juce::String contentHash;
    juce::String originalFileName;
    double sampleRate = 44100.0;
    int32_t channels = 2;
    int64_t numSamples = 0;
    juce::String songPath;
    juce::String relativePath;

    // Stems. The three per-slot arrays are filled by the processor beside
    // stems; writing merges them into the stem entries (a path from stemPaths
    // when the stem has none, muted or solo when either says so), and reading
    // refills them from the entries.
    std::array<StemSnapshot, sessionStemSlotCount> stems {};
    std::array<juce::String, sessionStemSlotCount> stemPaths {};
    std::array<bool, sessionStemSlotCount> stemMuted {};
    std::array<bool, sessionStemSlotCount> stemSoloed {};

    // transport
    bool useStemMix = false;
    double speed = 1.0;
    float outputGain = 1.0f;
    // Optional in the file: older sessions have none and play untransposed.
    int32_t transposeSemitones = 0; // -12 ... +12
    double transposeCents = 0.0;    // -50 ... +50
    bool formantPreserved = false;
    int64_t playheadSample = 0;
    int64_t loopStartSample = 0;
    int64_t loopEndSample = 0;
    bool loopEnabled = false;

    // analysis bookkeeping of the processor
    juce::String modelId;
    juce::String modelHash;
    juce::String modelVersion;
    juce::String preprocessing { "16kHz-mono" };
    int64_t textRevision = 0;
    juce::String status { "none" };  // "none", "partial", "complete", "failed" or "source-changed"
    juce::String cacheKey;
    std::optional<int32_t> lyricAnalysisStemSlot;

    // presentation
    bool autoLyricsEnabled = true;
    juce::String selectedView { "player" };
    float lyricFontSize = 18.0f;
    bool followMode = true;
    double timelineZoom = 1.0;
    float accentHue = 0.75f;
    float brightness = 0.85f;
    bool presentationMode = false;
    juce::String lyricWindowBounds;

    // named loops, loop trainer, count-in
    PracticeAidsData practice;

    SongDocumentState document;
};

} // namespace cvt::tunewright
