#!/usr/bin/env bash
# Builds the lyric text fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) outside the normal build, then runs it.
#
# Usage: tests/lyricio/fuzz/build_and_run.sh [SECONDS] [BUILD_DIR]
#   SECONDS    how long to fuzz (default 600; 0 only builds and replays the
#              regression inputs)
#   BUILD_DIR  where objects, the program and the corpus go (default build-fuzz)
# Inputs that once crashed are kept in regressions/ and replayed first.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
seconds="${1:-600}"
out="${2:-$root/build-fuzz}"
mkdir -p "$out/obj" "$out/corpus"

modules="$(dirname "$(find -L "$root/.deps/juce" -type d -name juce_core -path '*modules*' | head -1)")"
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -I"$modules" -I"$root/src" -DNDEBUG=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
        -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_MODULE_AVAILABLE_juce_core=1)

objects=()
compile() {  # source, extra flags...
  local source="$1"; shift
  local object="$out/obj/$(echo "${source#$root/}" | tr '/' '_').o"
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ]; then
    clang++ "${common[@]}" "$@" -c "$source" -o "$object"
  fi
  objects+=("$object")
}

# JUCE itself is sanitised but not instrumented for coverage.
compile "$modules/juce_core/juce_core.cpp" -w
compile "$modules/juce_core/juce_core_CompilationTime.cpp" -w
# Headers of the project may change without their .cpp: rebuild those always.
rm -f "$out"/obj/src_*.o "$out"/obj/tests_*.o
for source in "$root"/src/document/*.cpp "$root"/src/lyricio/*.cpp "$here/LyricTextFuzzer.cpp"; do
  compile "$source" -fsanitize=fuzzer-no-link
done
clang++ "${common[@]}" -fsanitize=fuzzer "${objects[@]}" -o "$out/lyric_text_fuzzer" -lz -lpthread -ldl -lrt

# Seed corpus: the committed lyric fixtures, each behind every format selector.
for fixture in "$root"/tests/lyricio/fixtures/*; do
  for selector in 0 1 2 3 4 8 18 35; do
    { printf "\\x$(printf %02x "$selector")"; cat "$fixture"; } > "$out/corpus/$(basename "$fixture").$selector"
  done
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if compgen -G "$here/regressions/*" > /dev/null; then
  "$out/lyric_text_fuzzer" "$here"/regressions/*
fi
if [ "$seconds" -gt 0 ]; then
  "$out/lyric_text_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus"
fi
