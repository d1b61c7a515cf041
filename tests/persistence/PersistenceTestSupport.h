// Shared fixtures of the persistence tests: a session snapshot with every field
// away from its default, a field-by-field comparison that names what differs,
// and small file helpers.
#pragma once

#include "persistence/SessionSerializer.h"

#include <gtest/gtest.h>

namespace cvt::tunewright::test
{

inline LyricLine makeLine (int n, bool wordTimed)
{
    LyricLine line;
    line.id = "line_" + juce::String (n);
    line.text = juce::String::fromUTF8 ("Caf\xc3\xa9 night ") + juce::String (n);  // a two-byte character before the words
    line.language = "en";
    line.sectionLabel = "Verse " + juce::String (n % 3);
    line.startSample = 44100 * n;
    line.endSample = 44100 * n + 40000;
    line.timingLevel = wordTimed ? TimingLevel::Word : TimingLevel::Line;
    line.provenance = Provenance::Auto;
    line.revision = 3 + n;
    line.reviewState = ReviewState::NeedsReview;
    line.textEdited = true;
    line.timingEdited = n % 2 == 0;
    line.isInstrumental = false;
    line.originalText = "original " + juce::String (n);
    if (wordTimed)
    {
        const juce::StringArray texts { juce::String::fromUTF8 ("Caf\xc3\xa9"), "night", juce::String (n) };
        uint64_t at = 0;
        for (int i = 0; i < texts.size(); ++i)
        {
            LyricWord word;
            word.id = "word_" + juce::String (n * 10 + i);
            word.text = texts[i];
            word.startSample = 44100 * n + 10000 * i;
            word.endSample = 44100 * n + 10000 * i + 9000;
            word.score = 0.3f + 0.1f * (float) i;
            word.textEdited = i == 1;
            word.timingEdited = i == 2;
            word.charStart = at;
            word.charEnd = at + (uint64_t) texts[i].length();
            at = *word.charEnd + 1;
            line.words.push_back (word);
        }
    }
    return line;
}

inline ChordSegment makeChord (int n)
{
    ChordSegment chord;
    chord.id = "chord_" + juce::String (n);
    chord.label = n % 2 == 0 ? "Am" : "F#m7/E";
    chord.startSample = 22050 * n;
    chord.endSample = 22050 * (n + 1);
    chord.provenance = Provenance::Manual;
    chord.manuallyEdited = true;
    chord.reviewState = ReviewState::Confirmed;
    chord.root = n % 2 == 0 ? "A" : "F#";
    chord.quality = "m7";
    chord.bass = n % 2 == 0 ? "" : "E";
    chord.confidence = 0.71f;
    return chord;
}

// Every field differs from its default, so a field the writer or the reader
// forgets cannot pass unnoticed.
inline SessionSnapshotData makeFullSnapshot (int lines = 4, int chords = 3)
{
    SessionSnapshotData s;
    s.sessionUuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    s.createdIso8601 = "2024-03-01T10:00:00.000Z";
    s.modifiedIso8601 = "2024-03-02T11:30:15.250Z";
    s.appVersion = "0.1.9";
    s.savedAtEpochMs = 1709379015250;
    s.lastSavedSessionPath = "/home/user/Songs/session.twsession";
    s.hasUnsavedUserEdits = true;
    s.contentHash = juce::String::repeatedString ("ab", 32);
    s.originalFileName = juce::String::fromUTF8 ("Chanson d\xe2\x80\x99\xc3\xa9t\xc3\xa9.flac");
    s.sampleRate = 48000.0;
    s.channels = 1;
    s.numSamples = 9'876'543'210;  // beyond 32 bits
    s.songPath = "/home/user/Songs/song.flac";
    s.relativePath = "song.flac";
    for (size_t i = 0; i < 3; ++i)
    {
        auto& stem = s.stems[i];
        stem.name = "STEM " + juce::String ((int) i);
        stem.path = "/home/user/Songs/stem" + juce::String ((int) i) + ".wav";
        stem.relativePath = "stem" + juce::String ((int) i) + ".wav";
        stem.contentHash = juce::String::repeatedString (juce::String ((int) i), 64);
        stem.sourceOffsetSamples = -1200 * (int64_t) i;
        stem.sourceSampleRate = 44100.0 + 3900.0 * (double) i;
        stem.numSamples = 5'000'000'000LL + (int64_t) i;
        stem.provenance = Provenance::Auto;
        stem.muted = i == 1;
        stem.solo = i == 2;
        stem.gain = 0.3f + (float) i;
        stem.valid = true;
        s.stemPaths[i] = stem.path;
        s.stemMuted[i] = stem.muted;
        s.stemSoloed[i] = stem.solo;
    }
    s.useStemMix = true;
    s.speed = 0.37;
    s.outputGain = 0.7f;
    s.transposeSemitones = -5;
    s.transposeCents = 12.5;
    s.formantPreserved = true;
    s.playheadSample = 123456789012;
    s.loopStartSample = -5;  // not range-checked
    s.loopEndSample = 987654321;
    s.loopEnabled = true;
    s.modelId = "ggml-base.en";
    s.modelHash = "cafe";
    s.modelVersion = "3";
    s.preprocessing = "8kHz-stereo";
    s.textRevision = 42;
    s.status = "partial";
    s.cacheKey = "song/../key with spaces";
    s.lyricAnalysisStemSlot = 0;
    s.autoLyricsEnabled = false;
    s.selectedView = "editor";
    s.lyricFontSize = 22.5f;
    s.followMode = false;
    s.timelineZoom = 3.25;
    s.accentHue = 0.3f;
    s.brightness = 0.55f;
    s.presentationMode = true;
    s.lyricWindowBounds = "10 20 800 600";
    s.practice.namedLoops = { { "verse riff", 44100, 132300 }, { juce::String::fromUTF8 ("solo – Ünïcode"), 5'000'000'000LL, 5'000'100'000LL } };
    s.practice.trainerPlan = { 0.55, 0.07, 3, 1.25 };
    s.practice.trainerEnabled = true;
    s.practice.countIn = { true, 96.5, 7, false };

    auto& d = s.document;
    d.sourceSampleRate = 48000.0;
    d.globalLyricOffsetSamples = -2400;
    for (int i = 0; i < lines; ++i)
        d.lines.push_back (makeLine (i, i % 2 == 0));
    for (int i = 0; i < chords; ++i)
        d.chords.push_back (makeChord (i));
    d.chordAnalyserId = "chroma-viterbi-v1";
    AlignmentCandidate candidate;
    candidate.songRevision = 7;
    candidate.textRevision = 9;
    candidate.stale = true;
    candidate.proposedLines.push_back (makeLine (100, true));
    d.analysisCandidate = candidate;
    return s;
}

inline void expectSameWord (const LyricWord& a, const LyricWord& b, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (a.id, b.id);
    EXPECT_EQ (a.text, b.text);
    EXPECT_EQ (a.startSample, b.startSample);
    EXPECT_EQ (a.endSample, b.endSample);
    EXPECT_EQ (a.score, b.score);
    EXPECT_EQ (a.textEdited, b.textEdited);
    EXPECT_EQ (a.timingEdited, b.timingEdited);
    EXPECT_EQ (a.charStart, b.charStart);
    EXPECT_EQ (a.charEnd, b.charEnd);
}

inline void expectSameLine (const LyricLine& a, const LyricLine& b, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (a.id, b.id);
    EXPECT_EQ (a.text, b.text);
    EXPECT_EQ (a.language, b.language);
    EXPECT_EQ (a.sectionLabel, b.sectionLabel);
    EXPECT_EQ (a.startSample, b.startSample);
    EXPECT_EQ (a.endSample, b.endSample);
    EXPECT_EQ (a.timingLevel, b.timingLevel);
    EXPECT_EQ (a.provenance, b.provenance);
    EXPECT_EQ (a.revision, b.revision);
    EXPECT_EQ (a.reviewState, b.reviewState);
    EXPECT_EQ (a.textEdited, b.textEdited);
    EXPECT_EQ (a.timingEdited, b.timingEdited);
    EXPECT_EQ (a.isInstrumental, b.isInstrumental);
    EXPECT_EQ (a.originalText, b.originalText);
    ASSERT_EQ (a.words.size(), b.words.size());
    for (size_t i = 0; i < a.words.size(); ++i)
        expectSameWord (a.words[i], b.words[i], where + " word " + std::to_string (i));
}

inline void expectSameChord (const ChordSegment& a, const ChordSegment& b, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (a.id, b.id);
    EXPECT_EQ (a.label, b.label);
    EXPECT_EQ (a.startSample, b.startSample);
    EXPECT_EQ (a.endSample, b.endSample);
    EXPECT_EQ (a.provenance, b.provenance);
    EXPECT_EQ (a.manuallyEdited, b.manuallyEdited);
    EXPECT_EQ (a.reviewState, b.reviewState);
    EXPECT_EQ (a.root, b.root);
    EXPECT_EQ (a.quality, b.quality);
    EXPECT_EQ (a.bass, b.bass);
    EXPECT_EQ (a.confidence, b.confidence);
}

inline void expectSameDocument (const SongDocumentState& a, const SongDocumentState& b)
{
    EXPECT_EQ (a.sourceSampleRate, b.sourceSampleRate);
    EXPECT_EQ (a.globalLyricOffsetSamples, b.globalLyricOffsetSamples);
    EXPECT_EQ (a.chordAnalyserId, b.chordAnalyserId);
    ASSERT_EQ (a.lines.size(), b.lines.size());
    for (size_t i = 0; i < a.lines.size(); ++i)
        expectSameLine (a.lines[i], b.lines[i], "line " + std::to_string (i));
    ASSERT_EQ (a.chords.size(), b.chords.size());
    for (size_t i = 0; i < a.chords.size(); ++i)
        expectSameChord (a.chords[i], b.chords[i], "chord " + std::to_string (i));
    ASSERT_EQ (a.analysisCandidate.has_value(), b.analysisCandidate.has_value());
    if (a.analysisCandidate)
    {
        EXPECT_EQ (a.analysisCandidate->songRevision, b.analysisCandidate->songRevision);
        EXPECT_EQ (a.analysisCandidate->textRevision, b.analysisCandidate->textRevision);
        EXPECT_EQ (a.analysisCandidate->stale, b.analysisCandidate->stale);
        ASSERT_EQ (a.analysisCandidate->proposedLines.size(), b.analysisCandidate->proposedLines.size());
        for (size_t i = 0; i < a.analysisCandidate->proposedLines.size(); ++i)
            expectSameLine (a.analysisCandidate->proposedLines[i], b.analysisCandidate->proposedLines[i],
                            "proposed line " + std::to_string (i));
    }
}

inline void expectSameStem (const StemSnapshot& a, const StemSnapshot& b, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.path, b.path);
    EXPECT_EQ (a.relativePath, b.relativePath);
    EXPECT_EQ (a.contentHash, b.contentHash);
    EXPECT_EQ (a.sourceOffsetSamples, b.sourceOffsetSamples);
    EXPECT_EQ (a.sourceSampleRate, b.sourceSampleRate);
    EXPECT_EQ (a.numSamples, b.numSamples);
    EXPECT_EQ (a.provenance, b.provenance);
    EXPECT_EQ (a.muted, b.muted);
    EXPECT_EQ (a.solo, b.solo);
    EXPECT_EQ (a.gain, b.gain);
    EXPECT_EQ (a.valid, b.valid);
}

