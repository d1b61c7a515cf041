// How the Whisper transcriber cuts a song (resampled to 16 kHz) into the
// 30-second windows the model takes: a window every 26 s, so that consecutive
// windows overlap by 4 s and a word cut at one window's edge is heard whole in
// the next. WhisperCppTranscriber walks these; tests check the layout.
#pragma once

#include <cstdint>
#include <vector>

namespace cvt::tunewright
{

inline constexpr int64_t whisperSampleRate = 16000;
inline constexpr int64_t whisperChunkHop = 416000;     // 26 s
inline constexpr int64_t whisperChunkLength = 480000;  // 30 s, the model's window
// A window shorter than this (about 0.1 s) holds nothing the previous window
// did not already cover, and Whisper cannot run on it.
inline constexpr int64_t whisperMinimumChunkLength = 1601;

struct WhisperChunk
{
    int64_t start = 0;   // first 16 kHz sample
    int64_t length = 0;  // samples from start
};

struct WhisperChunkLayout
{
    int chunkCount = 1;                // what progress texts count: max (1, ceil (n / hop))
    std::vector<WhisperChunk> chunks;  // the windows that run, in order (may be fewer than chunkCount)
};

// The windows for n samples at 16 kHz; no windows when n < 1601.
WhisperChunkLayout layoutWhisperChunks (int64_t numSamples16k);

} // namespace cvt::tunewright
