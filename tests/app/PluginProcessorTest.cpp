#include "app/PluginProcessor.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
class Processor : public ::testing::Test
{
protected:
    juce::File wav (const juce::String& name, double rate = 44100.0, int64_t frames = 44100, int channels = 2)
    {
        return test::writeWav (dir.file (name), channels, rate, frames);
    }

    test::TempDir dir;
    TunewrightAudioProcessor processor;
};

TEST_F (Processor, IdentityAndBusLayout)
{
    EXPECT_EQ (processor.getName(), "Tunewright");
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    auto layout = processor.getBusesLayout();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
    EXPECT_EQ (processor.getSessionUuid().length(), 36);
}

TEST_F (Processor, LoadingASongReportsNameLengthAndRate)
{
    EXPECT_FALSE (processor.hasLoadedSessionContent());
    const auto uuidBefore = processor.getSessionUuid();
    const auto generationBefore = processor.getSongGeneration();

    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (wav ("First Song.wav", 48000.0, 96000), error, false)) << error;
    EXPECT_EQ (processor.getCurrentSongName(), "First Song.wav");
    ASSERT_NE (processor.getEngine().getSong(), nullptr);
    EXPECT_EQ (processor.getEngine().getSong()->numSamples, 96000);
    EXPECT_EQ (processor.getEngine().getSong()->sampleRate, 48000.0);
    EXPECT_EQ (processor.getSongPath(), dir.file ("First Song.wav").getFullPathName());
    EXPECT_TRUE (processor.hasLoadedSessionContent());
    EXPECT_EQ (processor.getSongGeneration(), generationBefore + 1);
    EXPECT_NE (processor.getSessionUuid(), uuidBefore);
}

TEST_F (Processor, AFailedLoadLeavesTheSongInPlace)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (wav ("keep.wav"), error, false));
    const auto generation = processor.getSongGeneration();
    const auto uuid = processor.getSessionUuid();

    const auto notAudio = dir.file ("lyrics.wav");
    notAudio.replaceWithText ("la la la");
    EXPECT_FALSE (processor.loadSongFile (notAudio, error, false));
    EXPECT_EQ (error, "Unsupported or unreadable audio format: lyrics.wav");
    EXPECT_EQ (processor.getCurrentSongName(), "keep.wav");
    EXPECT_EQ (processor.getSongGeneration(), generation);
    EXPECT_EQ (processor.getSessionUuid(), uuid);
}

struct RelinkCase
{
    const char* name;
    double rate;
    int64_t frames;
    int channels;
    PendingRelinkState expected;
    int32_t result;
    const char* error;
};
void PrintTo (const RelinkCase& c, std::ostream* os) { *os << c.name; }


class Relink : public Processor, public ::testing::WithParamInterface<RelinkCase> {};

TEST_P (Relink, ChecksTheFileAgainstWhatTheSessionRemembers)
{
    const auto& c = GetParam();
    const auto file = wav ("candidate.wav", c.rate, c.frames, c.channels);
    auto expected = c.expected;
    expected.active = true;
    if (expected.contentHash == "same")
        expected.contentHash = test::sha256sumOf (file);
    processor.setPendingRelink (expected);
    const auto generation = processor.getSongGeneration();

    juce::String error;
    EXPECT_EQ (processor.relinkSongFileChecked (file, error), c.result);
    EXPECT_EQ (error, juce::String (c.error));
    if (c.result == TunewrightAudioProcessor::relinked)
    {
        EXPECT_EQ (processor.getCurrentSongName(), "candidate.wav");
        EXPECT_FALSE (processor.getPendingRelink().active);
        EXPECT_EQ (processor.getSongGeneration(), generation + 1);
    }
    else
    {
        EXPECT_EQ (processor.getEngine().getSong(), nullptr);
        EXPECT_TRUE (processor.getPendingRelink().active);
        EXPECT_EQ (processor.getSongGeneration(), generation);
    }
}

