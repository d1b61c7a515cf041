// Reading session JSON: the two failures and their messages, version 1 files,
// and the tolerant rules that turn missing, mistyped and odd values into
// defaults instead of failures.
#include "PersistenceTestSupport.h"

#include "persistence/SessionSchemaVersion.h"

#include <functional>

namespace cvt::tunewright
{
namespace
{
// One named case of the tolerant-rules table; the name goes to SCOPED_TRACE so that a failing
// expectation reports which JSON text it came from.
struct ReadCase
{
    const char* name;
    const char* json;
    // Receives the snapshot read from json and holds the expectations for that case, so each case
    // is a lambda kept next to its input.
    std::function<void (const SessionSnapshotData&)> check;
};

// Reads into a default-constructed snapshot, so keys the file lacks show the struct's defaults.
// EXPECT_TRUE records a failed read together with the error and the text, but does not stop the
// test, so the case's check still runs on whatever was read.
SessionSnapshotData readOk (const juce::String& json)
{
    SessionSnapshotData s;
    juce::String error;
    EXPECT_TRUE (SessionSerializer::fromJson (json, s, error)) << error << "\n" << json;
    return s;
}

TEST (SessionJsonRead, TolerantRules)
{
    const ReadCase cases[] = {
        { "version 1 keeps transport and presentation at the top level",
          R"({"schemaVersion":1,"songPath":"/a.wav","speed":0.5,"loopEnabled":true,"loopStartSample":10,
              "loopEndSample":20,"playheadSample":7,"useStemMix":true,"accentHue":0.4,"selectedView":"lyrics",
              "followMode":false})",
          [] (const auto& s) {
              // A version 1 file keeps these keys flat at the root, with no transport or
              // presentation objects, and each one is still taken up.
              EXPECT_EQ (s.schemaVersion, 1);
              EXPECT_EQ (s.songPath, "/a.wav");
              EXPECT_EQ (s.speed, 0.5);
              EXPECT_TRUE (s.loopEnabled);
              EXPECT_EQ (s.loopStartSample, 10);
              EXPECT_EQ (s.loopEndSample, 20);
              EXPECT_EQ (s.playheadSample, 7);
              EXPECT_TRUE (s.useStemMix);
              EXPECT_EQ (s.accentHue, 0.4f);
              EXPECT_EQ (s.selectedView, "lyrics");
              EXPECT_FALSE (s.followMode);
          } },
        { "the nested object wins over the top level",
          R"({"schemaVersion":2,"transport":{"speed":0.8},"speed":0.5,"presentation":{"accentHue":0.1},"accentHue":0.9})",
          [] (const auto& s) {
              // Both places carry a value, and the nested one is taken: 0.8 over 0.5 for speed,
              // 0.1 over 0.9 for the hue.
              EXPECT_EQ (s.speed, 0.8);
              EXPECT_EQ (s.accentHue, 0.1f);
          } },
        { "a version in identity wins over the root", R"({"identity":{"schemaVersion":2},"schemaVersion":9})",
          [] (const auto& s) { EXPECT_EQ (s.schemaVersion, 2); } },
        { "missing hue reads 0, missing brightness 0.85, other presentation defaults stay",
          R"({"schemaVersion":2,"presentation":{}})",
          [] (const auto& s) {
              // An empty presentation object gives two different missing-key results: the hue
              // reads 0, unlike the struct default, while brightness reads 0.85. Every other
              // presentation field keeps its struct default.
              EXPECT_EQ (s.accentHue, 0.0f);
              EXPECT_EQ (s.brightness, 0.85f);
              EXPECT_TRUE (s.autoLyricsEnabled);
              EXPECT_FALSE (s.presentationMode);
              EXPECT_EQ (s.selectedView, "player");
              EXPECT_EQ (s.lyricFontSize, 18.0f);
              EXPECT_TRUE (s.followMode);
              EXPECT_EQ (s.timelineZoom, 1.0);
          } },
        { "font size 6 keeps 18", R"({"schemaVersion":2,"presentation":{"lyricFontSize":6}})",
          [] (const auto& s) { EXPECT_EQ (s.lyricFontSize, 18.0f); } },
        { "font size 6.5 is taken", R"({"schemaVersion":2,"presentation":{"lyricFontSize":6.5}})",
          [] (const auto& s) { EXPECT_EQ (s.lyricFontSize, 6.5f); } },
        { "zoom 0 and brightness 0 keep their defaults",
          R"({"schemaVersion":2,"presentation":{"timelineZoom":0,"brightness":0}})",
          [] (const auto& s) {
              // Zero is rejected for both zoom and brightness rather than stored, so each keeps
              // its default of 1.0 and 0.85.
              EXPECT_EQ (s.timelineZoom, 1.0);
              EXPECT_EQ (s.brightness, 0.85f);
          } },
        { "speed 0 and gain -1 read as 1", R"({"schemaVersion":2,"transport":{"speed":0,"outputGain":-1}})",
          [] (const auto& s) {
              // A speed of 0 and a negative gain are not kept; both become 1.
              EXPECT_EQ (s.speed, 1.0);
              EXPECT_EQ (s.outputGain, 1.0f);
          } },
        { "a transpose out of range is held to +-12 semitones and +-50 cents; a damaged one plays untransposed",
          R"({"schemaVersion":2,"transport":{"transposeSemitones":40,"transposeCents":-80.5,"formantPreserved":true}})",
          [] (const auto& s) {
              // The bounds are ±12 semitones and ±50 cents. 40 becomes 12 and -80.5 becomes -50,
              // while the flag beside them is read normally.
              EXPECT_EQ (s.transposeSemitones, 12);
              EXPECT_EQ (s.transposeCents, -50.0);
              EXPECT_TRUE (s.formantPreserved);
          } },
        { "a transpose that is not a number reads as none",
          R"({"schemaVersion":2,"transport":{"transposeSemitones":"up","transposeCents":[1]}})",
          [] (const auto& s) {
              // A string and an array each read as no transpose, 0 semitones and 0 cents, rather
              // than failing the read.
              EXPECT_EQ (s.transposeSemitones, 0);
              EXPECT_EQ (s.transposeCents, 0.0);
          } },
        { "named loops keep their order; empty or reversed ones are dropped, an unnamed one is named by its place",
          R"({"schemaVersion":2,"practice":{"namedLoops":[{"name":" verse riff ","startSample":100,"endSample":900},
              {"name":"backwards","startSample":900,"endSample":100},{"name":"empty","startSample":5,"endSample":5},
              {"name":"before the song","startSample":-10,"endSample":50},7,{"startSample":1000,"endSample":2000},
              {"name":"solo","startSample":"3000","endSample":4000.7}]}})",
          [] (const auto& s) {
              // Seven entries become three. The first name is trimmed. Loops that are reversed
              // (900 to 100), empty (5 to 5) or start before the song (-10) are dropped, and so is
              // the bare 7. The unnamed loop is second among the kept ones, so it gets "Loop 2"
              // rather than a name from its array index of 5. "solo" reads its string "3000" as a
              // number and truncates 4000.7.
              const auto& loops = s.practice.namedLoops;
              ASSERT_EQ (loops.size(), 3u);
              EXPECT_EQ (loops[0].name, "verse riff");
              EXPECT_EQ (loops[0].startSample, 100);
              EXPECT_EQ (loops[0].endSample, 900);
              EXPECT_EQ (loops[1].name, "Loop 2");
              EXPECT_EQ (loops[2].name, "solo");
              EXPECT_EQ (loops[2].startSample, 3000);
              EXPECT_EQ (loops[2].endSample, 4000);
          } },
        { "a trainer plan and a count-in edited out of range are held to what can run",
          R"({"schemaVersion":2,"practice":{"loopTrainer":{"enabled":true,"startSpeed":0.1,"step":-2,"passesPerStep":0,
              "targetSpeed":9},"countIn":{"enabled":true,"bpm":1000,"clicks":-3}}})",
          [] (const auto& s) {
              // Each out-of-range value lands on its limit: start 0.1 to 0.25, step -2 to 0.01,
              // passes 0 to 1, target 9 to 1.5, bpm 1000 to 300, clicks -3 to 1.
              const auto& plan = s.practice.trainerPlan;
              EXPECT_TRUE (s.practice.trainerEnabled);
              EXPECT_EQ (plan.startSpeed, 0.25);
              EXPECT_EQ (plan.step, 0.01);
              EXPECT_EQ (plan.passesPerStep, 1);
              EXPECT_EQ (plan.targetSpeed, 1.5);
              EXPECT_TRUE (s.practice.countIn.enabled);
              EXPECT_EQ (s.practice.countIn.bpm, 300.0);
              EXPECT_EQ (s.practice.countIn.clicks, 1);
          } },
        { "a trainer and count-in with only some keys keep the defaults of the others",
          R"({"schemaVersion":2,"practice":{"loopTrainer":{"targetSpeed":0.9},"countIn":{"bpm":"fast","clicks":3}}})",
          [] (const auto& s) {
              // Only targetSpeed and clicks are usable here; the rest keep their defaults (start
              // 0.6, bpm 120, both flags false).
              EXPECT_FALSE (s.practice.trainerEnabled);
              EXPECT_EQ (s.practice.trainerPlan.startSpeed, 0.6);
              EXPECT_EQ (s.practice.trainerPlan.targetSpeed, 0.9);
              EXPECT_FALSE (s.practice.countIn.enabled);
              EXPECT_EQ (s.practice.countIn.bpm, 120.0) << "a tempo that is no number is the default";
              EXPECT_EQ (s.practice.countIn.clicks, 3);
              EXPECT_FALSE (s.practice.countIn.atSongTempo) << "a count-in saved before it could follow the song keeps its tempo";
          } },
        { "nothing but a version gives the defaults, except the hue that a missing key sets to 0",
          R"({"schemaVersion":2})",
          [] (const auto& s) {
              // The expected snapshot is the struct default with the one difference from a missing
              // accentHue key applied.
              SessionSnapshotData defaults;
              defaults.accentHue = 0.0f;
              test::expectSameSnapshot (s, defaults);
          } },
        { "twenty stems fill sixteen slots; a number leaves its slot alone",
          R"({"schemaVersion":2,"stems":[{"path":"/0"},7,{"path":"/2","gain":0.5,"muted":true},{},{},{},{},{},{},{},{},{},{},{},{},
              {"path":"/15"},{"path":"/16"},{"path":"/17"},{"path":"/18"},{"path":"/19"}]})",
          [] (const auto& s) {
              // Slots are filled from the array in order, and entries beyond the sixteenth are not
              // read. The bare 7 at index 1 leaves slot 1 exactly as default. stemPaths is checked
              // alongside stems to show the per-slot arrays are filled too.
              EXPECT_EQ (s.stems[0].path, "/0");
              EXPECT_EQ (s.stemPaths[0], "/0");
              EXPECT_EQ (s.stems[1].path, "");
              EXPECT_EQ (s.stems[1].provenance, Provenance::Imported);  // default kept
              EXPECT_EQ (s.stems[1].gain, 1.0f);
              EXPECT_EQ (s.stems[2].gain, 0.5f);
              EXPECT_TRUE (s.stemMuted[2]);
              EXPECT_EQ (s.stems[3].provenance, Provenance::Manual);  // an object without the key reads value 0
              EXPECT_EQ (s.stems[15].path, "/15");
          } },
        { "a candidate without proposed lines is no candidate",
          R"({"schemaVersion":2,"analysisCandidates":{"songRevision":3,"proposedLines":[]}})",
          [] (const auto& s) { EXPECT_FALSE (s.document.analysisCandidate.has_value()); } },
        { "a candidate keeps its object lines only",
          R"({"schemaVersion":2,"analysisCandidates":{"songRevision":3,"textRevision":4,"stale":true,
              "proposedLines":[1,{"id":"line_1","text":"x"}]}})",
          [] (const auto& s) {
              // Of the two proposed lines, the number 1 is skipped and only the object is kept,
              // which gives a count of 1. An empty proposedLines array instead yields no candidate
              // at all.
              ASSERT_TRUE (s.document.analysisCandidate.has_value());
              EXPECT_EQ (s.document.analysisCandidate->songRevision, 3u);
              EXPECT_EQ (s.document.analysisCandidate->textRevision, 4u);
              EXPECT_TRUE (s.document.analysisCandidate->stale);
              EXPECT_EQ (s.document.analysisCandidate->proposedLines.size(), 1u);
          } },
        { "a stem slot of 3.7 is ignored", R"({"schemaVersion":2,"analysis":{"lyricAnalysisStemSlot":3.7}})",
          [] (const auto& s) { EXPECT_FALSE (s.lyricAnalysisStemSlot.has_value()); } },
        { "a huge stem slot is clamped", R"({"schemaVersion":2,"analysis":{"lyricAnalysisStemSlot":5000000000}})",
          [] (const auto& s) { EXPECT_EQ (s.lyricAnalysisStemSlot, 2147483647); } },
        { "analysis defaults stay without the keys", R"({"schemaVersion":2,"analysis":{"modelId":"m"}})",
          [] (const auto& s) {
              // The analysis object is present but holds only modelId, so preprocessing and status
              // keep their defaults.
              EXPECT_EQ (s.modelId, "m");
              EXPECT_EQ (s.preprocessing, "16kHz-mono");
              EXPECT_EQ (s.status, "none");
          } },
        { "objects of the wrong type count as absent",
          R"({"schemaVersion":2,"identity":"x","transport":[1],"speed":0.6,"sourceMedia":5,"songPath":"/s.wav",
              "lines":"abc","stems":5,"chords":{"a":1},"analysis":[],"presentation":null})",
          [] (const auto& s) {
              // Every nested object here has the wrong type and is treated as missing. The flat
              // root keys then supply speed 0.6 and songPath, as they would for a version 1 file.
              EXPECT_EQ (s.speed, 0.6);
              EXPECT_EQ (s.songPath, "/s.wav");
              EXPECT_TRUE (s.document.lines.empty());
              EXPECT_TRUE (s.document.chords.empty());
              EXPECT_EQ (s.stems[0].gain, 1.0f);
          } },
        { "values of the wrong type convert or fall back",
          R"({"schemaVersion":2,"transport":{"playheadSample":"123abc","loopEnabled":"true","speed":"0.25",
              "loopStartSample":12.9,"loopEndSample":-12.9,"outputGain":{"x":1}},
              "lines":[{"id":5,"text":{"a":1},"revision":"7","startSample":null,"timingLevel":"Line",
                        "words":[{"text":["x"],"startSample":2.5e300}]}]})",
          [] (const auto& s) {
              // Strings convert where they can: "123abc" gives its leading 123, "true" gives true,
              // "0.25" gives 0.25. Fractions truncate toward zero, and an object gain falls back
              // to 1.
              EXPECT_EQ (s.playheadSample, 123);
              EXPECT_TRUE (s.loopEnabled);
              EXPECT_EQ (s.speed, 0.25);
              EXPECT_EQ (s.loopStartSample, 12);  // toward zero
              EXPECT_EQ (s.loopEndSample, -12);
              EXPECT_EQ (s.outputGain, 1.0f);
              ASSERT_EQ (s.document.lines.size(), 1u);
              const auto& line = s.document.lines[0];
              // Conversions inside a line: numeric id 5 becomes "5", string revision "7" becomes
              // 7, and a null start sample means no start. "Line" does not match the spelling the
              // reader maps, so the level is Untimed. 2.5e300 saturates at the int64 maximum.
              EXPECT_EQ (line.id, "5");
              EXPECT_EQ (line.text, "");  // an object gives no text
              EXPECT_EQ (line.revision, 7);
              EXPECT_FALSE (line.startSample.has_value());
              EXPECT_EQ (line.timingLevel, TimingLevel::Untimed);  // only the exact spelling maps
              ASSERT_EQ (line.words.size(), 1u);
              EXPECT_EQ (line.words[0].text, "");
              EXPECT_EQ (line.words[0].startSample, std::numeric_limits<int64_t>::max());
          } },
        { "a line without keys is a default line",
          R"({"schemaVersion":2,"lines":[{},2,"x",{"id":"line_9"}]})",
          [] (const auto& s) {
              // Of the four entries only the two objects become lines. The keyless one takes the
              // line defaults, revision 1 and Manual provenance.
              ASSERT_EQ (s.document.lines.size(), 2u);
              EXPECT_EQ (s.document.lines[0].revision, 1);
              EXPECT_EQ (s.document.lines[0].provenance, Provenance::Manual);
              EXPECT_EQ (s.document.lines[1].id, "line_9");
          } },
        { "chords keep the file's order",
          R"({"schemaVersion":2,"chords":[{"label":"G","startSample":900},{"label":"C","startSample":100,
              "confidence":null,"root":"C"}]})",
          [] (const auto& s) {
              // Lines are not sorted on reading: G at sample 900 stays ahead of C at sample 100. A
              // null confidence reads as absent.
              ASSERT_EQ (s.document.chords.size(), 2u);
              EXPECT_EQ (s.document.chords[0].label, "G");
              EXPECT_EQ (s.document.chords[1].startSample, 100);
              EXPECT_FALSE (s.document.chords[1].confidence.has_value());
              EXPECT_EQ (s.document.chords[1].root, "C");
          } },
        { "source media: bad rate and channels keep defaults; the document rate falls back to the song's",
          R"({"schemaVersion":2,"sourceMedia":{"sampleRate":-1,"channels":0,"numSamples":5},"sourceSampleRate":0})",
          [] (const auto& s) {
              // The invalid rate -1 and channel count 0 keep 44100 and 2. The document rate of 0
              // is rejected and falls back to the song rate, which here is that default 44100.
              EXPECT_EQ (s.sampleRate, 44100.0);
              EXPECT_EQ (s.channels, 2);
              EXPECT_EQ (s.numSamples, 5);
              EXPECT_EQ (s.document.sourceSampleRate, 44100.0);
          } },
        { "the document rate falls back to the file's song rate",
          R"({"schemaVersion":2,"sourceMedia":{"sampleRate":48000}})",
          [] (const auto& s) { EXPECT_EQ (s.document.sourceSampleRate, 48000.0); } },
        { "the song path falls back to the root's path, then songPath",
          R"({"schemaVersion":2,"sourceMedia":{"path":""},"path":"","songPath":"/root.wav"})",
          [] (const auto& s) { EXPECT_EQ (s.songPath, "/root.wav"); } },
        { "identity keys keep defaults when absent or null",
          R"({"schemaVersion":2,"identity":{"schemaVersion":2,"sessionUuid":"u","savedAtEpochMs":null,
              "hasUnsavedUserEdits":true}})",
          [] (const auto& s) {
              // appVersion is absent and savedAtEpochMs is null, so both keep their defaults.
              // hasUnsavedUserEdits inside identity is not read.
              EXPECT_EQ (s.sessionUuid, "u");
              EXPECT_EQ (s.appVersion, "0.2.0");
              EXPECT_EQ (s.savedAtEpochMs, 0);
              EXPECT_FALSE (s.hasUnsavedUserEdits);  // read from the root only
          } },
        { "extra keys are ignored", R"({"schemaVersion":2,"future":{"deep":[1,2,3]},"transport":{"warp":9,"speed":2}})",
          [] (const auto& s) { EXPECT_EQ (s.speed, 2.0); } },
    };

    for (const auto& c : cases)
    {
        // Without this trace, a failure inside a shared lambda would not say which case produced
        // it.
        SCOPED_TRACE (c.name);
        c.check (readOk (c.json));
    }
}

