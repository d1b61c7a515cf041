#!/usr/bin/env bash
# Starts the real application under Xvfb with the silent output device and a
# stored session holding a song, as a user's second launch would, and checks
# that the window comes up and shows the song's waveform, and that pressing
# Play plays it: the playhead moves on screen in real time.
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
xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$bin_dir/Tunewright" "$shots" <<'INNER'
set -euo pipefail
app=$1 shots=$2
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
import -window root "$shots/startup.png"
# The Play button sits left of "Open Song..." in the editor's header, below the
# window's title bar.
xdotool mousemove --window "$window" 687 64 click 1
sleep 3
import -window root "$shots/playing-1.png"
sleep 2
import -window root "$shots/playing-2.png"
kill -0 $pid || { echo "the application exited"; cat "$HOME/app.log"; exit 1; }
kill $pid; wait $pid || true
INNER

# The waveform is drawn in the overview colour only when the song loaded.
# The playhead is the only thing drawn in its colour; its column moves while playing.
playhead_x() {
  convert "$1" -fill black +opaque "#ff3060" -trim -format "%X" info: 2>/dev/null | tr -d '+'
}
x0=$(playhead_x "$shots/startup.png"); x1=$(playhead_x "$shots/playing-1.png"); x2=$(playhead_x "$shots/playing-2.png")
echo "playhead column: $x0 at start, $x1 and $x2 while playing"
[ -n "$x1" ] && [ -n "$x2" ] && [ "$x2" -gt "$x1" ] && [ "$x1" -gt "$x0" ] || { echo "the playhead did not move"; exit 1; }
coverage=$(convert "$shots/startup.png" -fill black +opaque "#40e0ff" -fill white -opaque "#40e0ff" \
           -colorspace gray -format "%[fx:mean]" info:)
echo "waveform covers $coverage of the screen"
awk -v c="$coverage" 'BEGIN { exit !(c > 0.01) }' || { echo "no waveform on screen"; exit 1; }
