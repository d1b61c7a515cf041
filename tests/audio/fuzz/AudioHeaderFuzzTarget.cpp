// libFuzzer entry for the audio header check and the decoders behind it; see
// ExerciseAudioBytes.h, and run_fuzzer.sh for how it is built and run.
#include "ExerciseAudioBytes.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    cvt::tunewright::fuzz::exerciseAudioBytes (data, size);
    return 0;
}
