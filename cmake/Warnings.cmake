# Warnings for the project's own code (JUCE and other libraries keep theirs).
add_library(tunewright_warnings INTERFACE)
target_compile_options(tunewright_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
  -Wno-missing-field-initializers)
