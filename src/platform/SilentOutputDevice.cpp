#include "platform/SilentOutputDevice.h"

#include <cstdlib>

namespace cvt::tunewright::platform
{
namespace
{
class SilentOutputDevice final : public juce::AudioIODevice,
                                 private juce::Thread
{
public:
    SilentOutputDevice()
        : juce::AudioIODevice (silentDeviceName, silentDeviceTypeName),
          juce::Thread ("TunewrightSilentOutput")
    {
    }

    ~SilentOutputDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 88200.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512, 1024, 2048 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override
    {
        close();
        rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        blockSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
        activeOutputs = outputChannels;
        activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
        if (activeOutputs.isZero())
            activeOutputs.setRange (0, 2, true);
        buffer.setSize (2, blockSize);
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr)
            return;
        stop();
        newCallback->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock sl (callbackLock);
            callback = newCallback;
        }
        startThread (juce::Thread::Priority::highest);
    }

    void stop() override
    {
        stopThread (2000);
        juce::AudioIODeviceCallback* previous = nullptr;
        {
            const juce::ScopedLock sl (callbackLock);
            previous = std::exchange (callback, nullptr);
        }
        if (previous != nullptr)
            previous->audioDeviceStopped();
    }

    bool isPlaying() override { return isThreadRunning(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        // Blocks are paced against the clock from the start, not from the previous
        // block, so the long-run rate is exact whatever the callback costs.
        const double blockMs = 1000.0 * blockSize / rate;
        const double startMs = juce::Time::getMillisecondCounterHiRes();
        int64_t blocks = 0;
        while (! threadShouldExit())
        {
            {
                const juce::ScopedLock sl (callbackLock);
                if (callback != nullptr)
                {
                    buffer.clear();
                    callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(),
                                                                buffer.getNumChannels(), blockSize, {});
                }
            }
            ++blocks;
            const double dueMs = startMs + (double) blocks * blockMs;
            const double waitMs = dueMs - juce::Time::getMillisecondCounterHiRes();
            if (waitMs > 0.0)
                wait ((int) std::ceil (waitMs));
        }
    }

    double rate = 48000.0;
    int blockSize = 512;
    juce::BigInteger activeOutputs;
    juce::AudioBuffer<float> buffer;
    bool opened = false;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class SilentOutputDeviceType final : public juce::AudioIODeviceType
{
public:
    SilentOutputDeviceType() : juce::AudioIODeviceType (silentDeviceTypeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray (silentDeviceName);
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return (! asInput && device != nullptr && device->getName() == silentDeviceName) ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String&) override
    {
        if (outputDeviceName.isNotEmpty() && outputDeviceName != silentDeviceName)
            return nullptr;
        return new SilentOutputDevice();
    }
};
} // namespace

bool silentOutputRequested()
{
    const char* value = std::getenv ("TUNEWRIGHT_AUDIO_DEVICE");
    return value != nullptr && juce::String (value).equalsIgnoreCase ("silent");
}

std::unique_ptr<juce::AudioIODeviceType> createSilentOutputDeviceType()
{
    return std::make_unique<SilentOutputDeviceType>();
}

bool selectSilentOutputDevice (juce::AudioDeviceManager& manager)
{
    bool registered = false;
    for (auto* type : manager.getAvailableDeviceTypes())
        registered = registered || type->getTypeName() == silentDeviceTypeName;
    if (! registered)
        manager.addAudioDeviceType (createSilentOutputDeviceType());

    manager.setCurrentAudioDeviceType (silentDeviceTypeName, true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = silentDeviceName;
    setup.inputDeviceName = {};
    setup.useDefaultOutputChannels = true;
    setup.sampleRate = setup.sampleRate > 0.0 ? setup.sampleRate : 48000.0;
    setup.bufferSize = setup.bufferSize > 0 ? setup.bufferSize : 512;
    return manager.setAudioDeviceSetup (setup, true).isEmpty() && manager.getCurrentAudioDevice() != nullptr;
}

} // namespace cvt::tunewright::platform
