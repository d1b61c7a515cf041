// Lyric transcription with a Whisper model through whisper.cpp: the song is
// converted to 16 kHz, cut into 30-second windows every 26 s, and each
// window's segments become timed lyric lines with words. Also a fallback form
// of alignment: transcribe with the supplied lines as a prompt, then carry the
// transcribed words' times over to the supplied words (WordLineMatching).
// Runs on the analysis manager's worker; CtcLyricTranscriber holds one for
// plain transcription; tunewright-cli transcribe drives it directly.
#pragma once

#include "analysis/ILyricTranscriber.h"
#include "analysis/WhisperChunkInference.h"

namespace cvt::tunewright
{

class WhisperCppTranscriber : public ILyricTranscriber
{
public:
    // The limits are for tests and scripts; the application uses the defaults.
    explicit WhisperCppTranscriber (WhisperDecodingLimits limits = {}) : decodingLimits (limits) {}

    // ModelManager's preferred installed model.
    juce::File findInstalledModel() const override;

    // Failures: "No audio loaded.", "Failed to load Whisper model from: " +
    // path, "Audio resampling produced empty buffer.", "Whisper inference
    // failed (code N)." A cancelled job returns the lines of the chunks
    // finished before the cancel.
    TranscriptionResult transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                    const std::atomic<bool>& cancel, const TranscriptionProgressCallback& progress,
                                    const PartialLinesCallback& partialLines) override;

    TranscriptionResult alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                     const juce::String& modelPath, const std::atomic<bool>& cancel,
                                     const TranscriptionProgressCallback& progress) override;

    // See WordLineMatching.h.
    static std::vector<LyricLine> alignWordsToSuppliedLines (const std::vector<LyricWord>& words,
                                                             const std::vector<LyricLine>& lines, int64_t numSamples,
                                                             double sampleRate);

private:
    TranscriptionResult transcribeInternal (const AudioFileData& audio, const juce::String& modelPath,
                                            const std::atomic<bool>& cancel,
                                            const TranscriptionProgressCallback& progress,
                                            const PartialLinesCallback& partialLines, const juce::String& prompt);

    WhisperDecodingLimits decodingLimits;
};

} // namespace cvt::tunewright
