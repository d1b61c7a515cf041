// Test harness of the model download tests (the model manager's own and the
// editor's prompts): a stand-in model host on 127.0.0.1
// (model_host.py, run with Debian's /usr/bin/python3, following a plan of
// per-request behaviours), model files made by the test with a catalog entry
// pointing at the host, and a watcher that checks every file that ever
// appears under a model's final name.
#pragma once

#include "analysis/ModelManager.h"
#include "analysis/ModelManagerFiles.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <thread>

namespace cvt::tunewright::test
{

struct HostRequest
{
    int index = 0;
    juce::String path;
    juce::String range; // the Range header, empty when none was sent
};

class LocalModelHost
{
public:
    // planJson: a JSON list, one behaviour per request (see model_host.py).
    LocalModelHost (const juce::File& servedFolder, const juce::String& planJson,
                    const juce::File& certificate = {}, const juce::File& privateKey = {})
        : scheme (certificate == juce::File() ? "http" : "https")
    {
        const auto plan = work.file ("plan.json");
        plan.replaceWithText (planJson);
        const auto ready = work.file ("ready");
        const auto script = juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getSiblingFile ("analysis").getChildFile ("model_host.py");

        juce::StringArray command { "/usr/bin/python3", script.getFullPathName(),
                                    "--root", servedFolder.getFullPathName(),
                                    "--plan", plan.getFullPathName(),
                                    "--log", log().getFullPathName(),
                                    "--ready", ready.getFullPathName(),
                                    "--idle", "60" };
        if (scheme == "https")
            command.addArray ({ "--cert", certificate.getFullPathName(), "--key", privateKey.getFullPathName() });

        if (! process.start (command, 0))
        {
            ADD_FAILURE() << "could not start " << command.joinIntoString (" ");
            return;
        }
        for (int wait = 0; wait < 400 && ! ready.existsAsFile() && process.isRunning(); ++wait)
            juce::Thread::sleep (25);
        port = ready.loadFileAsString().trim().getIntValue();
        if (port <= 0)
            ADD_FAILURE() << "the model host did not start: " << command.joinIntoString (" ");
    }

    ~LocalModelHost() { process.kill(); }

    LocalModelHost (const LocalModelHost&) = delete;
    LocalModelHost& operator= (const LocalModelHost&) = delete;

    bool isRunning() const { return port > 0; }

    juce::String url (const juce::String& fileName) const
    {
        return scheme + "://127.0.0.1:" + juce::String (port) + "/resolve/main/" + fileName;
    }

    // Each request is logged before it is answered, so this is complete once a client has its answer.
    std::vector<HostRequest> requests() const
    {
        std::vector<HostRequest> result;
        juce::StringArray lines;
        lines.addLines (log().loadFileAsString());
        for (const auto& line : lines)
        {
            if (line.trim().isEmpty())
                continue;
            const auto json = juce::JSON::parse (line);
            result.push_back ({ (int) json["index"], json["path"].toString(),
                                json["range"].isString() ? json["range"].toString() : juce::String() });
        }
        return result;
    }

private:
    juce::File log() const { return work.file ("requests.log"); }

    TempDir work;
    juce::String scheme;
    juce::ChildProcess process;
    int port = 0;
};

// A port on which nothing listens: connections are refused at once.
inline int closedLoopbackPort()
{
    juce::StreamingSocket socket;
    if (! socket.createListener (0, "127.0.0.1"))
        return 9; // discard: nothing listens there on a test machine
    const int port = socket.getBoundPort();
    socket.close();
    return port;
}

// Deterministic "model" bytes: the same seed gives the same file.
inline juce::MemoryBlock modelBytes (size_t size, juce::int64 seed)
{
    juce::MemoryBlock bytes (size);
    juce::Random random (seed);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i < size; ++i)
        data[i] = (juce::uint8) random.nextInt (256);
    return bytes;
}

inline juce::MemoryBlock prefixOf (const juce::MemoryBlock& bytes, size_t size)
{
    return juce::MemoryBlock (bytes.getData(), juce::jmin (size, bytes.getSize()));
}

inline void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
}

inline juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// A catalog entry for bytes served as `fileName`; the hash comes from the
// machine's sha256sum, not from the code under test.
inline WhisperModelSpec specFor (const juce::String& id, const juce::String& fileName, const juce::File& servedCopy,
                                 const juce::String& url)
{
    return { id, fileName, "Test model " + id, "~1 MB", url, servedCopy.getSize(), sha256sumOf (servedCopy) };
}

// The models the program offers: the given ones instead of its catalog, until
// restoreModelSettings(). The catalog's first entry is what it offers first.
inline void offerModels (std::vector<WhisperModelSpec> specs)
{
    ModelManager::setCatalogOverride (std::move (specs));
}
inline WhisperModelSpec firstOfferedModel()
{
    return ModelManager::getCatalog().front();
}
inline void restoreModelSettings()
{
    ModelManager::setCatalogOverride ({});
    ModelManager::setCustomModelsDirectory ({});
}

// Points the models directory at a fresh folder for one test and back afterwards.
class ScopedModelsDirectory
{
public:
    ScopedModelsDirectory() { ModelManager::setCustomModelsDirectory (dir.path()); }
    ~ScopedModelsDirectory() { restoreModelSettings(); }
    ScopedModelsDirectory (const ScopedModelsDirectory&) = delete;
    ScopedModelsDirectory& operator= (const ScopedModelsDirectory&) = delete;

    juce::File file (const juce::String& name) const { return dir.file (name); }
    const juce::File& path() const { return dir.path(); }

private:
    TempDir dir;
};

// Looks at the final name every millisecond for the whole of a test and
// reads every new file that appears there: each must be exactly the model.
class FinalNameWatcher
{
public:
    FinalNameWatcher (const juce::File& finalFile, const juce::MemoryBlock& model)
        : file (finalFile), expected (model), thread ([this] { watch(); })
    {
    }

    ~FinalNameWatcher()
    {
        stop = true;
        thread.join();
    }

    FinalNameWatcher (const FinalNameWatcher&) = delete;
    FinalNameWatcher& operator= (const FinalNameWatcher&) = delete;

    int filesSeen() const { return seen.load(); }

    // The watcher looks every millisecond; give it time to read what is there now.
    bool hasSeenAFile()
    {
        for (int wait = 0; wait < 400 && seen.load() == 0; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return seen.load() > 0;
    }
    int badFilesSeen() const { return bad.load(); }

private:
    void watch()
    {
        std::optional<modelfiles::FileSignature> last;
        while (! stop.load())
        {
            const auto now = modelfiles::readSignature (file);
            if (now.has_value() && now != last)
            {
                // Opened once: a rename meanwhile cannot mix two files' bytes.
                juce::MemoryBlock content;
                if (juce::FileInputStream in (file); in.openedOk())
                {
                    in.readIntoMemoryBlock (content);
                    ++seen;
                    if (content != expected)
                        ++bad;
                }
            }
            last = now;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::File file;
    juce::MemoryBlock expected;
    std::atomic<bool> stop { false };
    std::atomic<int> seen { 0 };
    std::atomic<int> bad { 0 };
    std::thread thread;
};

} // namespace cvt::tunewright::test
