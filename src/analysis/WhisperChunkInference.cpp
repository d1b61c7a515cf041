#include "analysis/WhisperChunkInference.h"

#include <whisper.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace cvt::tunewright
{
namespace
{
// One run's reasons to stop: the caller's cancel, and a logit that is not a
// number. A model with NaN or infinite weights, or weights so large that they
// overflow, decodes garbage without DTW and crashes whisper.cpp's DTW (its
// alignment path is found by comparisons that NaN fails), so such a run stops
// at the first decoded token.
struct RunGuard
{
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<bool> brokenLogits { false };
};

// Polled by ggml's compute threads.
bool abortRun (void* userData)
{
    const auto* guard = static_cast<const RunGuard*> (userData);
    return guard->cancel->load() || guard->brokenLogits.load();
}

// whisper.cpp has set the tokens it suppresses to minus infinity by now.
void checkLogits (whisper_context* context, whisper_state*, const whisper_token_data*, int, float* logits, void* userData)
{
    const int count = whisper_n_vocab (context);
    for (int i = 0; i < count; ++i)
        if (std::isnan (logits[i]) || logits[i] == std::numeric_limits<float>::infinity())
        {
            static_cast<RunGuard*> (userData)->brokenLogits.store (true);
            return;
        }
}

whisper_full_params makeParams (const std::string& prompt, const WhisperDecodingLimits& limits, RunGuard& guard)
{
    auto params = whisper_full_default_params (WHISPER_SAMPLING_GREEDY);
    params.n_threads = (int) std::clamp<unsigned> (std::thread::hardware_concurrency(), 1u, 4u);
    params.no_context = false;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.token_timestamps = true;
    params.no_speech_thold = 0.85f;
    params.max_len = 64;
    params.split_on_word = true;
    params.language = "en";
    params.initial_prompt = prompt.empty() ? nullptr : prompt.c_str();
    params.abort_callback = abortRun;
    params.abort_callback_user_data = &guard;
    params.logits_filter_callback = checkLogits;
    params.logits_filter_callback_user_data = &guard;
    if (limits.maxTokensPerSegment > 0)
        params.max_tokens = limits.maxTokensPerSegment;
    if (! limits.temperatureFallback)
        params.temperature_inc = 0.0f;
    return params;
}

std::vector<WhisperSegmentInfo> copySegments (whisper_context& context)
{
    const whisper_token endOfText = whisper_token_eot (&context);
    std::vector<WhisperSegmentInfo> segments;
    const int segmentCount = whisper_full_n_segments (&context);
    segments.reserve ((size_t) std::max (0, segmentCount));

    for (int s = 0; s < segmentCount; ++s)
    {
        WhisperSegmentInfo segment;
        if (const char* text = whisper_full_get_segment_text (&context, s))
            segment.text = text;
        segment.t0 = whisper_full_get_segment_t0 (&context, s);
        segment.t1 = whisper_full_get_segment_t1 (&context, s);

        const int tokenCount = whisper_full_n_tokens (&context, s);
        segment.tokens.reserve ((size_t) std::max (0, tokenCount));
        for (int t = 0; t < tokenCount; ++t)
        {
            const auto data = whisper_full_get_token_data (&context, s, t);
            WhisperTokenInfo token;
            if (const char* text = whisper_full_get_token_text (&context, s, t))
                token.text = text;
            token.t0 = data.t0;
            token.t1 = data.t1;
            token.tDtw = data.t_dtw;
            token.probability = data.p;
            token.special = data.id >= endOfText;
            segment.tokens.push_back (std::move (token));
        }
        segments.push_back (std::move (segment));
    }
    return segments;
}
} // namespace

int runWhisperChunk (whisper_context& context, const float* samples, int count, const std::string& prompt,
                     const WhisperDecodingLimits& limits, const std::atomic<bool>& cancel,
                     std::vector<WhisperSegmentInfo>& segments)
{
    segments.clear();
    RunGuard guard;
    guard.cancel = &cancel;
    const auto params = makeParams (prompt, limits, guard);
    int result = -1;
    try
    {
        result = whisper_full (&context, params, samples, count);
    }
    catch (...)
    {
        return -1;  // whisper.cpp is C++ inside; nothing may escape into the worker
    }
    // whisper.cpp polls only while it computes: broken logits of the last
    // token can still end in a success.
    if (result == 0 && guard.brokenLogits.load())
        result = -1;
    if (result == 0)
        segments = copySegments (context);
    return result;
}

} // namespace cvt::tunewright
