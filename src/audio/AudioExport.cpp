#include "audio/AudioExport.h"

#include "audio/AudioEncoder.h"

namespace cvt::tunewright
{

juce::File exportTemporaryFile (const juce::File& destination)
{
    return destination.getSiblingFile ("." + destination.getFileName() + ".part");
}

RenderOutcome exportAudio (const ExportRequest& request, const std::atomic<bool>* cancel, std::atomic<float>* progress)
{
    RenderOutcome outcome;
    auto settings = request.settings;
    settings.outputRate = exportSampleRate (request.format, settings.outputRate);
    if (settings.outputFrames > 0 && settings.outputRate != request.settings.outputRate)
        settings.outputFrames = (int64_t) std::llround ((double) settings.outputFrames * settings.outputRate
                                                        / request.settings.outputRate);

    const auto temporary = exportTemporaryFile (request.destination);
    auto encoder = createAudioEncoder (request.format, temporary, settings.outputRate, outcome.error);
    if (encoder == nullptr)
    {
        temporary.deleteFile();
        return outcome;
    }

    outcome = renderOffline (
        settings, [&encoder] (const float* left, const float* right, int frames) { return encoder->write (left, right, frames); },
        cancel, progress);
    const bool finished = outcome.ok && encoder->finish();
    encoder.reset();

    if (outcome.ok && ! finished)
    {
        outcome.ok = false;
        outcome.error = "Cannot finish writing " + request.destination.getFullPathName() + ".";
    }
    if (outcome.ok && ! temporary.moveFileTo (request.destination))
    {
        outcome.ok = false;
        outcome.error = "Cannot write " + request.destination.getFullPathName() + ".";
    }
    if (! outcome.ok)
        temporary.deleteFile();
    return outcome;
}

} // namespace cvt::tunewright
