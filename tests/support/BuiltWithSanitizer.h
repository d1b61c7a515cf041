// Built with AddressSanitizer or ThreadSanitizer (tools/sanitize.sh): the
// program and the tool it runs carry shadow memory and run several times
// slower, so the resource goals some tests hold them to mean nothing there;
// those tests check the outcome alone.
#pragma once

namespace cvt::tunewright::test
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool builtWithSanitizer = true;
#else
inline constexpr bool builtWithSanitizer = false;
#endif

} // namespace cvt::tunewright::test
