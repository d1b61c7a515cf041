// tunewright-cli lyrics convert from a session, which holds the lines and the
// chords, to a chord sheet: ChordPro by its extension, a chart when asked;
// a lyric file cannot make one (it holds no chords).
#include "persistence/SessionSerializer.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{

TEST (CliChordSheet, ASessionBecomesAChordSheet)
{
    test::TempDir dir;
    SessionSnapshotData session;
    session.originalFileName = "Evening Song.mp3";
    session.document.sourceSampleRate = 1000.0;
    LyricLine line;
    line.text = "Night falls";
    line.startSample = 1000;
    session.document.lines = { line };
    ChordSegment chord;
    chord.label = "Am";
    chord.startSample = 1000;
    chord.endSample = 2000;
    session.document.chords = { chord };
    const auto file = dir.file ("evening.twsession");
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, session, error)) << error;

    auto run = test::runCli ({ "lyrics", "convert", file.getFullPathName(), dir.file ("evening.cho").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (dir.file ("evening.cho").loadFileAsString().replace ("\r\n", "\n"), "{title: Evening Song}\n\n[Am]Night falls\n");
    run = test::runCli ({ "lyrics", "convert", file.getFullPathName(), dir.file ("evening.txt").getFullPathName(), "--to", "chart" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (dir.file ("evening.txt").loadFileAsString().replace ("\r\n", "\n"), "Evening Song\n\nAm\nNight falls\n");

    const auto vtt = dir.file ("captions.vtt");
    ASSERT_TRUE (vtt.replaceWithText ("WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n"));
    run = test::runCli ({ "lyrics", "convert", vtt.getFullPathName(), dir.file ("x.cho").getFullPathName(), "--to", "chordpro" });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output.trim(), "A chord sheet is made from a session (.twsession), which holds the chords.");
}

} // namespace
} // namespace cvt::tunewright
