// An audio output device without hardware: a thread calls the audio callback
// once per block length of real time and throws the output away. It lets the
// standalone application play (and be tested) on machines without a sound card,
// where JUCE would otherwise open no device and processBlock would never run.
// Selected by the application when TUNEWRIGHT_AUDIO_DEVICE=silent.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace cvt::tunewright::platform
{

inline constexpr const char* silentDeviceTypeName = "Silent Output";
inline constexpr const char* silentDeviceName = "Silent Output (no sound card)";

// True when the environment asks for the silent device.
bool silentOutputRequested();

std::unique_ptr<juce::AudioIODeviceType> createSilentOutputDeviceType();

// Adds the silent device type to the manager and makes it current. Returns false
// when the device could not be opened.
bool selectSilentOutputDevice (juce::AudioDeviceManager& manager);

} // namespace cvt::tunewright::platform
