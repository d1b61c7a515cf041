// ModelManager::downloadModelBlocking: the resumable HTTP(S) download of a
// model into its part file through JUCE's URL input stream (libcurl on
// Linux), ending in verification and atomic promotion. Runs on the analysis
// manager's worker and in tunewright-cli models download.
#include "analysis/ModelManager.h"
#include "analysis/ModelManagerFiles.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace cvt::tunewright
{
namespace
{
constexpr int connectionTimeoutMs = 15000;
constexpr int maxRedirects = 5;
constexpr int partWriteBufferBytes = 16384;
constexpr int readBlockBytes = 65536;

const char* const cancelledMessage = "Download paused/cancelled (partial file kept for resume).";

// A read from a stalled connection blocks until the transfer's own low-speed
// time-out (15 s), far longer than the analysis manager waits for its worker
// to stop. So the cancel flag is watched from a thread of its own, which
// aborts the stream; the blocked read then returns what it has.
class CancelWatcher
{
public:
    CancelWatcher (std::atomic<bool>& cancelFlag, juce::WebInputStream& streamToAbort)
        : cancel (cancelFlag), stream (streamToAbort), thread ([this] { watch(); })
    {
    }

    ~CancelWatcher()
    {
        {
            const std::scoped_lock hold (lock);
            finished = true;
        }
        wake.notify_all();
        thread.join();
    }

    CancelWatcher (const CancelWatcher&) = delete;
    CancelWatcher& operator= (const CancelWatcher&) = delete;

private:
    void watch()
    {
        std::unique_lock hold (lock);
        while (! finished)
        {
            if (cancel.load())
            {
                stream.cancel();
                return;
            }
            wake.wait_for (hold, std::chrono::milliseconds (20));
        }
    }

    std::atomic<bool>& cancel;
    juce::WebInputStream& stream;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::thread thread;  // last: starts once everything it reads exists
};

// The catalog's file name becomes a path; it must not lead out of the models directory.
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\")
        && juce::File::createLegalFileName (name) == name;
}

bool isHttpAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://");
}

juce::String connectionFailure (int status)
{
    return "Failed to connect to model host (HTTP " + juce::String (juce::jmax (0, status)) + ").";
}

// First byte of a "Content-Range: bytes FIRST-LAST/TOTAL" answer; -1 when absent or unreadable.
juce::int64 contentRangeStart (const juce::StringPairArray& headers)
{
    const auto value = headers.getValue ("Content-Range", {}).trim();
    if (! value.startsWithIgnoreCase ("bytes "))
        return -1;
    const auto first = value.substring (6).trimStart().upToFirstOccurrenceOf ("-", false, false).trim();
    return first.containsOnly ("0123456789") && first.isNotEmpty() ? first.getLargeIntValue() : -1;
}
} // namespace

