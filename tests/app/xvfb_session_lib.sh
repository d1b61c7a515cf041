# Shared by the scripts that drive the real application under Xvfb with
# xdotool: finding windows, clicking in editor coordinates, screenshots that
# note when they were taken, answering message boxes, and reading the
# playhead's position off the timeline in a screenshot.
# Source it; the scripts set `shots` (the screenshot folder) first.

# Called first by a script that drives the application: outside Xvfb it makes
# a fresh home and an empty screenshot folder (with the subfolders named),
# runs the script again under an Xvfb server of its own with the silent output
# device, and ends with that run's status; under that server it returns.
# Usage: rerun_under_own_xvfb SCRIPT BIN_DIR SCREENSHOT_DIR [SUBFOLDER...]
rerun_under_own_xvfb() {
  [ -z "${TUNEWRIGHT_UNDER_XVFB:-}" ] || return 0
  local script=$1 bin_dir shots_dir sub
  bin_dir=$(cd "$2" && pwd)
  rm -rf "$3"; mkdir -p "$3"
  for sub in "${@:4}"; do mkdir -p "$3/$sub"; done
  shots_dir=$(cd "$3" && pwd)
  rerun_home=$(mktemp -d)
  trap 'rm -rf "$rerun_home"' EXIT
  export HOME="$rerun_home" XDG_CONFIG_HOME="$rerun_home/.config" TUNEWRIGHT_AUDIO_DEVICE=silent TUNEWRIGHT_UNDER_XVFB=1
  unset XDG_DATA_HOME XDG_CACHE_HOME
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$script" "$bin_dir" "$shots_dir"
  exit
}

# Waits for a window whose title matches the regular expression $1 and prints
# its id (empty when none came within $2 tenths of a second, default 300).
wait_for_window() {
  local id="" tries=${2:-300}
  for _ in $(seq 1 "$tries"); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

# Where the editor sits on the screen: inside the window's frame, below its
# title bar (the frame is as wide on the left as on the right). Sets `left`
# and `top` and keeps them in $shots/geometry.txt for the checks afterwards.
find_editor_origin() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  left=$((X + (WIDTH - 1280) / 2))
  top=$((Y + HEIGHT - 960 - (WIDTH - 1280) / 2 + 1))
  echo "$left $top" > "$shots/geometry.txt"
}

# A click at editor coordinates.
click() { xdotool mousemove $((left + $1)) $((top + $2)) click 1; }

# A click relative to the top-left corner of window $1.
click_in_window() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# Each screenshot notes when it started and ended: the screen was captured in
# between, which bounds the playhead's progress however loaded the machine is.
shot() {
  local t0 t1
  t0=$(date +%s.%N); import -window root "$shots/$1.png"; t1=$(date +%s.%N)
  echo "$1 $t0 $t1" >> "$shots/times.txt"
}
mark() { echo "$1 $(date +%s.%N) $(date +%s.%N)" >> "$shots/times.txt"; }
when() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$shots/times.txt"; }

# Answers a two-button box: $2 = -1 for the left button, 1 for the right.
press_in_box() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2 + $2 * 63)) $((Y + HEIGHT - 40)) click 1
}

# 0 when window $1 lies above window $2 (X lists children bottom to top).
is_above() {
  local order
  order=$(xwininfo -root -children | grep -oE '0x[0-9a-f]+' | grep -nxE "$(printf '0x%x' "$1")|$(printf '0x%x' "$2")" | cut -d: -f2 | tail -n1)
  [ "$order" = "$(printf '0x%x' "$1")" ]
}

# The timeline's waveform runs from x = 182 to 1260 in the editor (1078
# pixels for a 60 s song); below its chord lane the playhead is the one white
# line, the waveform being drawn in the accent colours.
timeline_strip() {
  read -r left top < "$shots/geometry.txt"
  strip_x=$((left + 176)); strip_y=$((top + 800)); strip_w=1090; strip_h=120
}

# Seconds into the 60 s song where the playhead stands in screenshot $1.
playhead_seconds() {
  local x
  timeline_strip
  x=$(convert "$1" -crop "${strip_w}x${strip_h}+${strip_x}+${strip_y}" +repage \
      -fuzz 12% -fill black +opaque white -trim -format "%X %w" info: 2>/dev/null | tr -d '+')
  [ -n "$x" ] || return 1
  awk -v x="$x" 'BEGIN { split (x, a, " "); printf "%.3f", (a[1] + a[2] / 2.0 + 176 - 182) / 1078.0 * 60.0 }'
}

