#!/usr/bin/env bash
# A crash, then a restart the way a desktop restarts: with the song on the
# command line (double-clicking it), and with the song handed over by a second
# start while the first one asks about the previous session. In both, the
# crash's autosave must stay as it was until "Recover Session" is pressed, and
# recovering must bring back the A-B loop set before the crash.
# Usage: recovery_with_files_under_xvfb.sh BIN_DIR SCREENSHOT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=xvfb_session_lib.sh
source "$here/xvfb_session_lib.sh"
rerun_under_own_xvfb "$0" "$1" "$2"

app="$1/Tunewright"
shots=$2

mkdir -p "$HOME/Music"
song="$HOME/Music/Crash Song.wav"
sox -n -r 44100 -c 2 -b 16 "$song" synth 60 sine 220 sine 330 vol 0.4
printf '%s\n' "[00:01.00]Sung before the crash" > "$HOME/Music/Crash Song.lrc"
autosave="$HOME/.config/Corvantis/Tunewright/autosave.cvtsong"

# The loop as the autosave holds it: "enabled start end".
loop_in_autosave() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])).get("transport", {}); print(d.get("loopEnabled"), d.get("loopStartSample"), d.get("loopEndSample"))' "$autosave" 2>/dev/null
}
speed_in_autosave() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("transport", {}).get("speed"))' "$autosave" 2>/dev/null
}
# What the running program holds after recovery: a change of speed makes it
# write its whole state again, the loop with it.
expect_loop_held() {
  click 1225 169                                  # 50 %
  for _ in $(seq 1 100); do [ "$(speed_in_autosave)" = "0.5" ] && break; sleep 0.1; done
  [ "$(speed_in_autosave)" = "0.5" ] || fail "the program wrote no autosave after recovery ($1)"
  [ "$(loop_in_autosave)" = "$looped" ] || fail "recovery did not bring the loop back ($1): $(loop_in_autosave), expected $looped"
}
# The chords of the song are analysed again on the next start (the cache goes
# with the crash), so that their result lands while the question is open.
crash() {
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  cp "$autosave" "$HOME/at-the-crash"
  rm -rf "$HOME/.config/Corvantis/Tunewright/cache"
}
# While the question is open the autosave must stay as the crash left it,
# through the debounce and the chord result of the file that was given.
expect_untouched_while_asked() {
  local recovery
  recovery=$(wait_for_window '^Recover Previous Unsaved Session\?$')
  [ -n "$recovery" ] || fail "no recovery offer after the crash ($1)"
  sleep 8
  shot "$1-asked"
  cmp -s "$autosave" "$HOME/at-the-crash" || fail "the autosave was written over while recovery was asked ($1)"
  offer=$(xdotool search --name '^Download Local Whisper Model$' 2>/dev/null | head -n1 || true)
  if [ -n "$offer" ] && is_above "$offer" "$recovery"; then press_in_box "$offer" 1; sleep 1; fi
  press_in_box "$recovery" -1                      # Recover Session
  sleep 1
  decline_model_offer
}

# --- A song, a loop, a crash ------------------------------------------------------
start_app first "$song"
for _ in $(seq 1 100); do grep -qF "Sung before the crash" "$autosave" 2>/dev/null && break; sleep 0.1; done
decline_model_offer
click 380 719; sleep 2                          # Play
click 650 719; sleep 3                          # Set A
click 712 719                                   # Set B
click 775 719                                   # Loop
for _ in $(seq 1 100); do [ "$(loop_in_autosave | cut -d' ' -f1)" = "True" ] && break; sleep 0.1; done
looped=$(loop_in_autosave)
read -r enabled a b <<< "$looped"
[ "$enabled" = "True" ] && [ "$a" -gt 0 ] && [ "$b" -gt "$a" ] || fail "the loop did not reach the autosave ($looped)"
echo "loop before the crash: $looped"
shot before-the-crash
crash

# --- Restart with the song on the command line -------------------------------------
start_app command-line "$song"
expect_untouched_while_asked command-line
expect_loop_held command-line
shot command-line-recovered
echo "restart with the song on its command line: the loop is back"
crash

# --- Restart, and the song handed over by a second start while asked -------------------
start_app handed-over
wait_for_window '^Recover Previous Unsaved Session\?$' >/dev/null
status=0
timeout 60 "$app" "$song" >"$HOME/app-second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
expect_untouched_while_asked handed-over
expect_loop_held handed-over
shot handed-over-recovered
echo "song handed over by a second start while asked: the loop is back"
kill "$pid"; wait "$pid" 2>/dev/null || true
