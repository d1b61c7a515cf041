// The shipped alignment model's size and SHA-256 come from the build
// configuration (src/CMakeLists.txt passes them to this file alone, so a new
// model only recompiles this file). Empty values: no model is shipped.
#include "align/AlignmentResources.h"

#ifndef TUNEWRIGHT_ALIGNMENT_MODEL_BYTES
 #define TUNEWRIGHT_ALIGNMENT_MODEL_BYTES ""
#endif
#ifndef TUNEWRIGHT_ALIGNMENT_MODEL_SHA256
 #define TUNEWRIGHT_ALIGNMENT_MODEL_SHA256 ""
#endif

namespace cvt::tunewright::align
{

AlignmentModelExpectation shippedAlignmentModelExpectation()
{
    AlignmentModelExpectation expected;
    const juce::String bytes (TUNEWRIGHT_ALIGNMENT_MODEL_BYTES);
    if (bytes.trim().containsOnly ("0123456789") && bytes.trim().isNotEmpty())
        expected.bytes = bytes.trim().getLargeIntValue();
    expected.sha256 = juce::String (TUNEWRIGHT_ALIGNMENT_MODEL_SHA256).trim().toLowerCase();
    return expected;
}

} // namespace cvt::tunewright::align
