// Session JSON written and read back: every field survives, stem slots merge
// their per-slot arrays, keys stand in their documented order, optional keys
// appear only when they carry something, and what is written always parses.
#include "PersistenceTestSupport.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// Names of an object's properties in their stored order. A non-object, including a missing key,
// gives an empty list, so an absent sub-object shows up as "" in the joined comparisons.
juce::StringArray keysOf (const juce::var& value)
{
    juce::StringArray keys;
    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// A failed parse is recorded, but the test continues with a void var, so later lookups yield empty
// values rather than crashing.
juce::var parse (const juce::String& text)
{
    juce::var parsed;
    EXPECT_TRUE (juce::JSON::parse (text, parsed).wasOk()) << text;
    return parsed;
}

// Writes the snapshot and reads it back into a fresh default snapshot, so any field the writer
// skips shows up as a default in the comparison.
SessionSnapshotData readBack (const SessionSnapshotData& written)
{
    SessionSnapshotData read;
    juce::String error;
    EXPECT_TRUE (SessionSerializer::fromJson (SessionSerializer::toJson (written), read, error)) << error;
    return read;
}

TEST (SessionJsonWrite, EveryFieldSurvivesARoundTrip)
{
    const auto written = test::makeFullSnapshot();
    test::expectSameSnapshot (readBack (written), written);
}

TEST (SessionJsonWrite, DefaultsSurviveARoundTrip)
{
    const SessionSnapshotData defaults;
    test::expectSameSnapshot (readBack (defaults), defaults);
}

TEST (SessionJsonWrite, WritesTheCurrentVersionWhateverTheSnapshotCameFrom)
{
    auto snapshot = test::makeFullSnapshot();
    snapshot.schemaVersion = 1;  // as read from an old file; the layout written is the new one
    const auto json = parse (SessionSerializer::toJson (snapshot));
    // The version is written twice, at the root and inside identity, and both carry the current 2.
    EXPECT_EQ ((int) json["schemaVersion"], 2);
    EXPECT_EQ ((int) json["identity"]["schemaVersion"], 2);
    EXPECT_EQ (readBack (snapshot).schemaVersion, 2);
}

TEST (SessionJsonWrite, StemSlotsMergeThePerSlotArrays)
{
    SessionSnapshotData s;
    s.stems[4].name = "KEYS";  // no path of its own, not marked valid
    s.stemPaths[4] = "/music/keys.wav";
    s.stemMuted[4] = true;
    s.stems[5].path = "/music/own.wav";
    s.stemPaths[5] = "/music/ignored.wav";  // the stem's own path wins
    s.stemSoloed[5] = true;
    s.stems[6].solo = true;  // a flag on either side is enough

    // All sixteen slots are written even when most are empty.
    const auto stems = parse (SessionSerializer::toJson (s))["stems"];
    ASSERT_EQ (stems.size(), 16);
    EXPECT_EQ (stems[4]["path"].toString(), "/music/keys.wav");
    // valid comes out true for slot 4, which gets its path from stemPaths, while slot 6, with only
    // a solo flag, and the empty slot 0 stay false.
    EXPECT_TRUE ((bool) stems[4]["valid"]);
    EXPECT_TRUE ((bool) stems[4]["muted"]);
    EXPECT_EQ (stems[5]["path"].toString(), "/music/own.wav");
    EXPECT_TRUE ((bool) stems[5]["solo"]);
    EXPECT_TRUE ((bool) stems[6]["solo"]);
    EXPECT_FALSE ((bool) stems[6]["valid"]);
    EXPECT_FALSE ((bool) stems[0]["valid"]);

    // Reading back fills both the stem structs and the parallel per-slot arrays from the single
    // merged entry.
    const auto read = readBack (s);
    EXPECT_EQ (read.stems[4].path, "/music/keys.wav");
    EXPECT_TRUE (read.stems[4].valid);
    EXPECT_TRUE (read.stems[4].muted);
    EXPECT_EQ (read.stemPaths[4], "/music/keys.wav");
    EXPECT_TRUE (read.stemMuted[4]);
    EXPECT_EQ (read.stemPaths[5], "/music/own.wav");
    EXPECT_TRUE (read.stemSoloed[5]);
    EXPECT_TRUE (read.stemSoloed[6]);
}

TEST (SessionJsonWrite, KeysStandInTheirOrder)
{
    const auto json = parse (SessionSerializer::toJson (test::makeFullSnapshot()));
    // Key order is set by the writer; JUCE's DynamicObject keeps insertion order, which keysOf
    // reads back.
    EXPECT_EQ (keysOf (json).joinIntoString (","),
               "identity,schemaVersion,sourceMedia,songPath,sourceSampleRate,transport,stems,analysis,presentation,"
               "practice,charRangeUnit,hasUnsavedUserEdits,globalLyricOffsetSamples,lines,analysisCandidates,chordAnalyserId,"
               "chords");
    EXPECT_EQ (keysOf (json["identity"]).joinIntoString (","),
               "sessionUuid,schemaVersion,createdIso8601,modifiedIso8601,appVersion,lastSavedSessionPath,savedAtEpochMs");
    EXPECT_EQ (keysOf (json["sourceMedia"]).joinIntoString (","),
               "contentHash,originalFileName,sampleRate,channels,numSamples,path,relativePath");
    EXPECT_EQ (keysOf (json["transport"]).joinIntoString (","),
               "playheadSample,speed,loopEnabled,loopStartSample,loopEndSample,listeningSource,useStemMix,outputGain,"
               "transposeSemitones,transposeCents,formantPreserved");
    EXPECT_EQ (keysOf (json["stems"][0]).joinIntoString (","),
               "name,path,relativePath,contentHash,sourceOffsetSamples,sourceSampleRate,numSamples,provenance,muted,"
               "solo,gain,valid");
    EXPECT_EQ (keysOf (json["analysis"]).joinIntoString (","),
               "modelId,modelHash,modelVersion,preprocessing,textRevision,status,cacheKey,lyricAnalysisStemSlot");
    EXPECT_EQ (keysOf (json["presentation"]).joinIntoString (","),
               "selectedView,lyricFontSize,followMode,timelineZoom,autoLyricsEnabled,accentHue,brightness,"
               "presentationMode,lyricWindowBounds");
    EXPECT_EQ (keysOf (json["practice"]).joinIntoString (","), "namedLoops,loopTrainer,countIn");
    EXPECT_EQ (keysOf (json["practice"]["namedLoops"][0]).joinIntoString (","), "name,startSample,endSample");
    EXPECT_EQ (keysOf (json["practice"]["loopTrainer"]).joinIntoString (","),
               "enabled,startSpeed,step,passesPerStep,targetSpeed");
    EXPECT_EQ (keysOf (json["practice"]["countIn"]).joinIntoString (","), "enabled,bpm,clicks,atSongTempo");
    EXPECT_EQ (keysOf (json["lines"][0]).joinIntoString (","),
               "id,text,originalText,language,sectionLabel,startSample,endSample,timingLevel,provenance,revision,"
               "reviewState,textEdited,timingEdited,isInstrumental,words");
    EXPECT_EQ (keysOf (json["lines"][0]["words"][0]).joinIntoString (","),
               "id,text,startSample,endSample,score,textEdited,timingEdited,charStart,charEnd,charRangeUnit");
    EXPECT_EQ (keysOf (json["analysisCandidates"]).joinIntoString (","), "songRevision,textRevision,stale,proposedLines");
    EXPECT_EQ (keysOf (json["chords"][1]).joinIntoString (","),
               "id,label,startSample,endSample,provenance,manuallyEdited,reviewState,root,quality,bass,confidence");

    EXPECT_EQ (json["transport"]["listeningSource"].toString(), "stems");
    EXPECT_EQ (json["charRangeUnit"].toString(), "unicode-codepoints");
    EXPECT_EQ (json["lines"][0]["timingLevel"].toString(), "word");
    EXPECT_EQ (json["lines"][0]["reviewState"].toString(), "needs_review");
    EXPECT_EQ (json["stems"][0]["provenance"].toString(), "auto");
    // numSamples is an int64_t and must stay an integer in the var rather than becoming a double.
    EXPECT_TRUE (json["sourceMedia"]["numSamples"].isInt64());  // 64-bit integers stay integers
}

TEST (SessionJsonWrite, OptionalKeysAreLeftOutWhenEmpty)
{
    SessionSnapshotData s;
    LyricLine line;
    line.text = "la la";
    LyricWord word;
    word.text = "la";
    word.charStart = 0;  // one bound alone is no range
    line.words.push_back (word);
    s.document.lines.push_back (line);
    ChordSegment chord;
    chord.label = "C";
    s.document.chords.push_back (chord);

    const auto json = parse (SessionSerializer::toJson (s));
    // With default identity values, lastSavedSessionPath and savedAtEpochMs are left out, leaving
    // five keys.
    EXPECT_EQ (keysOf (json["identity"]).joinIntoString (","),
               "sessionUuid,schemaVersion,createdIso8601,modifiedIso8601,appVersion");
    EXPECT_FALSE (keysOf (json).contains ("hasUnsavedUserEdits"));
    EXPECT_FALSE (keysOf (json).contains ("analysisCandidates"));
    EXPECT_FALSE (keysOf (json["analysis"]).contains ("lyricAnalysisStemSlot"));
    // Without a start or an end, the line omits originalText, startSample and endSample.
    EXPECT_EQ (keysOf (json["lines"][0]).joinIntoString (","),
               "id,text,language,sectionLabel,timingLevel,provenance,revision,reviewState,textEdited,timingEdited,"
               "isInstrumental,words");
    // With only charStart set, no range is written: none of charStart, charEnd or charRangeUnit
    // appears.
    EXPECT_EQ (keysOf (json["lines"][0]["words"][0]).joinIntoString (","), "id,text,textEdited,timingEdited");
    // A chord with only a label omits root, quality, bass and confidence.
    EXPECT_EQ (keysOf (json["chords"][0]).joinIntoString (","),
               "id,label,startSample,endSample,provenance,manuallyEdited,reviewState");
    EXPECT_EQ (json["transport"]["listeningSource"].toString(), "original");
}

TEST (SessionJsonWrite, NumbersThatJsonCannotHoldStillGiveAReadableFile)
{
    auto s = test::makeFullSnapshot();
    // NaN and both infinities are tried, in double and float fields, since JSON has no literal for
    // any of them.
    s.speed = std::nan ("");
    s.timelineZoom = HUGE_VAL;
    s.outputGain = -HUGE_VALF;
    s.document.lines[0].words[0].score = std::nanf ("");

    SessionSnapshotData read;
    juce::String error;
    ASSERT_TRUE (SessionSerializer::fromJson (SessionSerializer::toJson (s), read, error)) << error;
    EXPECT_EQ (read.speed, 1.0);  // written as null, read as missing
    EXPECT_EQ (read.timelineZoom, 1.0);
    EXPECT_EQ (read.outputGain, 1.0f);
    // The NaN score is written as null and reads back as an empty optional.
    EXPECT_FALSE (read.document.lines[0].words[0].score.has_value());
    // The damaged number must not cost the line it sits in.
    EXPECT_EQ (read.document.lines.size(), s.document.lines.size());
}

TEST (SessionJsonWrite, NumbersKeepTheirKindAndPrecision)
{
    SessionSnapshotData s;
    s.sampleRate = 48000.0;
    s.speed = 1.0 / 3.0;  // needs more digits than are written
    s.timelineZoom = 1.0e-9;
    s.numSamples = std::numeric_limits<int64_t>::max();
    const auto text = SessionSerializer::toJson (s);
    const auto json = parse (text);
    // A whole-number double is written with a decimal point, so it parses back as a double and not
    // an int.
    EXPECT_TRUE (json["sourceMedia"]["sampleRate"].isDouble());  // written as 48000.0, not 48000
    EXPECT_TRUE (json["transport"]["playheadSample"].isInt());
    const auto read = readBack (s);
    // A tolerance of 1e-15 allows for the limited digits written while still catching any loss
    // beyond that.
    EXPECT_NEAR (read.speed, 1.0 / 3.0, 1.0e-15);
    EXPECT_DOUBLE_EQ (read.timelineZoom, 1.0e-9);
    // The int64 maximum survives, so it is not passed through a double on the way.
    EXPECT_EQ (read.numSamples, std::numeric_limits<int64_t>::max());
    EXPECT_FALSE (text.contains ("0.333333333333333333")) << "more than 15 significant digits";
}

TEST (SessionJsonWrite, TextOfEveryKindSurvives)
{
    SessionSnapshotData s;
    LyricLine line;
    // Quote, backslash, tab, newline, two control characters (bell and DEL), a four-byte emoji and
    // a three-byte CJK character must all survive escaping and unescaping.
    line.text = juce::String::fromUTF8 ("quote \" backslash \\ tab \t newline \n bell \x07 del \x7f \xf0\x9f\x8e\xb8 \xe6\xad\x8c");
    line.id = "line_1";
    s.document.lines.push_back (line);
    // A path with an accented letter, quotes and a backslash checks the same escaping in a
    // top-level string.
    s.songPath = juce::String::fromUTF8 ("/m\xc3\xbasica/\"odd\" name\\x.wav");
    const auto read = readBack (s);
    ASSERT_EQ (read.document.lines.size(), 1u);
    EXPECT_EQ (read.document.lines[0].text, line.text);
    EXPECT_EQ (read.songPath, s.songPath);
}
} // namespace
} // namespace cvt::tunewright
