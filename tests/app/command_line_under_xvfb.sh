#!/usr/bin/env bash
# The application as a desktop starts it: without a screen it says so and
# ends (instead of running unseen); with a file on its command line ("Open
# with Tunewright") it opens that song, lyrics beside it included; and a
# second start while it runs hands its file to the running copy and ends, so
# that two copies never share one autosave.
# Usage: command_line_under_xvfb.sh BIN_DIR
set -euo pipefail
app="$(cd "$1" && pwd)/Tunewright"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" TUNEWRIGHT_AUDIO_DEVICE=silent

status=0
message=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$app" 2>&1 >/dev/null) || status=$?
echo "without a display: exit $status: $message"
[ "$status" -eq 1 ] || { echo "expected exit status 1 without a display"; exit 1; }
grep -q "needs a graphical display" <<< "$message" || { echo "no sentence about the missing display"; exit 1; }

mkdir -p "$home/Music"
sox -n -r 44100 -c 2 -b 16 "$home/Music/Opened Song.wav" synth 20 sine 220 vol 0.4
printf '%s\n' "[00:01.00]Opened from the command line" > "$home/Music/Opened Song.lrc"
sox -n -r 44100 -c 2 -b 16 "$home/Music/Second Song.wav" synth 20 sine 330 vol 0.4
printf '%s\n' "[00:02.00]Handed over by a second start" > "$home/Music/Second Song.lrc"
cd "$home/Music"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" "Opened Song.wav" >"$HOME/app.log" 2>&1 &
  pid=$!
  autosave="$HOME/.config/Corvantis/Tunewright/autosave.cvtsong"
  for _ in $(seq 1 300); do
    grep -qF "Opened from the command line" "$autosave" 2>/dev/null && break
    sleep 0.1
  done
  grep -qF "Opened Song.wav" "$autosave" && grep -qF "Opened from the command line" "$autosave" \
    || { echo "the song named on the command line was not opened"; cat "$HOME/app.log"; kill $pid; exit 1; }
  echo "the song named on the command line was opened with its lyrics"

  status=0
  timeout 60 "$1" "Second Song.wav" >"$HOME/second.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { echo "the second start ended with status $status"; cat "$HOME/second.log"; kill $pid; exit 1; }
  for _ in $(seq 1 300); do
    grep -qF "Handed over by a second start" "$autosave" 2>/dev/null && break
    sleep 0.1
  done
  kill -0 $pid || { echo "the running copy ended"; cat "$HOME/app.log"; exit 1; }
  kill $pid; wait $pid || true
  grep -qF "Second Song.wav" "$autosave" && grep -qF "Handed over by a second start" "$autosave" \
    || { echo "the running copy did not open the file of the second start"; cat "$HOME/app.log"; exit 1; }
  echo "a second start handed its song to the running copy and ended"
' bash "$app"
