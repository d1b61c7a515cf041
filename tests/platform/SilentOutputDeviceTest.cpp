#include "platform/SilentOutputDevice.h"

#include <gtest/gtest.h>

#include <atomic>

namespace cvt::tunewright
{
namespace
{
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        blocks += 1;
        channels = numOutputs;
        samples = numSamples;
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::fill (outputs[c], 0.25f, numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedRate = device->getCurrentSampleRate(); }
    void audioDeviceStopped() override { stopped = true; }

    std::atomic<int> blocks { 0 }, channels { 0 }, samples { 0 };
    std::atomic<double> startedRate { 0.0 };
    std::atomic<bool> stopped { false };
};

TEST (SilentOutputDevice, DeviceManagerRunsTheCallbackWithoutHardware)
{
    juce::AudioDeviceManager manager;
    ASSERT_TRUE (platform::selectSilentOutputDevice (manager));
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), juce::String (platform::silentDeviceTypeName));
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    CountingCallback callback;
    manager.addAudioCallback (&callback);
    for (int i = 0; i < 500 && callback.blocks.load() < 5; ++i)
        juce::Thread::sleep (10);
    manager.removeAudioCallback (&callback);

    EXPECT_GE (callback.blocks.load(), 5);
    EXPECT_EQ (callback.channels.load(), 2);
    EXPECT_EQ (callback.samples.load(), device->getCurrentBufferSizeSamples());
    EXPECT_GT (callback.startedRate.load(), 0.0);
    EXPECT_TRUE (callback.stopped.load());
}

TEST (SilentOutputDevice, SelectingTwiceKeepsOneDeviceType)
{
    juce::AudioDeviceManager manager;
    ASSERT_TRUE (platform::selectSilentOutputDevice (manager));
    ASSERT_TRUE (platform::selectSilentOutputDevice (manager));
    int silentTypes = 0;
    for (auto* type : manager.getAvailableDeviceTypes())
        silentTypes += type->getTypeName() == platform::silentDeviceTypeName;
    EXPECT_EQ (silentTypes, 1);
}
} // namespace
} // namespace cvt::tunewright
