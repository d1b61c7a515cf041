// The built-in Whisper model catalog: the one place that holds the model host,
// the file names and the published size and SHA-256 of every model. These are
// configuration of the build; ModelManager::getCatalog() hands them out, and a
// change of host or model revision is made here and nowhere else.
#include "analysis/ModelManager.h"

namespace cvt::tunewright
{
namespace
{
// The whisper.cpp model repository; every model is the host plus its file name.
constexpr const char* modelHost = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/";

struct CatalogRow
{
    const char* id;
    const char* fileName;
    const char* displayName;
    const char* sizeLabel;
    juce::int64 expectedBytes;
    const char* sha256;
};

// The first row is the model the application offers to download by default.
constexpr CatalogRow catalogRows[] = {
    { "base.en", "ggml-base.en.bin", "Whisper Base (English)", "~142 MB",
      147964211, "a03779c86df3323075f5e796cb2ce5029f00ec8869eee3fdfb897afe36c6d002" },
    { "small", "ggml-small.bin", "Whisper Small (Multilingual)", "~466 MB",
      487601967, "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b" },
    { "large-v3-turbo-q5_0", "ggml-large-v3-turbo-q5_0.bin", "Whisper Large-v3 Turbo Q5", "~547 MB",
      574041195, "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2" },
};
} // namespace

std::vector<WhisperModelSpec> ModelManager::getBuiltInCatalog()
{
    std::vector<WhisperModelSpec> catalog;
    for (const auto& row : catalogRows)
        catalog.push_back ({ row.id, row.fileName, row.displayName, row.sizeLabel,
                             juce::String (modelHost) + row.fileName, row.expectedBytes, row.sha256 });
    return catalog;
}

} // namespace cvt::tunewright