bool ModelManager::downloadModelBlocking (const WhisperModelSpec& spec, std::atomic<bool>& cancel,
                                          const ProgressCallback& progress, juce::String& error)
{
    if (! isPlainFileName (spec.fileName))
    {
        error = "The model's file name \"" + spec.fileName + "\" cannot be used in the models folder.";
        return false;
    }
    if (! isHttpAddress (spec.url))
    {
        error = "The model's download address must begin with http:// or https://.";
        return false;
    }
    // Without both, no download could ever verify: refuse before fetching hundreds of megabytes.
    if (spec.expectedBytes <= 0 || spec.sha256.isEmpty())
    {
        error = "Model specification is missing expected size or SHA-256 hash.";
        return false;
    }

    const auto finalFile = getModelFile (spec.fileName);
    const auto partFile = getPartFile (spec.fileName);

    // Two writers in one part file (the application and tunewright-cli, say)
    // would interleave their bytes; the second one stops here instead.
    const modelfiles::ExclusiveFileLock downloadLock (finalFile.getSiblingFile (spec.fileName + ".lock"));
    if (! downloadLock.isHeld())
    {
        error = downloadLock.isHeldElsewhere() ? juce::String ("This model is already being downloaded.")
                                               : juce::String ("Cannot write to models directory (check disk space/permissions).");
        return false;
    }

    juce::int64 position = partFile.existsAsFile() ? partFile.getSize() : 0;
    if (position >= spec.expectedBytes)
    {
        // Perhaps complete from an earlier run that stopped before promoting.
        juce::String notTheModel;
        if (verifyAndPromoteModelFile (partFile, finalFile, spec, notTheModel))
        {
            if (progress)
                progress (1.0f);
            return true;
        }
        position = 0;  // it was not the model, and promotion has deleted it
    }

    if (cancel.load())
    {
        error = cancelledMessage;
        return false;
    }

    juce::WebInputStream stream (juce::URL (spec.url), false);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);
    if (position > 0)
        stream.withExtraHeaders ("Range: bytes=" + juce::String (position) + "-");

    const CancelWatcher watcher (cancel, stream);
    const bool connected = stream.connect (nullptr);
    if (cancel.load())
    {
        error = cancelledMessage;
        return false;
    }

    const int status = stream.getStatusCode();
    if (! connected || status <= 0)
    {
        error = connectionFailure (0);
        return false;
    }

    // Only a whole file (200) or the asked-for rest of it (206) can be used;
    // a redirect beyond the limit or any other answer is a failure, not a body.
    const bool resuming = position > 0 && status == 206;
    if (status != 200 && ! resuming)
    {
        error = connectionFailure (status);
        return false;
    }

    const auto responseHeaders = stream.getResponseHeaders();
    if (resuming)
        if (const auto start = contentRangeStart (responseHeaders); start >= 0 && start != position)
        {
            error = "The model host sent a different part of the file than was asked for (partial file kept for resume).";
            return false;
        }

    // The host announces the size: a model of another size can be refused
    // before any of it is fetched.
    const juce::int64 responseLength = stream.getTotalLength();
    if (responseLength > 0)
        if (const auto hostSize = resuming ? position + responseLength : responseLength; hostSize != spec.expectedBytes)
        {
            error = "Model size mismatch (expected " + juce::String (spec.expectedBytes) + " bytes, got "
                  + juce::String (hostSize) + " bytes).";
            return false;
        }

    if (! resuming)
    {
        // Also when the host ignored our range and sent the whole file again.
        partFile.deleteFile();
        position = 0;
    }

    {
        juce::FileOutputStream out (partFile, partWriteBufferBytes);
        if (! out.openedOk() || (resuming && ! out.setPosition (position)))
        {
            error = "Cannot write to models directory (check disk space/permissions).";
            return false;
        }

        const juce::int64 total = (responseLength > 0 && resuming) ? position + responseLength : spec.expectedBytes;
        juce::HeapBlock<char> block ((size_t) readBlockBytes);
        for (;;)
        {
            if (cancel.load())
            {
                out.flush();
                error = cancelledMessage;
                return false;
            }

            const int got = stream.read (block.get(), readBlockBytes);
            if (got <= 0)
                break;
            if (! out.write (block.get(), (size_t) got))
            {
                out.flush();
                error = "Disk write failed (insufficient disk space?).";
                return false;
            }
            position += got;
            if (progress)
                progress ((float) juce::jlimit (0.0, 1.0, (double) position / (double) total));

            // A host that sends more than the model cannot be sending the model;
            // stop before it fills the disk. Verification below says why.
            if (position > spec.expectedBytes)
                break;
        }

        out.flush();  // also syncs the part file to disk before it can be renamed
        if (cancel.load())
        {
            error = cancelledMessage;
            return false;
        }
        if (out.getStatus().failed())
        {
            error = "Disk write failed (insufficient disk space?).";
            return false;
        }
    }  // the part file is closed before it is verified and renamed

    // Short of the full size means the transfer broke off: every byte so far
    // is good, so the part file stays and the next attempt resumes after it.
    if (position < spec.expectedBytes)
    {
        error = "The model download was interrupted (partial file kept for resume).";
        return false;
    }

    // A bad file is deleted by promotion, so that the next attempt starts over.
    return verifyAndPromoteModelFile (partFile, finalFile, spec, error);
}

} // namespace cvt::tunewright
