#!/usr/bin/env bash
# Starts the real application under Xvfb with the silent output device and a
# stored session holding a song, as a user's second launch would, and checks
# that the window comes up and shows the song's waveform.
# Usage: launch_under_xvfb.sh BIN_DIR SCREENSHOT_DIR
set -euo pipefail
bin_dir=$1
shots=$2
mkdir -p "$shots"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
song="$home/Practice Song.wav"
sox -n -r 44100 -c 2 -b 16 "$song" synth 20 sine 220 sine 330 vol 0.4
"$bin_dir/tunewright_test_seed_settings" "$song" "$home/.Tunewright/Tunewright.settings"

export TUNEWRIGHT_AUDIO_DEVICE=silent
xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$bin_dir/Tunewright" "$shots/startup.png" <<'INNER'
set -euo pipefail
app=$1 shot=$2
"$app" >"$HOME/app.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 150); do
  window=$(xdotool search --name '^Tunewright$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then echo "no Tunewright window appeared"; cat "$HOME/app.log"; kill $pid || true; exit 1; fi
sleep 2   # the overview fills in on the stream thread
import -window root "$shot"
kill -0 $pid || { echo "the application exited"; cat "$HOME/app.log"; exit 1; }
kill $pid; wait $pid || true
INNER

# The waveform is drawn in the overview colour only when the song loaded.
coverage=$(convert "$shots/startup.png" -fill black +opaque "#40e0ff" -fill white -opaque "#40e0ff" \
           -colorspace gray -format "%[fx:mean]" info:)
echo "waveform covers $coverage of the screen"
awk -v c="$coverage" 'BEGIN { exit !(c > 0.01) }' || { echo "no waveform on screen"; exit 1; }
