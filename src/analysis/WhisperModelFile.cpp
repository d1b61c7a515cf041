#include "analysis/WhisperModelFile.h"

#include <ggml.h>

#include <array>
#include <limits>
#include <set>
#include <string>

namespace cvt::tunewright
{
namespace
{
constexpr uint32_t ggmlMagic = 0x67676d6cu;  // "ggml", little-endian
constexpr int32_t largestSize = 1 << 20;
// whisper.cpp places its special tokens (the last at 50363 in the English
// layout, then 1501 timestamps) for Whisper's three vocabularies: English,
// multilingual, and large-v3's with 100 languages. A smaller vocabulary ends
// before special tokens whose logits it writes, or holds fewer timestamps
// than a 30-second window; a larger one has languages it cannot name.
constexpr int32_t smallestVocabulary = 51864;
constexpr int32_t largestVocabulary = 51866;
// Its DTW timestamps assert that a 30-second window (3000 mel frames) fits in
// twice the audio context.
constexpr int32_t smallestAudioContext = 1500;
constexpr int32_t fftBins = 1 + 400 / 2;  // whisper.cpp's 400-sample FFT

// The headers may be newer than the ggml the program runs with: that library
// names a type it has no traits for "NONE", and asking the size of one reads
// past its table.
bool libraryKnows (ggml_type type)
{
    return juce::String (ggml_type_name (type)) != "NONE" && ggml_blck_size (type) > 0 && ggml_type_size (type) > 0;
}

// ggml_ftype_to_ggml_type asserts on any other value, after whisper.cpp has
// taken the file type modulo its quantisation version factor.
std::optional<ggml_type> weightTypeOf (int32_t fileType)
{
    static const std::pair<int, ggml_type> types[] = {
        { GGML_FTYPE_ALL_F32, GGML_TYPE_F32 },           { GGML_FTYPE_MOSTLY_F16, GGML_TYPE_F16 },
        { GGML_FTYPE_MOSTLY_Q4_0, GGML_TYPE_Q4_0 },      { GGML_FTYPE_MOSTLY_Q4_1, GGML_TYPE_Q4_1 },
        { GGML_FTYPE_MOSTLY_Q8_0, GGML_TYPE_Q8_0 },      { GGML_FTYPE_MOSTLY_Q5_0, GGML_TYPE_Q5_0 },
        { GGML_FTYPE_MOSTLY_Q5_1, GGML_TYPE_Q5_1 },      { GGML_FTYPE_MOSTLY_Q2_K, GGML_TYPE_Q2_K },
        { GGML_FTYPE_MOSTLY_Q3_K, GGML_TYPE_Q3_K },      { GGML_FTYPE_MOSTLY_Q4_K, GGML_TYPE_Q4_K },
        { GGML_FTYPE_MOSTLY_Q5_K, GGML_TYPE_Q5_K },      { GGML_FTYPE_MOSTLY_Q6_K, GGML_TYPE_Q6_K },
        { GGML_FTYPE_MOSTLY_IQ2_XXS, GGML_TYPE_IQ2_XXS }, { GGML_FTYPE_MOSTLY_IQ2_XS, GGML_TYPE_IQ2_XS },
        { GGML_FTYPE_MOSTLY_IQ3_XXS, GGML_TYPE_IQ3_XXS }, { GGML_FTYPE_MOSTLY_IQ1_S, GGML_TYPE_IQ1_S },
        { GGML_FTYPE_MOSTLY_IQ4_NL, GGML_TYPE_IQ4_NL },   { GGML_FTYPE_MOSTLY_IQ3_S, GGML_TYPE_IQ3_S },
        { GGML_FTYPE_MOSTLY_IQ2_S, GGML_TYPE_IQ2_S },     { GGML_FTYPE_MOSTLY_IQ4_XS, GGML_TYPE_IQ4_XS },
        { GGML_FTYPE_MOSTLY_IQ1_M, GGML_TYPE_IQ1_M },     { GGML_FTYPE_MOSTLY_BF16, GGML_TYPE_BF16 },
        { GGML_FTYPE_MOSTLY_MXFP4, GGML_TYPE_MXFP4 },     { GGML_FTYPE_MOSTLY_NVFP4, GGML_TYPE_NVFP4 },
        { GGML_FTYPE_MOSTLY_Q1_0, GGML_TYPE_Q1_0 },       { GGML_FTYPE_MOSTLY_Q2_0, GGML_TYPE_Q2_0 },
    };
    if (fileType < 0)
        return std::nullopt;
    for (const auto& [ftype, type] : types)
        if (ftype == fileType % GGML_QNT_VERSION_FACTOR)
            return libraryKnows (type) ? std::optional (type) : std::nullopt;
    return std::nullopt;
}

// Reads little-endian 32-bit values and byte runs, remembering failure.
class ModelFileReader
{
public:
    explicit ModelFileReader (const juce::File& file) : in (file), length (file.getSize()) {}

