#!/usr/bin/env bash
# Starts the real application under Xvfb at 1280 x 960 with the silent output
# device and a stored session holding a song, as a user's second launch would,
# and checks with the mouse what a musician sees: the song's waveform and name
# in the main window, Play moving the playhead, and an A-B loop set from the
# transport bar holding the playhead between its markers.
# Usage: launch_under_xvfb.sh BIN_DIR SCREENSHOT_DIR
set -euo pipefail
bin_dir=$1
shots=$2
mkdir -p "$shots"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
song="$home/Practice Song.wav"
sox -n -r 44100 -c 2 -b 16 "$song" synth 60 sine 220 sine 330 vol 0.4
# Timed lyrics beside the song come in with it, so the ribbon has words to light.
printf '%s\n' "[00:00.50]<00:00.50>Hold <00:01.20>the <00:01.60>line" "[00:03.00]<00:03.00>Love <00:03.80>isn't <00:04.60>always <00:05.40>on <00:05.80>time" \
  "[00:07.00]<00:07.00>Oh <00:08.00>oh <00:09.00>oh" "[00:11.00]<00:11.00>Hold <00:11.70>the <00:12.10>line" \
  "[00:13.50]<00:13.50>Love <00:14.30>isn't <00:15.10>always <00:15.90>on <00:16.30>time" > "$home/Practice Song.lrc"
"$bin_dir/tunewright_test_seed_settings" "$song" "$home/.Tunewright/Tunewright.settings"

export TUNEWRIGHT_AUDIO_DEVICE=silent
lib="$(cd "$(dirname "$0")" && pwd)/xvfb_session_lib.sh"
# shellcheck source=xvfb_session_lib.sh
source "$lib"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$bin_dir/Tunewright" "$shots" "$lib" <<'INNER'
set -euo pipefail
app=$1 shots=$2
# shellcheck source=xvfb_session_lib.sh
source "$3"
"$app" >"$HOME/app.log" 2>&1 &
pid=$!
window=$(wait_for_window '^Tunewright$' 150)
if [ -z "$window" ]; then echo "no Tunewright window appeared"; cat "$HOME/app.log"; kill $pid || true; exit 1; fi
sleep 2   # the overview fills in on the stream thread
find_editor_origin "$window"

# Automatic lyrics start switched on, and without a speech model the program
# offers the download once; "Later" keeps playing without it.
prompt=$(wait_for_window '^Download Local Whisper Model$' 50)
if [ -n "$prompt" ]; then
  shot download-offer
  press_in_box "$prompt" 1   # "Later" is the right-hand button
  sleep 1
fi
shot startup
click 380 719        # Play
sleep 1
shot playing-1
sleep 3
shot playing-2
click 1225 169       # the 50 % speed preset
sleep 1.5            # the stretcher settles on the new speed
shot slow-1
sleep 3
shot slow-2
click 1225 229       # back to 100 %
sleep 1
click 650 719        # A at the current position
mark loop-a
sleep 2
click 712 719        # B two seconds later
mark loop-b
click 775 719        # Loop on
sleep 0.5
for i in 1 2 3 4 5 6 7 8; do shot "loop-$i"; sleep 0.6; done
kill -0 $pid || { echo "the application exited"; cat "$HOME/app.log"; exit 1; }

# A crash after the loop was set: the autosave has it within 1.5 s. The next
# start offers to recover it, and recovering brings the loop back.
sleep 3
kill -9 $pid; wait $pid 2>/dev/null || true
"$app" >"$HOME/app2.log" 2>&1 &
pid=$!
recovery=$(wait_for_window '^Recover Previous Unsaved Session\?$')
[ -n "$recovery" ] || { echo "no recovery offer after the crash"; shot no-recovery-offer; cat "$HOME/app2.log"; kill $pid || true; exit 1; }
sleep 1
shot recovery-offer
# The model offer can open in the same moment; both boxes sit at the centre,
# so the one on top is answered first.
offer=$(xdotool search --name '^Download Local Whisper Model$' 2>/dev/null | head -n1 || true)
if [ -n "$offer" ] && is_above "$offer" "$recovery"; then
  press_in_box "$offer" 1; sleep 1
  press_in_box "$recovery" -1
else
  press_in_box "$recovery" -1; sleep 1
  [ -z "$offer" ] || press_in_box "$offer" 1
fi
# The recovered session is a fresh start for the model offer: "Later" again.
sleep 1.5
offer=$(xdotool search --name '^Download Local Whisper Model$' 2>/dev/null | head -n1 || true)
[ -z "$offer" ] || { press_in_box "$offer" 1; sleep 0.5; }
sleep 1.5
shot recovered
click 380 719        # Play: the recovered loop holds the playhead
sleep 1
for i in 1 2 3; do shot "recovered-loop-$i"; sleep 0.4; done
click 28 125         # L: the lyrics in their own window
sleep 1.5
shot lyric-window
kill -0 $pid || { echo "the application exited after recovery"; cat "$HOME/app2.log"; exit 1; }
kill $pid; wait $pid || true
INNER

p0=$(playhead_seconds "$shots/startup.png") || { echo "no playhead in the timeline"; exit 1; }
awk -v p="$p0" 'BEGIN { exit !(p < 0.2) }' || { echo "the song did not start at 0 ($p0 s)"; exit 1; }
check_speed playing-1 playing-2 1.0 || exit 1
check_speed slow-1 slow-2 0.5 || exit 1

# The overview of the song fills the strip in the accent colours.
share=$(waveform_share "$shots/startup.png")
echo "waveform colour covers $share of the strip"
awk -v c="$share" 'BEGIN { exit !(c > 0.3) }' || { echo "no waveform in the timeline"; exit 1; }

# Looping: A was set after slow-2 and B at most the A-to-B wall time later
# (at speed 1); every loop screenshot stays inside, and the playhead wraps.
lower=$(playhead_seconds "$shots/slow-2.png")
upper=$(awk -v l="$lower" -v s0="$(when slow-2 2)" -v b="$(when loop-b 3)" 'BEGIN { printf "%.3f", l + 0.5 * 3 + (b - s0) + 0.3 }')
check_loop_shots loop 8 "$lower" "$upper" || exit 1

# After the crash and the recovery the same loop holds the playhead.
for i in 1 2 3; do
  p=$(playhead_seconds "$shots/recovered-loop-$i.png") || { echo "no playhead after recovery"; exit 1; }
  echo "after recovery $i: playhead at $p s (allowed $lower ... $upper)"
  awk -v p="$p" -v lo="$lower" -v hi="$upper" 'BEGIN { exit !(p >= lo - 0.1 && p <= hi) }' || { echo "the recovered session lost the loop"; exit 1; }
done
