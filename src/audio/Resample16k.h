// Band-limited conversion of a mono signal to 16 kHz, the rate the speech
// models (Whisper and the CTC acoustic model) take. Used by the Whisper
// transcriber and the lyric aligner on their worker threads; the signal is
// read through a callback in large blocks, so a streamed song is decoded once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace cvt::tunewright
{

// Fills `out` with the mono frames [start, start + count) of the source (fewer
// at its end) and returns false when they cannot be read. AudioFileData's
// readMonoRange fits as it is.
using MonoRangeReader = std::function<bool (int64_t start, int64_t count, std::vector<float>& out)>;

// Returns true when the caller wants the conversion to stop.
using ResampleCancelTest = std::function<bool()>;

// The whole source at 16 kHz: round (numSamples × 16000 / sampleRate) samples.
// 16 kHz input is passed through unchanged. Other rates go through a
// windowed-sinc (Blackman) interpolator with 2048 fractional phases and a
// cutoff of min (0.98 × Nyquist, 7700 Hz). Empty when there is nothing to
// convert (no samples, a rate ≤ 0, no reader), when a read fails, or when
// `shouldCancel` (asked every 262144 output samples; may be empty) says stop.
std::vector<float> resampleTo16k (const MonoRangeReader& read, int64_t numSamples, double sampleRate,
                                  const ResampleCancelTest& shouldCancel);

} // namespace cvt::tunewright