PendingRelinkState expecting (double rate, const char* hash, int64_t frames, int channels)
{
    PendingRelinkState s;
    s.sampleRate = rate;
    s.contentHash = hash;
    s.numSamples = frames;
    s.numChannels = channels;
    return s;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, Relink,
    ::testing::Values (
        RelinkCase { "identical", 44100.0, 44100, 2, expecting (44100.0, "same", 44100, 2), 0, "" },
        // Without a remembered rate the document's rate (44,100 before any song) is expected.
        RelinkCase { "nothing_known", 44100.0, 1000, 1, expecting (0.0, "", 0, 0), 0, "" },
        RelinkCase { "document_rate", 22050.0, 1000, 1, expecting (0.0, "", 0, 0), 2,
                     "Sample rate mismatch on relink (expected 44100 Hz, got 22050 Hz)." },
        RelinkCase { "rate", 48000.0, 44100, 2, expecting (44100.0, "", 0, 0), 2,
                     "Sample rate mismatch on relink (expected 44100 Hz, got 48000 Hz)." },
        RelinkCase { "hash", 44100.0, 44100, 2, expecting (44100.0, "00ff", 44100, 2), 2,
                     "Source content hash mismatch: selected file differs from the original recording." },
        RelinkCase { "duration", 44100.0, 44000, 2, expecting (44100.0, "", 44100, 2), 2,
                     "Source duration mismatch on relink (expected 44100 samples, got 44000 samples)." },
        RelinkCase { "channels", 44100.0, 44100, 1, expecting (44100.0, "", 44100, 2), 2,
                     "Channel count mismatch on relink (expected 2, got 1)." }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (Processor, RelinkToAFileThatCannotLoadSaysSo)
{
    juce::String error;
    EXPECT_EQ (processor.relinkSongFileChecked (dir.file ("gone.wav"), error), TunewrightAudioProcessor::couldNotLoad);
    EXPECT_EQ (error, "File does not exist: " + dir.file ("gone.wav").getFullPathName());
    EXPECT_FALSE (processor.relinkSongFile (dir.file ("gone.wav"), error));
}

TEST_F (Processor, HostStateBringsTheSongBack)
{
    juce::String error;
    ASSERT_TRUE (processor.loadSongFile (wav ("state.wav"), error, false));
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TunewrightState");
    EXPECT_EQ (xml->getIntAttribute ("schemaVersion"), 2);

    TunewrightAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getCurrentSongName(), "state.wav");
}

TEST_F (Processor, HostStateNamingAMissingSongWaitsForRelink)
{
    juce::ValueTree tree ("TunewrightState");
    tree.setProperty ("songPath", dir.file ("moved away.wav").getFullPathName(), nullptr);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), state);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getEngine().getSong(), nullptr);
    EXPECT_TRUE (processor.getPendingRelink().active);
    EXPECT_EQ (processor.getPendingRelink().originalFileName, "moved away.wav");
    EXPECT_TRUE (processor.hasLoadedSessionContent());
}

TEST_F (Processor, StateThatIsNotXmlIsIgnored)
{
    const char junk[] = "definitely not a JUCE state block";
    processor.setStateInformation (junk, (int) sizeof (junk));
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.getEngine().getSong(), nullptr);
    EXPECT_FALSE (processor.hasLoadedSessionContent());
}

// The processor hands the device's blocks to the engine: a loaded song plays,
// and the playhead moves at the song's pace whatever the device rate.
TEST_F (Processor, ProcessBlockPlaysTheLoadedSong)
{
    juce::String error;
    // As the standalone holder does it: the stored song is loaded before the
    // device starts, and the user presses play a while later.
    ASSERT_TRUE (processor.loadSongFile (wav ("play.wav", 44100.0, 441000), error, false));
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        processor.processBlock (buffer, midi);
    processor.getEngine().play();

    float loudest = 0.0f;
    const int blocks = 188;  // about two seconds at 48 kHz
    for (int i = 0; i < blocks; ++i)
    {
        processor.processBlock (buffer, midi);
        loudest = std::max (loudest, buffer.getMagnitude (0, 512));
    }
    const auto snapshot = processor.getEngine().getSnapshot();
    EXPECT_TRUE (snapshot.isPlaying);
    EXPECT_GT (loudest, 0.1f);
    const double heardSeconds = (double) snapshot.playheadSample / 44100.0;
    EXPECT_NEAR (heardSeconds, blocks * 512 / 48000.0, 0.1);
}

TEST_F (Processor, ProcessBlockWritesSilenceWithoutASong)
{
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    processor.releaseResources();
}
} // namespace
} // namespace cvt::tunewright
