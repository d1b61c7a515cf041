// The JSON keys of the session file, the settings file and the analysis cache
// entries, made once: building an identifier looks it up in JUCE's global
// string pool, which a session with thousands of words would do per key.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence::keys
{
#define TW_JSON_KEY(name) inline const juce::Identifier name { #name }

// identity and root
TW_JSON_KEY (identity);
TW_JSON_KEY (sessionUuid);
TW_JSON_KEY (schemaVersion);
TW_JSON_KEY (createdIso8601);
TW_JSON_KEY (modifiedIso8601);
TW_JSON_KEY (appVersion);
TW_JSON_KEY (lastSavedSessionPath);
TW_JSON_KEY (savedAtEpochMs);
TW_JSON_KEY (hasUnsavedUserEdits);
TW_JSON_KEY (charRangeUnit);

// source media
TW_JSON_KEY (sourceMedia);
TW_JSON_KEY (contentHash);
TW_JSON_KEY (originalFileName);
TW_JSON_KEY (sampleRate);
TW_JSON_KEY (channels);
TW_JSON_KEY (numSamples);
TW_JSON_KEY (path);
TW_JSON_KEY (relativePath);
TW_JSON_KEY (songPath);
TW_JSON_KEY (sourceSampleRate);

// transport
TW_JSON_KEY (transport);
TW_JSON_KEY (playheadSample);
TW_JSON_KEY (speed);
TW_JSON_KEY (loopEnabled);
TW_JSON_KEY (loopStartSample);
TW_JSON_KEY (loopEndSample);
TW_JSON_KEY (listeningSource);
TW_JSON_KEY (useStemMix);
TW_JSON_KEY (outputGain);
TW_JSON_KEY (transposeSemitones);
TW_JSON_KEY (transposeCents);
TW_JSON_KEY (formantPreserved);

// practice aids
TW_JSON_KEY (practice);
TW_JSON_KEY (namedLoops);
TW_JSON_KEY (loopTrainer);
TW_JSON_KEY (enabled);
TW_JSON_KEY (startSpeed);
TW_JSON_KEY (step);
TW_JSON_KEY (passesPerStep);
TW_JSON_KEY (targetSpeed);
TW_JSON_KEY (countIn);
TW_JSON_KEY (tempoBpm);
TW_JSON_KEY (atSongTempo);
TW_JSON_KEY (bpm);
TW_JSON_KEY (clicks);

// stems
TW_JSON_KEY (stems);
TW_JSON_KEY (name);
TW_JSON_KEY (sourceOffsetSamples);
TW_JSON_KEY (provenance);
TW_JSON_KEY (muted);
TW_JSON_KEY (solo);
TW_JSON_KEY (gain);
TW_JSON_KEY (valid);

// analysis
TW_JSON_KEY (analysis);
TW_JSON_KEY (modelId);
TW_JSON_KEY (modelHash);
TW_JSON_KEY (modelVersion);
TW_JSON_KEY (preprocessing);
TW_JSON_KEY (textRevision);
TW_JSON_KEY (status);
TW_JSON_KEY (cacheKey);
TW_JSON_KEY (lyricAnalysisStemSlot);

// presentation
TW_JSON_KEY (presentation);
TW_JSON_KEY (selectedView);
TW_JSON_KEY (lyricFontSize);
TW_JSON_KEY (followMode);
TW_JSON_KEY (timelineZoom);
TW_JSON_KEY (autoLyricsEnabled);
TW_JSON_KEY (accentHue);
TW_JSON_KEY (brightness);
TW_JSON_KEY (presentationMode);
TW_JSON_KEY (lyricWindowBounds);

// document
TW_JSON_KEY (globalLyricOffsetSamples);
TW_JSON_KEY (lines);
TW_JSON_KEY (analysisCandidates);
TW_JSON_KEY (songRevision);
TW_JSON_KEY (stale);
TW_JSON_KEY (proposedLines);
TW_JSON_KEY (chordAnalyserId);
TW_JSON_KEY (chords);

// lines, words and chords
TW_JSON_KEY (id);
TW_JSON_KEY (text);
TW_JSON_KEY (originalText);
TW_JSON_KEY (language);
TW_JSON_KEY (sectionLabel);
TW_JSON_KEY (startSample);
TW_JSON_KEY (endSample);
TW_JSON_KEY (timingLevel);
TW_JSON_KEY (revision);
TW_JSON_KEY (reviewState);
TW_JSON_KEY (textEdited);
TW_JSON_KEY (timingEdited);
TW_JSON_KEY (isInstrumental);
TW_JSON_KEY (words);
TW_JSON_KEY (score);
TW_JSON_KEY (charStart);
TW_JSON_KEY (charEnd);
TW_JSON_KEY (label);
TW_JSON_KEY (manuallyEdited);
TW_JSON_KEY (root);
TW_JSON_KEY (quality);
TW_JSON_KEY (bass);
TW_JSON_KEY (confidence);

// cache entries
TW_JSON_KEY (complete);

// settings
TW_JSON_KEY (defaultThemeHue);
TW_JSON_KEY (defaultThemeBrightness);
TW_JSON_KEY (audioDeviceConfig);
TW_JSON_KEY (modelDirectory);
TW_JSON_KEY (cacheBudgetMb);
TW_JSON_KEY (keyboardMappingPreset);
TW_JSON_KEY (reducedMotion);

#undef TW_JSON_KEY

// The value of "charRangeUnit": word character ranges count code points.
inline constexpr const char* unicodeCodePoints = "unicode-codepoints";
} // namespace cvt::tunewright::persistence::keys
