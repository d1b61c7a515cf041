// One whisper_full run over one chunk of 16 kHz audio with the transcriber's
// decoding settings, and the copy of its segments and tokens into plain
// records (WhisperSegmentLines turns them into lyric lines). Used by
// WhisperCppTranscriber on its worker thread.
#pragma once

#include "analysis/WhisperSegmentLines.h"

#include <atomic>
#include <string>

struct whisper_context;

namespace cvt::tunewright
{

// Limits on decoding that tests and scripts use to keep runs with a
// random-weight model short; the defaults leave whisper.cpp's own settings.
struct WhisperDecodingLimits
{
    int maxTokensPerSegment = 0;      // 0: whisper.cpp's own limit
    bool temperatureFallback = true;  // false: one greedy pass, no retries at higher temperatures
};

// Greedy English decoding with token timestamps, split on words, up to 4
// threads; `prompt` (may be empty) primes the decoder. `cancel` is polled
// inside inference through whisper.cpp's abort callback, which also stops a run
// whose logits are not numbers (a damaged model) with a non-zero result.
// Returns whisper_full's result (0 on success); `segments` receives the
// chunk's segments on success.
int runWhisperChunk (whisper_context& context, const float* samples, int count, const std::string& prompt,
                     const WhisperDecodingLimits& limits, const std::atomic<bool>& cancel,
                     std::vector<WhisperSegmentInfo>& segments);

} // namespace cvt::tunewright
