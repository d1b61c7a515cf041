#!/usr/bin/env bash
# Practising with the keyboard alone, on the real application under Xvfb with
# the silent output device: the window opens on a session (as a desktop would
# focus a new window, nothing is clicked) and the keys play, slow down, speed
# up, transpose, set A and B, loop, save with Ctrl+S, open the lyric window
# with Ctrl+L and keep controlling playback from there. One mouse edit (a
# lyric offset nudge) is undone with Ctrl+Z. What the program holds is read
# from the session file the keys save; what it shows from the screenshots in
# SCREENSHOT_DIR (a tooltip over the play button, the transpose read-out).
# Usage: keyboard_practice_under_xvfb.sh BIN_DIR SCREENSHOT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=xvfb_session_lib.sh
source "$here/xvfb_session_lib.sh"
rerun_under_own_xvfb "$0" "$1" "$2" frames

app="$1/Tunewright"
steps=$2
shots="$steps/frames"

music="$HOME/Music"
mkdir -p "$music" "$HOME/Documents"
song="$music/Keys Song.wav"
sox -n -r 44100 -c 2 -b 16 "$song" synth 60 sine 220 sine 330 vol 0.4
session="$HOME/Documents/Keys Song.twsession"
printf '{"schemaVersion":2,"songPath":"%s","presentation":{"autoLyricsEnabled":false,"accentHue":0.75,"brightness":0.85}}\n' \
  "$song" > "$session"

step() { shot "$1"; cp "$shots/$1.png" "$steps/$1.png"; echo "step: $1"; }
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
# The value of a key in the session file (numbers and booleans).
saved() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps(eval("d" + sys.argv[2])))' "$session" "$1"; }
# Waits until the session file was written again after $1 (its old mtime).
wait_for_save() {
  for _ in $(seq 1 100); do
    [ "$(stat -c %Y.%y "$session")" != "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
save_with_ctrl_s() {
  local before
  before=$(stat -c %Y.%y "$session")
  key ctrl+s
  wait_for_save "$before" || fail "Ctrl+S did not save the session"
}

start_app main "$session"
sleep 2
# A desktop gives a new window the keyboard; nothing is clicked.
xdotool windowfocus --sync "$window"
step opened

key space
sleep 0.8
step play-1
sleep 1.5
step play-2
check_speed play-1 play-2 1.0 || fail "Space did not start playback at 100 %"

key Down Down Down Down Down Down
sleep 0.8
step slower-1
sleep 2
step slower-2
check_speed slower-1 slower-2 0.7 || fail "Down did not slow playback to 70 %"

key Up Up
key plus plus plus
sleep 0.8
step transposed
save_with_ctrl_s
[ "$(saved '["transport"]["speed"]')" = "0.8" ] || fail "speed saved as $(saved '["transport"]["speed"]'), not 0.8"
[ "$(saved '["transport"]["transposeSemitones"]')" = "3" ] || fail "transpose not saved as +3"
key minus
save_with_ctrl_s
[ "$(saved '["transport"]["transposeSemitones"]')" = "2" ] || fail "minus did not transpose down"

# A and B two seconds apart, then the loop.
key a
sleep 2
key b
key l
sleep 0.5
save_with_ctrl_s
[ "$(saved '["transport"]["loopEnabled"]')" = "true" ] || fail "L did not switch the loop on"
a=$(saved '["transport"]["loopStartSample"]'); b=$(saved '["transport"]["loopEndSample"]')
awk -v a="$a" -v b="$b" 'BEGIN { d = (b - a) / 44100; exit !(d > 1.2 && d < 2.8) }' || fail "A-B spans $a ... $b"
for i in 1 2 3 4 5; do step "loop-$i"; sleep 0.7; done
check_loop_shots loop 5 "$(awk -v a="$a" 'BEGIN { print a / 44100 }')" "$(awk -v b="$b" 'BEGIN { print b / 44100 }')" \
  || fail "the loop did not hold the playhead between A and B"

# One edit with the mouse (the lyric offset, +50 ms), undone with the keyboard.
click 1229 423
save_with_ctrl_s
[ "$(saved '["globalLyricOffsetSamples"]')" = "2205" ] || fail "the +50 ms nudge did not land"
key ctrl+z
save_with_ctrl_s
[ "$(saved '["globalLyricOffsetSamples"]')" = "0" ] || fail "Ctrl+Z did not undo the nudge"

# A tooltip over the play button, then the lyric window from the keyboard.
xdotool mousemove $((left + 380)) $((top + 719))
sleep 1.8
step tooltip-play
lyrics=""
key ctrl+l
lyrics=$(wait_for_window 'Lyrics$' 50)
[ -n "$lyrics" ] || fail "Ctrl+L did not open the lyric window"
xdotool windowfocus --sync "$lyrics"
sleep 0.5
step lyric-window
key space
sleep 1
save_with_ctrl_s
key Up
save_with_ctrl_s
[ "$(saved '["transport"]["speed"]')" = "0.85" ] || fail "Up in the lyric window did not reach the player"
step lyric-window-keys

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "keyboard practice: all steps passed"
