// ModelManager's download over HTTPS from a stand-in host on 127.0.0.1 with a
// certificate made by the test (openssl).
//
// JUCE's URL stream gives no way to name a trust store, and libcurl (unlike
// the curl program) reads neither CURL_CA_BUNDLE nor SSL_CERT_FILE/DIR: only
// CURLOPT_CAINFO on the handle. So this test program puts its own
// curl_easy_setopt in front of libcurl's (the executable's definition wins at
// link time; JUCE takes the function's address) and adds CURLOPT_CAINFO for
// https://127.0.0.1 addresses while a test certificate is set. Everything else
// passes through unchanged, and the program's own code is not altered.
#include "support/ModelHostHarness.h"

// The checking macro curl.h would put over curl_easy_setopt must not rename our definition.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace cvt::tunewright::test
{
namespace
{
std::mutex trustedCertificateLock;
std::string trustedCertificate;  // empty: nothing added

void trustCertificateForLoopback (const juce::File& certificate)
{
    const std::scoped_lock hold (trustedCertificateLock);
    trustedCertificate = certificate == juce::File() ? std::string() : certificate.getFullPathName().toStdString();
}
} // namespace
} // namespace cvt::tunewright::test

extern "C" CURLcode curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    using SetOption = CURLcode (*) (CURL*, CURLoption, ...);
    static const auto libcurlSetOption = reinterpret_cast<SetOption> (::dlsym (RTLD_NEXT, "curl_easy_setopt"));
    if (libcurlSetOption == nullptr)
        return CURLE_FAILED_INIT;

    // Every option takes one argument: a long, a pointer (object, function or
    // blob) or a curl_off_t, by its number range.
    va_list args;
    va_start (args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = libcurlSetOption (handle, option, va_arg (args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = libcurlSetOption (handle, option, va_arg (args, curl_off_t));
    else
    {
        void* pointer = va_arg (args, void*);
        result = libcurlSetOption (handle, option, pointer);
        if (option == CURLOPT_URL && result == CURLE_OK
            && std::string_view (static_cast<const char*> (pointer)).starts_with ("https://127.0.0.1:"))
        {
            const std::scoped_lock hold (cvt::tunewright::test::trustedCertificateLock);
            if (! cvt::tunewright::test::trustedCertificate.empty())
                result = libcurlSetOption (handle, CURLOPT_CAINFO, cvt::tunewright::test::trustedCertificate.c_str());
        }
    }
    va_end (args);
    return result;
}

namespace cvt::tunewright
{
namespace
{
TEST (ModelDownloadHttps, VerifiesTheHostsCertificateThenDownloadsAndResumes)
{
    test::TempDir keys;
    const auto certificate = keys.file ("host.pem");
    const auto privateKey = keys.file ("host.key");
    const auto made = test::runTool ({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                       "-keyout", privateKey.getFullPathName(), "-out", certificate.getFullPathName() });
    ASSERT_EQ (made.exitCode, 0) << made.output;

    test::ScopedModelsDirectory models;
    test::TempDir served;
    const auto model = test::modelBytes (250'000, 21);
    test::writeBytes (served.file ("ggml-tls.bin"), model);
    test::LocalModelHost host (served.path(), "[]", certificate, privateKey);
    ASSERT_TRUE (host.isRunning());
    const auto spec = test::specFor ("tls", "ggml-tls.bin", served.file ("ggml-tls.bin"), host.url ("ggml-tls.bin"));
    const auto part = ModelManager::getPartFile (spec.fileName);
    test::writeBytes (part, test::prefixOf (model, 50'000));

    std::atomic<bool> cancel { false };
    juce::String error;

    // Unknown certificate: the TLS handshake fails, nothing is answered, the part file stays.
    test::trustCertificateForLoopback ({});
    EXPECT_FALSE (ModelManager::downloadModelBlocking (spec, cancel, {}, error));
    EXPECT_EQ (error, "Failed to connect to model host (HTTP 0).");
    EXPECT_EQ (part.getSize(), 50'000);

    test::trustCertificateForLoopback (certificate);
    const bool ok = ModelManager::downloadModelBlocking (spec, cancel, {}, error);
    test::trustCertificateForLoopback ({});
    ASSERT_TRUE (ok) << error;
    EXPECT_EQ (test::readBytes (ModelManager::getModelFile (spec.fileName)), model);

    const auto requests = host.requests();
    ASSERT_EQ (requests.size(), 1u) << "the refused handshake never became a request";
    EXPECT_EQ (requests[0].range, "bytes=50000-");
}

} // namespace
} // namespace cvt::tunewright