    bool ok() const { return in.openedOk() && ! failed; }
    bool atEnd() { return in.getPosition() >= length; }

    int32_t next()
    {
        int32_t value = 0;
        if (ok() && in.read (&value, 4) != 4)
            failed = true;
        return juce::ByteOrder::swapIfBigEndian (value);
    }

    std::string text (int32_t bytes)
    {
        std::string result ((size_t) std::max (bytes, 0), '\0');
        if (ok() && in.read (result.data(), (int) result.size()) != (int) result.size())
            failed = true;
        return result;
    }

    void skip (int64_t bytes)
    {
        if (! ok() || bytes < 0 || bytes > length - in.getPosition() || ! in.setPosition (in.getPosition() + bytes))
            failed = true;
    }

private:
    juce::FileInputStream in;
    int64_t length;
    bool failed = false;
};

struct ExpectedTensor
{
    std::array<int64_t, 4> ne;
    ggml_type type;
};

// The tensors of one encoder or decoder layer, with their sizes in units of
// the layer's width (0: no such dimension); matrices have the weight type.
struct LayerTensor
{
    const char* suffix;
    int ne0;
    int ne1;
    bool decoderOnly;
};

const LayerTensor layerTensors[] = {
    { "mlp_ln.weight", 1, 0, false },          { "mlp_ln.bias", 1, 0, false },
    { "mlp.0.weight", 1, 4, false },           { "mlp.0.bias", 4, 0, false },
    { "mlp.2.weight", 4, 1, false },           { "mlp.2.bias", 1, 0, false },
    { "attn_ln.weight", 1, 0, false },         { "attn_ln.bias", 1, 0, false },
    { "attn.query.weight", 1, 1, false },      { "attn.query.bias", 1, 0, false },
    { "attn.key.weight", 1, 1, false },        { "attn.value.weight", 1, 1, false },
    { "attn.value.bias", 1, 0, false },        { "attn.out.weight", 1, 1, false },
    { "attn.out.bias", 1, 0, false },          { "cross_attn_ln.weight", 1, 0, true },
    { "cross_attn_ln.bias", 1, 0, true },      { "cross_attn.query.weight", 1, 1, true },
    { "cross_attn.query.bias", 1, 0, true },   { "cross_attn.key.weight", 1, 1, true },
    { "cross_attn.value.weight", 1, 1, true }, { "cross_attn.value.bias", 1, 0, true },
    { "cross_attn.out.weight", 1, 1, true },   { "cross_attn.out.bias", 1, 0, true },
};

// Layer `index` of "encoder.blocks.<index>.<suffix>", written the way
// whisper.cpp writes it ("%d"); -1 when the name is not of that form.
int layerIndex (const std::string& name, const std::string& prefix, std::string& suffix)
{
    if (name.rfind (prefix, 0) != 0)
        return -1;
    const auto dot = name.find ('.', prefix.size());
    if (dot == std::string::npos || dot == prefix.size() || dot - prefix.size() > 7)
        return -1;
    const auto digits = name.substr (prefix.size(), dot - prefix.size());
    if (digits.find_first_not_of ("0123456789") != std::string::npos || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    suffix = name.substr (dot + 1);
    return std::stoi (digits);
}

// The shape and type whisper.cpp gives the tensor of that name, built from
// the header alone; nothing for a name it does not create.
std::optional<ExpectedTensor> expectedTensor (const WhisperModelHeader& h, ggml_type weight, const std::string& name)
{
    const auto vector = [] (ggml_type type, int64_t a, int64_t b = 1, int64_t c = 1)
    { return ExpectedTensor { { a, b, c, 1 }, type }; };
    const auto conv = GGML_TYPE_F16;  // every file type the header check lets through
    const int64_t audio = h.audioState;
    const int64_t text = h.textState;

    if (name == "encoder.positional_embedding")
        return vector (GGML_TYPE_F32, audio, h.audioContext);
    if (name == "encoder.conv1.weight")
        return vector (conv, 3, h.melBands, audio);
    if (name == "encoder.conv2.weight")
        return vector (conv, 3, audio, audio);
    if (name == "encoder.conv1.bias" || name == "encoder.conv2.bias")
        return vector (GGML_TYPE_F32, 1, audio);
    if (name == "encoder.ln_post.weight" || name == "encoder.ln_post.bias")
        return vector (GGML_TYPE_F32, audio);
    if (name == "decoder.positional_embedding")
        return vector (GGML_TYPE_F32, text, h.textContext);
    if (name == "decoder.token_embedding.weight")
        return vector (weight, text, h.vocabulary);
    if (name == "decoder.ln.weight" || name == "decoder.ln.bias")
        return vector (GGML_TYPE_F32, text);

    std::string suffix;
    for (const bool decoder : { false, true })
    {
        const auto layer = layerIndex (name, decoder ? "decoder.blocks." : "encoder.blocks.", suffix);
        if (layer < 0 || layer >= (decoder ? h.textLayers : h.audioLayers))
            continue;
        const int64_t width = decoder ? text : audio;
        for (const auto& t : layerTensors)
            if (suffix == t.suffix && (decoder || ! t.decoderOnly))
                return t.ne1 == 0 ? vector (GGML_TYPE_F32, t.ne0 * width) : vector (weight, t.ne0 * width, t.ne1 * width);
    }
    return std::nullopt;
}

// A damaged name may hold any bytes; the log gets its printable ones.
juce::String tensorProblem (const std::string& name, const juce::String& what)
{
    std::string printable (name);
    for (auto& c : printable)
        if (c < 0x20 || c > 0x7e || c == '"')
            c = '?';
    return "tensor \"" + juce::String (printable) + "\" " + what;
}
} // namespace

std::optional<WhisperModelHeader> readWhisperModelHeader (const juce::File& modelFile)
{
    ModelFileReader reader (modelFile);
    if ((uint32_t) reader.next() != ggmlMagic)
        return std::nullopt;
    WhisperModelHeader h;
    for (auto* field : { &h.vocabulary, &h.audioContext, &h.audioState, &h.audioHeads, &h.audioLayers, &h.textContext,
                         &h.textState, &h.textHeads, &h.textLayers, &h.melBands, &h.fileType })
        *field = reader.next();
    if (! reader.ok())
        return std::nullopt;
    return h;
}

juce::String whisperModelHeaderProblem (const WhisperModelHeader& h)
{
    const std::pair<const char*, int32_t> sizes[] = {
        { "n_vocab", h.vocabulary },        { "n_audio_ctx", h.audioContext }, { "n_audio_state", h.audioState },
        { "n_audio_head", h.audioHeads },   { "n_audio_layer", h.audioLayers }, { "n_text_ctx", h.textContext },
        { "n_text_state", h.textState },    { "n_text_head", h.textHeads },     { "n_text_layer", h.textLayers },
        { "n_mels", h.melBands },
    };
    for (const auto& [field, value] : sizes)
        if (value <= 0 || value > largestSize)
            return juce::String (field) + " " + juce::String (value) + " is out of range";
    if (h.vocabulary < smallestVocabulary || h.vocabulary > largestVocabulary)
        return "n_vocab " + juce::String (h.vocabulary) + " is not a Whisper vocabulary";
    if (h.audioContext < smallestAudioContext)
        return "n_audio_ctx " + juce::String (h.audioContext) + " is shorter than 30 seconds";
    // Cross-attention multiplies the encoder's output by the decoder's weights.
    if (h.audioState != h.textState)
        return "n_audio_state " + juce::String (h.audioState) + " differs from n_text_state " + juce::String (h.textState);
    // Attention reshapes each width into heads of equal size.
    if (h.audioState % h.audioHeads != 0)
        return "n_audio_head " + juce::String (h.audioHeads) + " does not divide n_audio_state " + juce::String (h.audioState);
    if (h.textState % h.textHeads != 0)
        return "n_text_head " + juce::String (h.textHeads) + " does not divide n_text_state " + juce::String (h.textState);
    const auto weight = weightTypeOf (h.fileType);
    if (! weight)
        return "ftype " + juce::String (h.fileType) + " is not one the bundled ggml can load";
    // An all-32-bit model has 32-bit convolution kernels, and ggml's 1-D
    // convolution asserts on any but 16-bit ones when the encoder first runs.
    if (*weight == GGML_TYPE_F32)
        return "ftype " + juce::String (h.fileType) + " (32-bit) is not one the bundled ggml can run";
    // Weight rows are whole blocks of the weight type.
    if (h.audioState % ggml_blck_size (*weight) != 0)
        return "n_audio_state " + juce::String (h.audioState) + " is not whole blocks of " + ggml_type_name (*weight);
    return {};
}

juce::String whisperModelFileProblem (const juce::File& modelFile)
{
    const auto header = readWhisperModelHeader (modelFile);
    if (! header)
        return "not a ggml model file";
    if (auto problem = whisperModelHeaderProblem (*header); problem.isNotEmpty())
        return problem;
    const auto& h = *header;
    const auto weight = *weightTypeOf (h.fileType);

    ModelFileReader reader (modelFile);
    reader.skip (4 * 12);
    const auto melBands = reader.next();
    const auto bins = reader.next();
    // The mel spectrogram is written into the encoder's input row by filter
    // row, and its FFT has 201 bins.
    if (melBands != h.melBands || bins != fftBins)
        return "mel filters are " + juce::String (melBands) + "x" + juce::String (bins);
    reader.skip ((int64_t) melBands * bins * 4);

    // A token beyond n_vocab would index past the token embedding.
    const int32_t vocabulary = reader.next();
    if (vocabulary < 0 || vocabulary > h.vocabulary)
        return "vocabulary of " + juce::String (vocabulary) + " tokens";
    for (int32_t i = 0; i < vocabulary && reader.ok(); ++i)
        reader.skip ((int64_t) (uint32_t) reader.next());
    if (! reader.ok())
        return "vocabulary runs past the end of the file";

    std::set<std::string> seen;
    while (reader.ok() && ! reader.atEnd())
    {
        const int32_t dims = reader.next();
        const int32_t nameLength = reader.next();
        const int32_t type = reader.next();
        if (dims < 1 || dims > 4 || nameLength <= 0 || nameLength > 256)
            return "tensor record " + juce::String ((int) seen.size() + 1) + " is malformed";
        std::array<int64_t, 4> ne { 1, 1, 1, 1 };
        for (int d = 0; d < dims; ++d)
            ne[(size_t) d] = reader.next();
        const auto name = reader.text (nameLength);
        if (! reader.ok())
            break;
        const auto expected = expectedTensor (h, weight, name);
        if (! expected)
            return tensorProblem (name, "is not part of this model");
        if (! seen.insert (name).second)
            return tensorProblem (name, "appears twice");
        if (ne != expected->ne)
            return tensorProblem (name, "has another shape than the header gives");
        // whisper.cpp counts a tensor's elements in 32 bits.
        if (ne[0] * ne[1] * ne[2] * ne[3] > std::numeric_limits<int32_t>::max())
            return tensorProblem (name, "is too large");
        if (type != expected->type)
            return tensorProblem (name, "is of type " + juce::String (type) + ", not " + ggml_type_name (expected->type));
        reader.skip ((int64_t) ggml_row_size (expected->type, ne[0]) * ne[1] * ne[2] * ne[3]);
    }
    if (! reader.ok())
        return "the file ends inside a tensor";
    // Encoder: 7 tensors and 15 a layer; decoder: 4 and 24 a layer.
    const auto tensors = 11 + 15 * (int64_t) h.audioLayers + 24 * (int64_t) h.textLayers;
    if ((int64_t) seen.size() != tensors)
        return juce::String ((int) seen.size()) + " of " + juce::String (tensors) + " tensors";
    return {};
}

} // namespace cvt::tunewright
