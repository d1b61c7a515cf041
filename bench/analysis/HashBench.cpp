// Model-file hashing speed: ModelManager::computeSha256Hex (the project's
// SHA-256, which verifies every downloaded model) beside the machine's
// sha256sum on the same 500 MB file in the same run. The goal is at most 1.1x
// sha256sum's time; the "xSha256sum" counter gives the ratio. `openssl dgst`
// (the same library underneath) shows what the file reading around it costs. The file is made
// at start-up and read once before timing, so both read from the page cache.
#include "analysis/ModelManager.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace cvt::tunewright
{
namespace
{
constexpr juce::int64 fileBytes = 500LL * 1000 * 1000;

struct HashFile
{
    HashFile()
    {
        // Hashing time does not depend on the bytes; a random mebibyte repeated is quick to write.
        juce::MemoryBlock block (1 << 20);
        juce::Random random (1);
        random.fillBitsRandomly (block.getData(), block.getSize());
        juce::FileOutputStream out (file);
        for (juce::int64 written = 0; written < fileBytes && out.openedOk();)
        {
            const auto n = (size_t) juce::jmin<juce::int64> ((juce::int64) block.getSize(), fileBytes - written);
            out.write (block.getData(), n);
            written += (juce::int64) n;
        }
        out.flush();
        reference = test::sha256sumOf (file);  // also brings the file into the page cache
    }

    test::TempDir dir;
    juce::File file = dir.file ("model.bin");
    juce::String reference;
};

HashFile& hashFile()
{
    static HashFile instance;
    return instance;
}

double sha256sumSecondsPerFile = 0.0;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_Sha256sum (benchmark::State& state)
{
    const auto& f = hashFile();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto digest = test::sha256sumOf (f.file);
        total += secondsSince (start);
        if (digest != f.reference)
            state.SkipWithError ("sha256sum gave another digest");
    }
    sha256sumSecondsPerFile = total / (double) state.iterations();
    state.SetBytesProcessed ((int64_t) state.iterations() * fileBytes);
}

void BM_ComputeSha256Hex (benchmark::State& state)
{
    const auto& f = hashFile();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto digest = ModelManager::computeSha256Hex (f.file);
        total += secondsSince (start);
        if (digest != f.reference)
            state.SkipWithError ("computeSha256Hex disagrees with sha256sum");
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * fileBytes);
    if (sha256sumSecondsPerFile > 0.0)
        state.counters["xSha256sum"] = total / (double) state.iterations() / sha256sumSecondsPerFile;
}

void BM_OpensslDgst (benchmark::State& state)
{
    const auto& f = hashFile();
    for (auto _ : state)
    {
        const auto run = test::runTool ({ "openssl", "dgst", "-sha256", "-r", f.file.getFullPathName() });
        if (run.output.upToFirstOccurrenceOf (" ", false, false).trim() != f.reference)
            state.SkipWithError ("openssl dgst gave another digest");
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * fileBytes);
}

// Registered in this order so that sha256sum's time is known when the ratio is made.
BENCHMARK (BM_Sha256sum)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_ComputeSha256Hex)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_OpensslDgst)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace
} // namespace cvt::tunewright
