#include "analysis/WhisperChunking.h"

#include <algorithm>

namespace cvt::tunewright
{

WhisperChunkLayout layoutWhisperChunks (int64_t numSamples16k)
{
    WhisperChunkLayout layout;
    const int64_t n = std::max<int64_t> (0, numSamples16k);
    layout.chunkCount = (int) std::max<int64_t> (1, (n + whisperChunkHop - 1) / whisperChunkHop);

    for (int k = 0; k < layout.chunkCount; ++k)
    {
        const int64_t start = (int64_t) k * whisperChunkHop;
        const int64_t length = std::min (start + whisperChunkLength, n) - start;
        if (length < whisperMinimumChunkLength)
            break;
        layout.chunks.push_back ({ start, length });
    }
    return layout;
}

} // namespace cvt::tunewright
