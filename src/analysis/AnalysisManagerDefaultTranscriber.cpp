// The lyric transcriber that an AnalysisManager made without one uses (the
// processor's factory passes none): the forced aligner, which holds the
// Whisper transcriber for plain transcription.
#include "align/CtcLyricTranscriber.h"
#include "analysis/AnalysisManager.h"

namespace cvt::tunewright
{

std::unique_ptr<ILyricTranscriber> AnalysisManager::createDefaultLyricTranscriber()
{
    return std::make_unique<CtcLyricTranscriber>();
}

} // namespace cvt::tunewright
