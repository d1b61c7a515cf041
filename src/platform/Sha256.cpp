#include "platform/Sha256.h"

#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>
#include <openssl/evp.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace cvt::tunewright::platform
{
namespace
{
struct DigestContextDeleter
{
    void operator() (EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free (context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

DigestContext startSha256()
{
    DigestContext context (EVP_MD_CTX_new());
    if (context != nullptr && EVP_DigestInit_ex (context.get(), EVP_sha256(), nullptr) != 1)
        context.reset();
    return context;
}

std::string finishAsHex (EVP_MD_CTX* context)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex (context, digest.data(), &length) != 1)
        return {};

    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve (length * 2);
    for (unsigned int i = 0; i < length; ++i)
    {
        hex.push_back (hexDigits[digest[i] >> 4]);
        hex.push_back (hexDigits[digest[i] & 0x0f]);
    }
    return hex;
}

std::string hashStream (juce::InputStream& stream, const HashProgress& progress)
{
    auto context = startSha256();
    if (context == nullptr)
        return {};

    const std::int64_t total = stream.getTotalLength();
    std::int64_t done = 0;
    std::vector<char> buffer (sha256ReadSize);
    for (;;)
    {
        const int got = stream.read (buffer.data(), static_cast<int> (buffer.size()));
        if (got <= 0)
            break;
        if (EVP_DigestUpdate (context.get(), buffer.data(), static_cast<std::size_t> (got)) != 1)
            return {};
        done += got;
        if (progress != nullptr && ! progress (done, total))
            return {};
    }
    return finishAsHex (context.get());
}
} // namespace

std::string sha256OfStream (juce::InputStream& stream)
{
    return hashStream (stream, {});
}

std::string sha256OfFile (const juce::File& file)
{
    return sha256OfFile (file, {});
}

std::string sha256OfFile (const juce::File& file, const HashProgress& progress)
{
    // A pipe would block and /dev/zero never end; whatever size a regular
    // file has, it is hashed as it was when opened.
    RegularFileRead opened;
    const auto stream = openRegularFile (file, std::numeric_limits<int64_t>::max(), opened);
    if (stream == nullptr)
        return {};
    return hashStream (*stream, progress);
}

std::string sha256OfBytes (const void* data, std::size_t size)
{
    auto context = startSha256();
    if (context == nullptr || EVP_DigestUpdate (context.get(), data, size) != 1)
        return {};
    return finishAsHex (context.get());
}

} // namespace cvt::tunewright::platform
