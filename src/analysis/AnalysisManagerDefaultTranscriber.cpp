// The lyric transcriber that an AnalysisManager made without one uses (the
// processor's factory passes none). The one place to install the build's
// default: return std::make_unique<CtcLyricTranscriber>() here once it exists.
#include "analysis/AnalysisManager.h"

namespace cvt::tunewright
{

std::unique_ptr<ILyricTranscriber> AnalysisManager::createDefaultLyricTranscriber()
{
    return nullptr;
}

} // namespace cvt::tunewright
