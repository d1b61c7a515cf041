#!/bin/bash
# Builds the session reader fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into OUT (default /tmp/tunewright-fuzz).
# JUCE's core module is compiled here with AddressSanitizer only: its JSON
# parser accumulates integer literals without an overflow check, which is
# outside this project's code.
# Run: OUT/session_reader_fuzz -max_total_time=600 OUT/corpus
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
OUT=${1:-/tmp/tunewright-fuzz}
JUCE_MODULES=$(ls -d /root/.cache/tunewright/deps-v1/juce/usr/share/juce/modules 2>/dev/null || true)
if [ -z "$JUCE_MODULES" ]; then
  JUCE_MODULES=$(find / -path '*/juce/modules/juce_core' -type d 2>/dev/null | head -1 | xargs dirname)
fi
mkdir -p "$OUT/corpus"
DEFS="-DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_MODULE_AVAILABLE_juce_core=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DNDEBUG=1 -DLINUX=1"
COMMON="-std=c++20 -g -O1 $DEFS -I$ROOT/src -I$JUCE_MODULES"
cd "$OUT"
[ -f juce_core.o ] || clang++ $COMMON -fsanitize=address,fuzzer-no-link -c "$JUCE_MODULES/juce_core/juce_core.cpp" -o juce_core.o
[ -f juce_core_time.o ] || clang++ $COMMON -c "$JUCE_MODULES/juce_core/juce_core_CompilationTime.cpp" -o juce_core_time.o
OBJS="juce_core.o juce_core_time.o"
for s in "$ROOT"/src/persistence/JsonValues.cpp "$ROOT"/src/persistence/JsonWriter.cpp \
         "$ROOT"/src/persistence/SessionJsonReader.cpp "$ROOT"/src/persistence/SessionJsonWriter.cpp \
         "$ROOT"/src/persistence/SessionDocumentJson.cpp "$ROOT"/src/persistence/SessionSchemaVersion.cpp \
         "$ROOT"/src/document/WordCharRanges.cpp "$ROOT"/src/document/Utf8CodePoints.cpp \
         "$ROOT"/src/document/DocumentEnums.cpp "$ROOT"/tests/persistence/fuzz/SessionReaderFuzz.cpp; do
  o=$(basename "$s" .cpp).o
  clang++ $COMMON -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -c "$s" -o "$o"
  OBJS="$OBJS $o"
done
clang++ -fsanitize=address,undefined,fuzzer $OBJS -o session_reader_fuzz -lz -lpthread -ldl -lrt
echo "built $OUT/session_reader_fuzz"
