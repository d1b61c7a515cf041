// Exports the practised audio to a file: renders it offline (audio/OfflineRender.h)
// and encodes it block by block. The file appears under its name only when
// complete: the export writes a hidden file beside it and renames it at the
// end, so a cancelled or failed export leaves nothing under the chosen name
// (and whatever was there before stays). Runs on the thread that calls it.
#pragma once

#include "audio/ExportFormat.h"
#include "audio/OfflineRender.h"

namespace cvt::tunewright
{

struct ExportRequest
{
    RenderSettings settings; // outputRate is the rate wanted; the format may change it
    ExportFormat format = ExportFormat::wavFloat;
    juce::File destination;
};

// The hidden file an export of `destination` writes to until it is complete.
juce::File exportTemporaryFile (const juce::File& destination);

RenderOutcome exportAudio (const ExportRequest& request, const std::atomic<bool>* cancel = nullptr,
                           std::atomic<float>* progress = nullptr);

} // namespace cvt::tunewright
