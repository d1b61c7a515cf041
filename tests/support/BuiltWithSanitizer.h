// Built with AddressSanitizer or ThreadSanitizer (tools/sanitize.sh): the
// program and the tool it runs carry shadow memory and run several times
// slower, so the resource goals some tests hold them to mean nothing there;
// those tests check the outcome alone.
#pragma once

// For the preprocessor too, where a definition depends on it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TUNEWRIGHT_BUILT_WITH_SANITIZER 1
#else
 #define TUNEWRIGHT_BUILT_WITH_SANITIZER 0
#endif

namespace cvt::tunewright::test
{

inline constexpr bool builtWithSanitizer = TUNEWRIGHT_BUILT_WITH_SANITIZER != 0;

} // namespace cvt::tunewright::test
