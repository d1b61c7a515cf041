#!/bin/bash
# Builds the audio-header fuzz target with clang and runs it.
#   tests/audio/fuzz/run_fuzzer.sh [SECONDS]   (default 600)
# Seeds are two tenths of a second in every container, made with sox, flac,
# oggenc, lame and ffmpeg (AAC in MP4 and ADTS, ALAC, Opus in Ogg and WebM,
# WMA, Matroska). A crash, a time-out (10 s) or an allocation over 256 MB
# stops the run and leaves the input in build-fuzz/findings/; once fixed, copy
# it to tests/audio/fuzz/regressions/ (named refused-*.bin when it must be
# refused) so that tunewright_tests_audio replays it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTUNEWRIGHT_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j2 --target tunewright_fuzz_audio_header

seeds="$build/fuzz-seeds" corpus="$build/fuzz-corpus" findings="$build/findings"
mkdir -p "$seeds" "$corpus" "$findings"
sox -D -n -r 22050 -c 2 -b 16 "$seeds/seed.wav" synth 0.2 sine 440 sine 660 vol 0.5
sox "$seeds/seed.wav" "$seeds/seed.aiff"
sox "$seeds/seed.wav" "$seeds/seed.aifc"
sox "$seeds/seed.wav" -e floating-point -b 64 "$seeds/seed64.wav"
sox "$seeds/seed.wav" -c 1 "$seeds/seed-mono.wav"
flac -s -f "$seeds/seed.wav" -o "$seeds/seed.flac"
oggenc -Q "$seeds/seed.wav" -o "$seeds/seed.ogg"
lame --silent "$seeds/seed.wav" "$seeds/seed.mp3"
for seed in seed.m4a seed.aac alac.m4a seed.opus seed.webm seed.wma seed.mkv; do
  codec=(); [ "$seed" = alac.m4a ] && codec=(-c:a alac)
  ffmpeg -nostdin -v error -y -i "$seeds/seed.wav" "${codec[@]}" "$seeds/$seed"
done
cp "$here"/regressions/* "$seeds"/ 2>/dev/null || true

cd "$findings"
exec "$build/bin/tunewright_fuzz_audio_header" "$corpus" "$seeds" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -max_len=65536 -print_final_stats=1
