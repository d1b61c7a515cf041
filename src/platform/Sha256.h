// SHA-256 of a file's bytes, as lower-case hex. The platform layer for content
// hashes (audio records, model and alignment-model verification); on Linux it
// sits on OpenSSL's EVP interface, which uses the processor's SHA extensions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace juce { class InputStream; class File; }

namespace cvt::tunewright::platform
{

// Bytes are read in pages of this size: the whole file passes through once.
inline constexpr std::size_t sha256ReadSize = 65536;

// Hashes the stream until it is exhausted or a read returns <= 0 bytes.
// Returns 64 lower-case hex digits, or an empty string when the digest could not be made.
std::string sha256OfStream (juce::InputStream& stream);

// Empty when the file cannot be opened or is no regular file (a pipe, a device).
std::string sha256OfFile (const juce::File& file);

// Told the bytes hashed so far and the file's size after every page; returns
// false to stop the hash.
using HashProgress = std::function<bool (std::int64_t done, std::int64_t total)>;

// As above, for a caller that shows progress or may cancel; empty when stopped.
std::string sha256OfFile (const juce::File& file, const HashProgress& progress);

std::string sha256OfBytes (const void* data, std::size_t size);

} // namespace cvt::tunewright::platform
