# Builds the project's own code, JUCE's modules included (they compile into
# tunewright_juce), with the compiler's sanitizers:
#   -DTUNEWRIGHT_SANITIZE=address,undefined   memory errors, leaks, undefined behaviour
#   -DTUNEWRIGHT_SANITIZE=thread              data races
# Libraries that come prebuilt (whisper.cpp, ONNX Runtime, Rubber Band, mpg123,
# GoogleTest) are not instrumented. tools/sanitize.sh builds both kinds into
# their own trees and runs the tests under them.
#
# Included before any target exists: the flags are directory options, and a
# target takes them when it is created.

set(TUNEWRIGHT_SANITIZE "" CACHE STRING
    "Sanitizers for the project's own targets: address,undefined or thread (empty: none)")

if(TUNEWRIGHT_SANITIZE)
  string(REPLACE "," ";" _tw_sanitizers "${TUNEWRIGHT_SANITIZE}")
  foreach(_tw_sanitizer ${_tw_sanitizers})
    if(NOT _tw_sanitizer MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "TUNEWRIGHT_SANITIZE: unknown sanitizer \"${_tw_sanitizer}\"; "
                          "use address,undefined or thread")
    endif()
  endforeach()
  # The thread sanitizer keeps its own shadow memory and cannot share a
  # program with the address sanitizer.
  if("thread" IN_LIST _tw_sanitizers AND ("address" IN_LIST _tw_sanitizers OR "leak" IN_LIST _tw_sanitizers))
    message(FATAL_ERROR "TUNEWRIGHT_SANITIZE: thread cannot be combined with address or leak; build them in separate trees")
  endif()

  # Frame pointers and line tables so that every report names the code; line
  # tables only (-g1), as full debug information nearly doubles the build.
  set(_tw_sanitize_flags -fsanitize=${TUNEWRIGHT_SANITIZE} -fno-omit-frame-pointer -g1)
  add_compile_options(${_tw_sanitize_flags})
  add_link_options(${_tw_sanitize_flags})
  message(STATUS "Sanitizers: ${TUNEWRIGHT_SANITIZE}")
endif()
