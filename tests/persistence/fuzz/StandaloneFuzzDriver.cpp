// A main() for the fuzz targets when libFuzzer is not at hand (a compiler
// other than clang): every input given is run once, then random mutations of
// them (bits flipped, bytes replaced, inserted, removed, repeated, tokens of
// the formats put in, two inputs spliced) are run until the time is up. No
// coverage guides it, so it finds less than libFuzzer in the same time. An
// input that crashes is written to the artifact prefix before the crash goes
// on. Options as libFuzzer spells them:
//   -max_total_time=SECONDS (0: only run the inputs)  -max_len=BYTES  -seed=N
//   -artifact_prefix=PATH   then files or folders of inputs
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
// What the crash handler writes: set before every run, read only there.
const std::string* running = nullptr;
std::string crashFile;

void onCrash (int signal)
{
    if (running != nullptr)
    {
        const int fd = ::open (crashFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, running->data(), running->size());
            ::close (fd);
        }
        const char note[] = "standalone fuzz driver: the crashing input is in the artifact file\n";
        [[maybe_unused]] const auto noted = ::write (2, note, sizeof (note) - 1);
    }
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

bool readFile (const std::string& path, std::string& bytes)
{
    FILE* f = std::fopen (path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[65536];
    size_t got = 0;
    bytes.clear();
    while ((got = std::fread (buffer, 1, sizeof (buffer), f)) > 0)
        bytes.append (buffer, got);
    std::fclose (f);
    return true;
}

void collect (const std::string& path, std::vector<std::string>& inputs)
{
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0)
        return;
    if (S_ISDIR (info.st_mode))
    {
        if (DIR* dir = ::opendir (path.c_str()))
        {
            while (const dirent* entry = ::readdir (dir))
                if (entry->d_name[0] != '.')
                    collect (path + "/" + entry->d_name, inputs);
            ::closedir (dir);
        }
        return;
    }
    std::string bytes;
    if (S_ISREG (info.st_mode) && readFile (path, bytes))
        inputs.push_back (std::move (bytes));
}

void run (const std::string& input)
{
    running = &input;
    LLVMFuzzerTestOneInput (reinterpret_cast<const uint8_t*> (input.data()), input.size());
    running = nullptr;
}

// Pieces of the formats the targets read.
const char* const tokens[] { "{", "}", "[", "]", "\"", ":", ",", "\\u00e9", "\\", "\"schemaVersion\":", "\"identity\":",
                             "\"appVersion\":\"0.3.0\"", "\"lines\":[", "\"words\":[", "\"charStart\":", "\"charEnd\":",
                             "\"charRangeUnit\":\"unicode-codepoints\"", "\"text\":\"", "\"chords\":[", "null", "true", "-1",
                             "1e308", "9223372036854775808", "[00:01.00]", "<00:01.50>", "00:00:01,000 --> 00:00:02,000",
                             "WEBVTT\n\n", "\r\n", "\xEF\xBB\xBF", "\xFF\xFE", "\xC3\xA9", "\xE6\xAD\x8C", "\xF0\x9F\x8E\xB5",
                             "\xFF", "\xC3", "<html>", "<p>", "&amp;", "&#x1F3B5;" };

std::string mutate (const std::vector<std::string>& inputs, std::mt19937_64& random, size_t maxLength)
{
    auto pick = [&random] (size_t n) { return n == 0 ? size_t { 0 } : static_cast<size_t> (random() % n); };
    std::string bytes = inputs.empty() ? std::string() : inputs[pick (inputs.size())];
    const int count = 1 + static_cast<int> (pick (8));
    for (int i = 0; i < count; ++i)
    {
        const size_t at = pick (bytes.size() + 1);
        switch (pick (8))
        {
            case 0:
                if (! bytes.empty())
                    bytes[pick (bytes.size())] ^= static_cast<char> (1u << pick (8));
                break;
            case 1:
                if (! bytes.empty())
                    bytes[pick (bytes.size())] = static_cast<char> (random());
                break;
            case 2:
                bytes.insert (at, pick (4) + 1, static_cast<char> (random()));
                break;
            case 3:
                bytes.erase (at, pick (16) + 1);
                break;
            case 4:
                if (! bytes.empty())
                {
                    const size_t from = pick (bytes.size());
                    const auto piece = bytes.substr (from, pick (64) + 1);
                    bytes.insert (pick (bytes.size() + 1), piece);
                }
                break;
            case 5:
            case 6:
                bytes.insert (at, tokens[pick (sizeof (tokens) / sizeof (tokens[0]))]);
                break;
            default:
                if (! inputs.empty())
                {
                    const auto& other = inputs[pick (inputs.size())];
                    const size_t from = pick (other.size() + 1);
                    bytes = bytes.substr (0, at) + other.substr (from, pick (other.size() - from + 1));
                }
                break;
        }
    }
    if (bytes.size() > maxLength)
        bytes.resize (maxLength);
    return bytes;
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 0;
    size_t maxLength = 65536;
    uint64_t seed = static_cast<uint64_t> (std::time (nullptr));
    std::string prefix = "./";
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind ("-max_total_time=", 0) == 0)
            seconds = std::stod (arg.substr (16));
        else if (arg.rfind ("-max_len=", 0) == 0)
            maxLength = std::stoul (arg.substr (9));
        else if (arg.rfind ("-seed=", 0) == 0)
            seed = std::stoull (arg.substr (6));
        else if (arg.rfind ("-artifact_prefix=", 0) == 0)
            prefix = arg.substr (17);
        else if (arg.rfind ("-", 0) == 0)
            std::fprintf (stderr, "standalone fuzz driver: ignoring %s\n", arg.c_str());
        else
            collect (arg, inputs);
    }
    crashFile = prefix + "crash-standalone";
    for (int s : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        std::signal (s, onCrash);

    for (const auto& input : inputs)
        run (input);
    std::fprintf (stderr, "standalone fuzz driver: %zu inputs run, seed %llu\n", inputs.size(), static_cast<unsigned long long> (seed));

    std::mt19937_64 random (seed);
    const auto start = std::time (nullptr);
    uint64_t executions = 0;
    while (std::difftime (std::time (nullptr), start) < seconds)
    {
        for (int i = 0; i < 256; ++i, ++executions)
            run (mutate (inputs, random, maxLength));
    }
    std::fprintf (stderr, "standalone fuzz driver: %llu mutated inputs in %.0f s, no crash\n",
                  static_cast<unsigned long long> (executions), std::difftime (std::time (nullptr), start));
    return 0;
}
