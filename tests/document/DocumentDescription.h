// Test helper: a text that names every field of a document state, so tests can
// check that undo, redo and round trips restore a state exactly and print the
// difference when they do not.
#pragma once

#include "document/SongDocumentState.h"

#include <sstream>
#include <string>

namespace cvt::tunewright::test
{

template <typename T>
std::string describeOptional (const std::optional<T>& value)
{
    std::ostringstream out;
    if (value)
        out << *value;
    else
        out << "-";
    return out.str();
}

inline std::string describe (const LyricLine& line)
{
    std::ostringstream s;
    s << "line{" << line.id << "|" << line.text << "|" << line.language << "|" << line.sectionLabel << "|"
      << describeOptional (line.startSample) << ".." << describeOptional (line.endSample) << "|" << toText (line.timingLevel) << "|"
      << toText (line.provenance) << "|r" << line.revision << "|" << toText (line.reviewState) << "|"
      << (line.textEdited ? "T" : "t") << (line.timingEdited ? "M" : "m") << (line.isInstrumental ? "I" : "i") << "|"
      << line.originalText << "|words:";
    for (const auto& w : line.words)
        s << "[" << w.id << "|" << w.text << "|" << describeOptional (w.startSample) << ".." << describeOptional (w.endSample) << "|"
          << describeOptional (w.score) << "|" << (w.textEdited ? "T" : "t") << (w.timingEdited ? "M" : "m") << "|"
          << describeOptional (w.charStart) << "-" << describeOptional (w.charEnd) << "]";
    s << "}\n";
    return s.str();
}

inline std::string describe (const ChordSegment& c)
{
    std::ostringstream s;
    s << "chord{" << c.id << "|" << c.label << "|" << c.startSample << ".." << c.endSample << "|" << toText (c.provenance) << "|"
      << (c.manuallyEdited ? "E" : "e") << "|" << toText (c.reviewState) << "|" << c.root << "|" << c.quality << "|" << c.bass << "|"
      << describeOptional (c.confidence) << "}\n";
    return s.str();
}

inline std::string describe (const SongDocumentState& state)
{
    std::ostringstream s;
    s << "rate " << state.sourceSampleRate << " offset " << state.globalLyricOffsetSamples << " analyser " << state.chordAnalyserId
      << "\n";
    for (const auto& line : state.lines)
        s << describe (line);
    for (const auto& chord : state.chords)
        s << describe (chord);
    if (state.analysisCandidate)
    {
        const auto& c = *state.analysisCandidate;
        s << "candidate " << c.songRevision << " " << c.textRevision << (c.stale ? " stale\n" : "\n");
        for (const auto& line : c.proposedLines)
            s << "  " << describe (line);
    }
    return s.str();
}

} // namespace cvt::tunewright::test