# Share of the timeline strip that the song's overview covers in the accent
# colours, in screenshot $1.
waveform_share() {
  timeline_strip
  convert "$1" -crop "${strip_w}x${strip_h}+${strip_x}+${strip_y}" +repage -colorspace HSL \
          -channel G -separate -threshold 45% -format "%[fx:mean]" info:
}

# The playhead's speed between screenshots $1 and $2 lies between what it moved
# over the longest and over the shortest time the captures can be apart.
check_speed() {
  local a=$1 b=$2 expected=$3 pa pb
  pa=$(playhead_seconds "$shots/$a.png") && pb=$(playhead_seconds "$shots/$b.png") || { echo "no playhead in $a or $b"; return 1; }
  awk -v pa="$pa" -v pb="$pb" -v a0="$(when "$a" 2)" -v a1="$(when "$a" 3)" -v b0="$(when "$b" 2)" -v b1="$(when "$b" 3)" -v s="$expected" -v name="$a -> $b" '
    BEGIN {
      moved = pb - pa; slowest = moved / (b1 - a0); fastest = moved / (b0 - a1)
      printf "%s: playhead %.2f s -> %.2f s, speed between %.2f and %.2f (expected %.2f)\n", name, pa, pb, slowest, fastest, s
      # 0.1 s of slack for the pixel grid and the speed ramp.
      if (moved <= 0 || slowest > s * 1.15 + 0.1 / (b0 - a1) || fastest < s * 0.85 - 0.1 / (b0 - a1)) exit 1
    }' || { echo "the playhead did not move at speed $expected"; return 1; }
}

# Screenshots $1-1 ... $1-$2 taken while an A-B loop played: every playhead
# lies between $3 and $4 seconds, and it wraps back at least once.
check_loop_shots() {
  local prefix=$1 count=$2 lower=$3 upper=$4 prev=1000 wrapped=0 i p
  for i in $(seq 1 "$count"); do
    p=$(playhead_seconds "$shots/$prefix-$i.png") || { echo "no playhead in $prefix-$i"; return 1; }
    echo "$prefix screenshot $i: playhead at $p s (allowed $lower ... $upper)"
    awk -v p="$p" -v lo="$lower" -v hi="$upper" 'BEGIN { exit !(p >= lo - 0.1 && p <= hi) }' || { echo "the playhead left the loop"; return 1; }
    awk -v p="$p" -v q="$prev" 'BEGIN { exit !(p < q - 0.05) }' && [ "$prev" != 1000 ] && wrapped=1
    prev=$p
  done
  [ "$wrapped" -eq 1 ] || { echo "the playhead never wrapped back to A"; return 1; }
}

# The application's process once start_app has started it; fail ends it.
pid=""

# Ends the script with the sentence, a screenshot (also into $steps when the
# script keeps one per step) and the tail of every log of the application.
fail() {
  echo "FAILED: $*"
  shot "failure" || true
  [ -z "${steps:-}" ] || cp "$shots/failure.png" "$steps/failure.png" 2>/dev/null || true
  for log in "$HOME"/app*.log; do echo "--- $log"; tail -n 40 "$log"; done
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
  exit 1
}

# Starts $app (with any files to open) logging to $HOME/app-LOG.log, waits for
# its window and finds the editor in it.
# Usage: start_app LOG [FILE...]
start_app() {
  local log=$1; shift
  "$app" "$@" >"$HOME/app-$log.log" 2>&1 &
  pid=$!
  window=$(wait_for_window '^Tunewright$' 150)
  [ -n "$window" ] || fail "no Tunewright window appeared"
  find_editor_origin "$window"
}

# Automatic lyrics are on, and without a speech model the program offers the
# download once a song is there; "Later" keeps practising without it.
decline_model_offer() {
  local offer
  offer=$(xdotool search --name '^Download Local Whisper Model$' 2>/dev/null | head -n1 || true)
  if [ -n "$offer" ]; then press_in_box "$offer" 1; sleep 0.7; fi
}
