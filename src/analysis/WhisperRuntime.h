// whisper.cpp's run-time set-up: its CPU backends are separate libraries that
// ggml loads from a folder at run time; without them it has no device and
// aborts on the first model. Called once before any Whisper model is loaded.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

// Loads ggml's backends from the program's library folder (once per process).
// False with a user-facing sentence when no compute device is available.
bool ensureWhisperBackendsLoaded (juce::String& error);

// Number of ggml compute devices after loading.
int whisperDeviceCount();

// whisper.cpp's own description of the CPU features it uses.
juce::String whisperSystemInfo();

} // namespace cvt::tunewright
