#!/usr/bin/env bash
# Export benchmark: a 4-minute song with 4 stems rendered at 75 % to each
# format through tunewright-cli render, as x real time and CPU seconds against
# the same render to a float WAV (no encoding); then the peak memory of a
# render of 10 and of 60 minutes of output (a one-minute loop repeated), which
# should be the same. Usage: bench/audio/export_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/bin/tunewright-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

freqs=(220 330 440 550)
for k in 0 1 2 3; do
    sox -n -r 44100 -b 16 -c 2 "s$k.wav" synth 240 sine "${freqs[$k]}" vol 0.3
done
cp s0.wav song.wav
stems=(--stem 1=s0.wav --stem 2=s1.wav --stem 3=s2.wav --stem 4=s3.wav --stems)
output_seconds=$(python3 -c 'print(240/0.75)')

run() { # label, then the render's arguments
    local label=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o t.txt "$cli" render "$@"
    read -r wall user sys rss < t.txt
    python3 - "$label" "$wall" "$user" "$sys" "$rss" "$output_seconds" "${reference_cpu:-0}" <<'PY'
import sys
label, wall, user, sys_, rss, out, ref = sys.argv[1], *map(float, sys.argv[2:])
cpu = user + sys_
ratio = f"{cpu / ref:.2f}x the unencoded render's CPU" if ref > 0 else "reference"
print(f"{label:>6}: {out / wall:6.1f}x real time, CPU {cpu:6.1f} s ({ratio}), peak RSS {rss / 1024:.0f} MiB")
PY
    echo "$user $sys" > last_cpu.txt
}

echo "4-minute song, 4 stems, 75 %:"
run wavf song.wav "${stems[@]}" --speed 0.75 --out out.wav
read -r u s < last_cpu.txt
reference_cpu=$(python3 -c "print($u + $s)")
for format in wav16 flac mp3 opus; do
    run "$format" song.wav "${stems[@]}" --speed 0.75 --format "$format" --out "out.$format"
done

echo "Peak memory by output length (FLAC, 1-minute loop repeated, speed 1):"
for minutes in 10 60; do
    /usr/bin/time -f '%M' -o m.txt "$cli" render song.wav --loop 0 60 --repeat "$minutes" --format flac --out long.flac
    echo "  $minutes min: $(( $(cat m.txt) / 1024 )) MiB"
done