inline void expectSameSnapshot (const SessionSnapshotData& a, const SessionSnapshotData& b)
{
    EXPECT_EQ (a.schemaVersion, b.schemaVersion);
    EXPECT_EQ (a.sessionUuid, b.sessionUuid);
    EXPECT_EQ (a.createdIso8601, b.createdIso8601);
    EXPECT_EQ (a.modifiedIso8601, b.modifiedIso8601);
    EXPECT_EQ (a.appVersion, b.appVersion);
    EXPECT_EQ (a.savedAtEpochMs, b.savedAtEpochMs);
    EXPECT_EQ (a.lastSavedSessionPath, b.lastSavedSessionPath);
    EXPECT_EQ (a.hasUnsavedUserEdits, b.hasUnsavedUserEdits);
    EXPECT_EQ (a.contentHash, b.contentHash);
    EXPECT_EQ (a.originalFileName, b.originalFileName);
    EXPECT_EQ (a.sampleRate, b.sampleRate);
    EXPECT_EQ (a.channels, b.channels);
    EXPECT_EQ (a.numSamples, b.numSamples);
    EXPECT_EQ (a.songPath, b.songPath);
    EXPECT_EQ (a.relativePath, b.relativePath);
    for (size_t i = 0; i < sessionStemSlotCount; ++i)
    {
        expectSameStem (a.stems[i], b.stems[i], "stem slot " + std::to_string (i));
        EXPECT_EQ (a.stemPaths[i], b.stemPaths[i]) << "slot " << i;
        EXPECT_EQ (a.stemMuted[i], b.stemMuted[i]) << "slot " << i;
        EXPECT_EQ (a.stemSoloed[i], b.stemSoloed[i]) << "slot " << i;
    }
    EXPECT_EQ (a.useStemMix, b.useStemMix);
    EXPECT_EQ (a.speed, b.speed);
    EXPECT_EQ (a.outputGain, b.outputGain);
    EXPECT_EQ (a.transposeSemitones, b.transposeSemitones);
    EXPECT_EQ (a.transposeCents, b.transposeCents);
    EXPECT_EQ (a.formantPreserved, b.formantPreserved);
    EXPECT_EQ (a.playheadSample, b.playheadSample);
    EXPECT_EQ (a.loopStartSample, b.loopStartSample);
    EXPECT_EQ (a.loopEndSample, b.loopEndSample);
    EXPECT_EQ (a.loopEnabled, b.loopEnabled);
    EXPECT_EQ (a.modelId, b.modelId);
    EXPECT_EQ (a.modelHash, b.modelHash);
    EXPECT_EQ (a.modelVersion, b.modelVersion);
    EXPECT_EQ (a.preprocessing, b.preprocessing);
    EXPECT_EQ (a.textRevision, b.textRevision);
    EXPECT_EQ (a.status, b.status);
    EXPECT_EQ (a.cacheKey, b.cacheKey);
    EXPECT_EQ (a.lyricAnalysisStemSlot, b.lyricAnalysisStemSlot);
    EXPECT_EQ (a.autoLyricsEnabled, b.autoLyricsEnabled);
    EXPECT_EQ (a.selectedView, b.selectedView);
    EXPECT_EQ (a.lyricFontSize, b.lyricFontSize);
    EXPECT_EQ (a.followMode, b.followMode);
    EXPECT_EQ (a.timelineZoom, b.timelineZoom);
    EXPECT_EQ (a.accentHue, b.accentHue);
    EXPECT_EQ (a.brightness, b.brightness);
    EXPECT_EQ (a.presentationMode, b.presentationMode);
    EXPECT_EQ (a.lyricWindowBounds, b.lyricWindowBounds);
    ASSERT_EQ (a.practice.namedLoops.size(), b.practice.namedLoops.size());
    for (size_t i = 0; i < a.practice.namedLoops.size(); ++i)
    {
        EXPECT_EQ (a.practice.namedLoops[i].name, b.practice.namedLoops[i].name) << "named loop " << i;
        EXPECT_EQ (a.practice.namedLoops[i].startSample, b.practice.namedLoops[i].startSample) << "named loop " << i;
        EXPECT_EQ (a.practice.namedLoops[i].endSample, b.practice.namedLoops[i].endSample) << "named loop " << i;
    }
    EXPECT_EQ (a.practice.trainerPlan.startSpeed, b.practice.trainerPlan.startSpeed);
    EXPECT_EQ (a.practice.trainerPlan.step, b.practice.trainerPlan.step);
    EXPECT_EQ (a.practice.trainerPlan.passesPerStep, b.practice.trainerPlan.passesPerStep);
    EXPECT_EQ (a.practice.trainerPlan.targetSpeed, b.practice.trainerPlan.targetSpeed);
    EXPECT_EQ (a.practice.trainerEnabled, b.practice.trainerEnabled);
    EXPECT_EQ (a.practice.countIn.enabled, b.practice.countIn.enabled);
    EXPECT_EQ (a.practice.countIn.bpm, b.practice.countIn.bpm);
    EXPECT_EQ (a.practice.countIn.clicks, b.practice.countIn.clicks);
    EXPECT_EQ (a.practice.countIn.atSongTempo, b.practice.countIn.atSongTempo);
    expectSameDocument (a.document, b.document);
}

// The raw bytes of a file, to show that something was left exactly as it was.
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Files whose names mark them as temporary leftovers of a write.
inline juce::StringArray temporaryFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (file.getFileName().contains (".tmp."))
            names.add (file.getFileName());
    return names;
}

} // namespace cvt::tunewright::test