// Word character bounds: code points with the unit, byte offsets without it,
// and repair of the line when byte offsets do not fit.
TEST (SessionJsonRead, ASessionFromBeforeThePracticeAidsLoadsUnchanged)
{
    // The previous version's file is this one without the "practice" object.
    auto full = test::makeFullSnapshot();
    // A full snapshot is written and reparsed into a var so one top-level key can be removed
    // before reading.
    auto parsed = juce::JSON::parse (SessionSerializer::toJson (full));
    // The assert guards against a layout without practice, where the removal would do nothing and
    // the test would pass without testing anything.
    ASSERT_TRUE (parsed.getDynamicObject()->hasProperty ("practice"));
    parsed.getDynamicObject()->removeProperty ("practice");
    const auto read = readOk (juce::JSON::toString (parsed));

    // The expectation is the written snapshot with only the practice aids reset, so every other
    // field must survive unchanged.
    full.practice = PracticeAidsData {};
    test::expectSameSnapshot (read, full);
    EXPECT_TRUE (read.practice.namedLoops.empty());
    EXPECT_FALSE (read.practice.trainerEnabled);
    EXPECT_FALSE (read.practice.countIn.enabled);
}

TEST (SessionJsonRead, WordCharacterRanges)
{
    // In "Café night" the é is two UTF-8 bytes, so "night" spans code points 5 to 10 but bytes 6
    // to 11. This is the basis of every case below.
    struct Case
    {
        const char* name;
        const char* word;  // the word object, in the line "Café night"
        // The expected bounds; empty means the word must end up with no character range.
        std::optional<uint64_t> start, end;
    };
    // Byte 4 falls inside é, and reversed bytes (11, 6) cannot be a range, so both are repaired by
    // searching the line for "night". Code points 0 to 3 cover "Caf", not the word, so they are
    // dropped.
    const Case cases[] = {
        { "code points with the unit", R"({"text":"night","charStart":5,"charEnd":10,"charRangeUnit":"unicode-codepoints"})", 5, 10 },
        { "another unit gives no bounds", R"({"text":"night","charStart":5,"charEnd":10,"charRangeUnit":"utf16"})", {}, {} },
        { "byte offsets without the unit are converted", R"({"text":"night","charStart":6,"charEnd":11})", 5, 10 },
        { "byte offsets inside a character are repaired by search", R"({"text":"night","charStart":4,"charEnd":11})", 5, 10 },
        { "reversed bytes are repaired by search", R"({"text":"night","charStart":11,"charEnd":6})", 5, 10 },
        { "a range that does not name the word is dropped", R"({"text":"night","charStart":0,"charEnd":3,"charRangeUnit":"unicode-codepoints"})", {}, {} },
        { "one bound is no range", R"({"text":"night","charStart":5})", {}, {} },
        { "null bounds are no range", R"({"text":"night","charStart":null,"charEnd":10})", {}, {} },
        { "negative code points are dropped", R"({"text":"night","charStart":-5,"charEnd":10,"charRangeUnit":"unicode-codepoints"})", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The line is built as UTF-8 bytes in std::string and decoded with fromUTF8 on the next
        // line, so é reaches the parser as one character.
        const std::string json = std::string (R"({"schemaVersion":2,"lines":[{"text":"Café night","words":[)") + c.word + "]}]}";
        const auto s = readOk (juce::String::fromUTF8 (json.c_str()));
        ASSERT_EQ (s.document.lines.size(), 1u);
        ASSERT_EQ (s.document.lines[0].words.size(), 1u);
        EXPECT_EQ (s.document.lines[0].words[0].charStart, c.start);
        EXPECT_EQ (s.document.lines[0].words[0].charEnd, c.end);
    }
}

TEST (SessionJsonRead, FailuresSayWhyAndLeaveOrResetTheSnapshot)
{
    struct Case
    {
        const char* name;
        juce::String json;
        juce::String error;
        // When set, the failed read must leave a default snapshot whose only change is this
        // version. When empty, the snapshot must be exactly as it was before the call.
        std::optional<int> resetToVersion;  // else untouched
    };
    // Builds an object of schemaVersion plus count keys named prefix0 onward. keys (1025)
    // therefore holds 1026 keys, and keys (1023) holds exactly 1024.
    const auto keys = [] (int count, const char* prefix) {
        juce::String json = "{\"schemaVersion\":2";
        for (int i = 0; i < count; ++i)
            json << ",\"" << prefix << i << "\":0";
        return json + "}";
    };
    // There are 5000 one-key objects with distinct names k0 to k4999. No single object is large,
    // but the file's distinct key names pass 4096.
    juce::String manyKeyNames = "{\"schemaVersion\":2,\"x\":[";
    for (int i = 0; i < 5000; ++i)
        manyKeyNames << "{\"k" << i << "\":0},";
    manyKeyNames << "{}]}";
    // Failures about the version reset the snapshot to the file's version, or to 0 when there is
    // none. Failures of the JSON itself leave it untouched. A claimed version 3 counts as damage
    // unless appVersion names a Tunewright newer than this one.
    const Case cases[] = {
        // Only a newer Tunewright named as the writer makes updating the answer.
        { "no version anywhere", R"({"songPath":"/x"})", "Damaged session file: it has no version field.", 0 },
        { "a version that is no number", R"({"identity":{"schemaVersion":"garbled","appVersion":"0.2.0"}})",
          "Damaged session file: its version field holds no valid version (\"garbled\").", 0 },
        { "a negative version", R"({"schemaVersion":-2})", "Damaged session file: its version field holds no valid version (-2).", -2 },
        { "a 2 turned into a 3 by one flipped bit", R"({"identity":{"schemaVersion":3,"appVersion":"0.2.0"}})",
          "Damaged session file: its version field says 3, but it was saved by Tunewright 0.2.0, which writes version 2 at most.", 3 },
        { "a higher version from an older Tunewright", R"({"identity":{"schemaVersion":7,"appVersion":"0.1.9"}})",
          "Damaged session file: its version field says 7, but it was saved by Tunewright 0.1.9, which writes version 2 at most.", 7 },
        { "a higher version naming no Tunewright", R"({"identity":{"schemaVersion":3}})",
          "Damaged session file: its version field says 3, but it names no newer Tunewright that saved it.", 3 },
        { "a newer Tunewright's session", R"({"identity":{"schemaVersion":3,"appVersion":"0.10.0"}})",
          "This session was saved by a newer Tunewright (0.10.0, session version 3); this is Tunewright 0.2.0. Update Tunewright to open it.", 3 },
        { "not JSON", "this is not json", "Invalid session JSON: 1:1: error: Expected '{' or '['", std::nullopt },
        { "truncated", R"({"schemaVersion":2,"lines":[{"text":"a")", "Invalid session JSON: ", std::nullopt },
        { "an array", "[1,2]", "Invalid session JSON: the top level is not an object.", std::nullopt },
        { "empty text", "", "Invalid session JSON: the text is empty.", std::nullopt },
        { "white space", " \r\n\t", "Invalid session JSON: the text is empty.", std::nullopt },
        // Shapes that would cost JUCE's parser the stack, minutes or gigabytes.
        { "nesting that would exhaust the stack", "{\"a\":" + juce::String::repeatedString ("[", 200000),
          "Invalid session JSON: nesting is deeper than 256 levels.", std::nullopt },
        { "an object of very many keys", keys (1025, "k"), "Invalid session JSON: an object has more than 1024 keys.", std::nullopt },
        { "very many key names", manyKeyNames, "Invalid session JSON: it uses more than 4096 different key names.", std::nullopt },
        { "very many values", "{\"schemaVersion\":2,\"chords\":[" + juce::String::repeatedString ("{},", 1000000) + "{}]}",
          "Invalid session JSON: it holds more than 1000000 values.", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The snapshot is filled first so that both outcomes are visible: a reset leaves a default
        // snapshot, and an untouched one still differs from the defaults.
        auto snapshot = test::makeFullSnapshot (1, 1);
        const auto before = snapshot;
        juce::String error;
        EXPECT_FALSE (SessionSerializer::fromJson (c.json, snapshot, error));
        // A prefix match lets a case fix only the stable start of a message; the truncated case
        // checks no more than "Invalid session JSON: ".
        EXPECT_TRUE (error.startsWith (c.error)) << error;
        if (c.resetToVersion)
        {
            SessionSnapshotData expected;
            expected.schemaVersion = *c.resetToVersion;
            test::expectSameSnapshot (snapshot, expected);
        }
        else
        {
            test::expectSameSnapshot (snapshot, before);
        }
    }
    // Just inside every bound is read.
    SessionSnapshotData s;
    juce::String error;
    // schemaVersion plus 1023 keys makes exactly 1024, which is the largest object allowed.
    EXPECT_TRUE (SessionSerializer::fromJson (keys (1023, "k"), s, error)) << error;
}

TEST (SessionJsonRead, TunewrightVersionsCompareNumberByNumber)
{
    struct Case
    {
        const char* a;
        const char* b;
        // 1 means a is newer, -1 older and 0 equal; empty means a version could not be read.
        std::optional<int> order;
    };
    // Components compare as numbers, so 0.10.0 beats 0.9.2, and a missing component counts as 0,
    // so 0.2 equals 0.2.0. A text suffix after the numbers and surrounding spaces do not block a
    // comparison, while an empty string, a word or a leading "v" give no order.
    const Case cases[] = {
        { "0.2.0", "0.2.0", 0 }, { "0.2", "0.2.0", 0 }, { "0.10.0", "0.9.2", 1 }, { "0.3.0-beta", "0.2.0", 1 },
        { "1", "0.99.99", 1 }, { "0.1.9", "0.2.0", -1 }, { " 0.3.0 ", "0.2.0", 1 },
        { "", "0.2.0", std::nullopt }, { "newer", "0.2.0", std::nullopt }, { "0.2.0", "v1", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (persistence::compareTunewrightVersions (c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The default appVersion of a snapshot is this build's own version, which is the one the
    // version messages name.
    EXPECT_EQ (persistence::thisTunewrightVersion(), SessionSnapshotData().appVersion);
}

TEST (SessionJsonRead, BracketsInsideTextsDoNotCountAsNesting)
{
    // Quotes of both kinds open strings for JUCE's parser, and an escaped quote does not close one.
    const auto deep = juce::String::repeatedString ("[{", 300);
    // Each string holds 600 opening brackets, more than the 256-level limit. The read succeeds
    // only if brackets inside double- or single-quoted strings are not counted, and the \" inside
    // the first string must not end it early.
    const auto json = R"({"schemaVersion":2,"songPath":")" + deep + R"(\" [","relativePath":')" + deep + "'}";
    const auto s = readOk (json);
    // The escaped quote decodes to a plain quote, which shows the string was read to its true end.
    EXPECT_EQ (s.songPath, deep + "\" [");
}

TEST (SessionJsonRead, HugeArraysLoadWhatTheyHold)
{
    juce::String json = R"({"schemaVersion":2,"stems":[)";
    // There are 100001 stem entries, far beyond the 16 slots. The size limits apply to nesting and
    // to the counts of values and keys, not to the length of one array.
    json << juce::String::repeatedString ("{\"path\":\"/p\"},", 100000) << "{}],\"lines\":[";
    json << juce::String::repeatedString ("{\"text\":\"la\",\"words\":[{\"text\":\"la\",\"charStart\":0,\"charEnd\":2,\"charRangeUnit\":\"unicode-codepoints\"}]},", 50000)
         << "{}],\"chords\":[" << juce::String::repeatedString ("{\"label\":\"C\"},", 50000) << "{}]}";
    const auto s = readOk (json);
    EXPECT_EQ (s.stems[15].path, "/p");
    // 50000 written lines plus the closing empty object, which still becomes a default line.
    EXPECT_EQ (s.document.lines.size(), 50001u);
    // Index 49999 is the last "la" line, whose word carries a code-point range of 0 to 2.
    EXPECT_EQ (s.document.lines[49999].words[0].charEnd, 2u);
    EXPECT_EQ (s.document.chords.size(), 50001u);
}
} // namespace
} // namespace cvt::tunewright
