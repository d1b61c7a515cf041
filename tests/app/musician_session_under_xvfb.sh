#!/usr/bin/env bash
# A musician's whole session with the real application, under Xvfb at
# 1280 x 960 with the silent output device, driven with the mouse and the
# keyboard through xdotool: start with nothing; load a song whose timed lyrics
# lie beside it (through the program's own file chooser); import a folder of
# stems; play at 50 %; set an A-B loop and watch the ribbon follow; edit a
# lyric line and undo it; save the session; change a line and crash; start
# again and recover; save the recovered work under another name; open the
# saved session; change a line and quit, saving at the prompt.
# What the program holds is read from the files it writes (autosave and
# sessions); what it shows is read from the screenshots, one per step, named
# after the step, in SCREENSHOT_DIR (frames/ holds the ones taken to measure).
# Usage: musician_session_under_xvfb.sh BIN_DIR SCREENSHOT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=xvfb_session_lib.sh
source "$here/xvfb_session_lib.sh"
rerun_under_own_xvfb "$0" "$1" "$2" frames

app="$1/Tunewright"
steps=$2
shots="$steps/frames"

music="$HOME/Music"
mkdir -p "$music/Practice Song stems"
song="$music/Practice Song.wav"
sox -n -r 44100 -c 2 -b 16 "$song" synth 60 sine 220 sine 330 vol 0.4
printf '%s\n' "[00:00.50]<00:00.50>Hold <00:01.20>the <00:01.60>line" \
  "[00:03.00]<00:03.00>Love <00:03.80>isn't <00:04.60>always <00:05.40>on <00:05.80>time" \
  "[00:07.00]<00:07.00>Oh <00:08.00>oh <00:09.00>oh" "[00:11.00]<00:11.00>Hold <00:11.70>the <00:12.10>line" \
  "[00:13.50]<00:13.50>Love <00:14.30>isn't <00:15.10>always <00:15.90>on <00:16.30>time" > "$music/Practice Song.lrc"
sox -n -r 44100 -c 1 -b 16 "$music/Practice Song stems/Vocals.wav" synth 60 sine 440 vol 0.3
sox -n -r 44100 -c 1 -b 16 "$music/Practice Song stems/Bass.wav" synth 60 sine 110 vol 0.3
session="$HOME/Documents/Practice Song.twsession"
recovered_copy="$HOME/Documents/Recovered work.twsession"
mkdir -p "$HOME/Documents"
autosave="$HOME/.config/Corvantis/Tunewright/autosave.cvtsong"

step() { shot "$1"; cp "$shots/$1.png" "$steps/$1.png"; echo "step: $1"; }
# Waits until file $1 holds (or, with $3 = absent, no longer holds) text $2.
wait_for_text() {
  for _ in $(seq 1 300); do
    if [ "${3:-present}" = present ]; then grep -qF -- "$2" "$1" 2>/dev/null && return 0
    else ! grep -qF -- "$2" "$1" 2>/dev/null && return 0; fi
    sleep 0.1
  done
  return 1
}

# The file chooser opens inside the window, 600 x 500 around the editor's
# centre: its path box on top, its file name box and its action button below.
chooser_path_box() { click 560 276; }
chooser_file_box() { click 640 652; }
chooser_action() { click 883 691; }
# The chooser's left margin is one flat grey, which the visualiser behind it
# never is. Typing before the chooser is there would reach the window's
# keyboard shortcuts instead.
chooser_is_open() {
  local seen
  seen=$(import -window root -crop "6x200+$((left + 345))+$((top + 400))" miff:- 2>/dev/null \
         | convert miff:- +repage -format '%[fx:round(mean.r*255)],%[fx:round(mean.g*255)],%[fx:round(mean.b*255)] %[fx:round((maxima.r-minima.r)*255)]' info: 2>/dev/null || true)
  [ "$seen" = "38,50,56 0" ]
}
wait_for_chooser() {
  for _ in $(seq 1 60); do chooser_is_open && { sleep 0.3; return 0; }; sleep 0.25; done
  fail "the file chooser did not open"
}
wait_until_chooser_closed() {
  for _ in $(seq 1 60); do chooser_is_open || return 0; sleep 0.25; done
  fail "the file chooser did not close"
}
# Chooses a file by typing its full path into the name box, as one can in any
# file dialog; Return takes the path, Return again opens it.
choose_file() {
  wait_for_chooser
  chooser_file_box; sleep 0.3
  xdotool key ctrl+a; xdotool type --delay 15 "$1"
  xdotool key Return; sleep 0.4; xdotool key Return
  wait_until_chooser_closed; sleep 1
}
# The compact menu ("..." at the top right) and one of its items by its row.
menu_item() {
  click 1253 31; sleep 1
  local menu
  menu=$(wait_for_window '^menu$' 50)
  [ -n "$menu" ] || fail "the menu did not open"
  click_in_window "$menu" 80 "$1"; sleep 0.5
}
menu_save_session=110
menu_open_session=132

# The lyrics, docked in the middle of the window: rows (a click selects the
# line and moves the playhead to it), the line editor and its Apply button,
# Undo, and Player (back to the visualiser). Typing goes to the line editor
# only; anywhere else the letters are the window's shortcuts.
lyric_row() { click 300 $((126 + 38 * ($1 - 1))); sleep 0.4; }
replace_selected_line() {
  click 480 584; sleep 0.3
  xdotool key ctrl+a; xdotool type --delay 15 "$1"
  click 925 584; sleep 0.5
}
# "Edit lyrics" opens them ready to edit: in their own window, or docked when
# they were docked last (a session remembers which, so it can change when one
# is opened). The first time it is always a window.
first_lyrics=1
open_docked_lyrics() {
  click 1122 395
  local lyric_window
  lyric_window=$(xdotool search --onlyvisible --name '^Corvantis Tunewright - Lyrics$' 2>/dev/null | head -n1 || true)
  for _ in $(seq 1 $((first_lyrics ? 150 : 25))); do
    [ -z "$lyric_window" ] || break
    sleep 0.1
    lyric_window=$(xdotool search --onlyvisible --name '^Corvantis Tunewright - Lyrics$' 2>/dev/null | head -n1 || true)
  done
  [ -n "$lyric_window" ] || [ "$first_lyrics" -eq 0 ] || fail "Edit lyrics did not open the lyrics"
  first_lyrics=0
  if [ -n "$lyric_window" ]; then
    sleep 0.5
    click_in_window "$lyric_window" 598 22; sleep 1   # Dock
  fi
}

# --- 1. Start with nothing ------------------------------------------------------
start_app 1
sleep 1.5
step 01-started

# --- 2. The song, with its timed lyrics beside it ------------------------------
click 1181 31                                   # Load song
choose_file "$song"
decline_model_offer
wait_for_text "$autosave" "Love isn't always on time" || fail "the song's side-car lyrics did not come in"
sleep 1
step 02-song-loaded
share=$(waveform_share "$shots/02-song-loaded.png")
awk -v c="$share" 'BEGIN { exit !(c > 0.3) }' || fail "no waveform in the timeline (share $share)"

# --- 3. Stems, as a folder -------------------------------------------------------
click 1073 31                                   # Import Stems
wait_for_chooser
chooser_path_box; sleep 0.3
xdotool key ctrl+a; xdotool type --delay 15 "$music/Practice Song stems"; xdotool key Return; sleep 0.8
chooser_action
wait_until_chooser_closed; sleep 1.5
decline_model_offer
wait_for_text "$autosave" "Vocals.wav" && wait_for_text "$autosave" "Bass.wav" || fail "the stems did not come in"
step 03-stems-imported
click 57 771                                    # back to the waveform view
sleep 0.5

# --- 4. Half speed ----------------------------------------------------------------
click 1225 169                                  # 50 %
click 380 719                                   # Play
sleep 1.5
shot slow-1
sleep 3
shot slow-2
step 04-playing-at-50

# --- 5. An A-B loop, and the ribbon following the playhead -----------------------
click 650 719; mark loop-a                      # Set A
sleep 4
click 712 719; mark loop-b                      # Set B
click 775 719                                   # Loop
sleep 0.5
for i in 1 2 3 4 5 6 7 8 9 10; do shot "loop-$i"; sleep 0.5; done
step 05-looping
click 380 719                                   # Pause
sleep 0.5

# --- 6. Edit a line and undo it ---------------------------------------------------
open_docked_lyrics
lyric_row 1
replace_selected_line "Hold the line tight"
wait_for_text "$autosave" "Hold the line tight" || fail "the edited line did not reach the document"
step 06-line-edited
click 763 83                                    # Undo
wait_for_text "$autosave" "Hold the line tight" absent || fail "Undo did not take the edit back"
step 07-edit-undone
click 105 85                                    # Player
sleep 0.5

# --- 7. Save the session ----------------------------------------------------------
menu_item $menu_save_session
choose_file "$session"
[ -f "$session" ] || fail "no session file after saving"
grep -qF "Practice Song.wav" "$session" && grep -qF "Hold the line" "$session" || fail "the session file lacks the song or its lyrics"
! grep -qF "Hold the line tight" "$session" || fail "the session file kept the undone edit"
step 08-session-saved

# --- 8. Unsaved work, then a crash ------------------------------------------------
open_docked_lyrics
lyric_row 2
replace_selected_line "Love is always on time"
wait_for_text "$autosave" "Love is always on time" || fail "the second edit did not reach the autosave"
click 105 85                                    # Player
sleep 2.5                                       # the autosave settles
step 09-before-the-crash
kill -9 "$pid"; wait "$pid" 2>/dev/null || true

# --- 9. Start again and recover -------------------------------------------------
start_app 2
recovery=$(wait_for_window '^Recover Previous Unsaved Session\?$')
[ -n "$recovery" ] || fail "no recovery offer after the crash"
sleep 1
step 10-recovery-offer
# The model offer can open in the same moment; both boxes sit at the centre,
# so the one on top is answered first.
offer=$(xdotool search --name '^Download Local Whisper Model$' 2>/dev/null | head -n1 || true)
if [ -n "$offer" ] && is_above "$offer" "$recovery"; then
  press_in_box "$offer" 1; sleep 1
fi
press_in_box "$recovery" -1                      # Recover Session
sleep 2
decline_model_offer
sleep 1
step 11-recovered
menu_item $menu_save_session
choose_file "$recovered_copy"
[ -f "$recovered_copy" ] || fail "the recovered work could not be saved"
grep -qF "Love is always on time" "$recovered_copy" || fail "recovery lost the edit made before the crash"

# --- 10. Open the saved session ----------------------------------------------
menu_item $menu_open_session
choose_file "$session"
decline_model_offer
sleep 1
step 12-session-opened

# --- 11. One more change, and quit with the save prompt -------------------------
open_docked_lyrics
lyric_row 3
replace_selected_line "Oh yeah yeah"
wait_for_text "$autosave" "Oh yeah yeah" || fail "the last edit did not reach the document"
click 105 85                                    # Player
sleep 0.5
xdotool mousemove $((left + 1263)) $((top - 16)) click 1     # the window's close button
prompt=$(wait_for_window '^Save Changes Before Quitting\?$' 100)
[ -n "$prompt" ] || fail "quitting with unsaved changes did not ask to save them"
sleep 0.5
step 13-quit-prompt
eval "$(xdotool getwindowgeometry --shell "$prompt")"
xdotool mousemove $((X + WIDTH / 2 - 110)) $((Y + HEIGHT - 40)) click 1   # Save
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2>/dev/null || fail "the application did not quit after saving"
pid=""

# The session file holds the last change on top of what was saved, and
# nothing of the recovered work that opening the session replaced.
grep -qF "Oh yeah yeah" "$session" || fail "Save at the quit prompt did not write the session"
grep -qF "Love isn't always on time" "$session" || fail "the opened session's lyrics were not the saved ones"
! grep -qF "Love is always on time" "$session" || fail "opening the saved session kept the recovered edit"

# --- What the screenshots show ----------------------------------------------------
check_speed slow-1 slow-2 0.5 || exit 1

# A was set at most 0.5 x the A-to-B wall time after slow-2 and B then; every
# loop screenshot stays inside, and the playhead wraps back to A.
lower=$(playhead_seconds "$shots/slow-2.png")
upper=$(awk -v l="$lower" -v s0="$(when slow-2 2)" -v b="$(when loop-b 3)" 'BEGIN { printf "%.3f", l + 0.5 * (b - s0) + 0.3 }')
check_loop_shots loop 10 "$lower" "$upper" || exit 1

# The ribbon follows the playhead: while a word is being sung its cyan
# underline sits in the middle of the lane, and the ribbon looks different
# whenever the playhead stands in another word. Word starts are the LRC's;
# 0.1 s either side of a boundary is left out (the timeline and the ribbon
# repaint on their own clocks).
word_starts="0.5 1.2 1.6 3.0 3.8 4.6 5.4 5.8 7.0 8.0 9.0 11.0 11.7 12.1 13.5 14.3 15.1 15.9 16.3 99"
# Prints "INDEX CLEAR" for the word at playhead $1: CLEAR is 1 when the
# playhead is well inside the word's first 0.6 s.
word_at() {
  awk -v p="$1" -v starts="$word_starts" 'BEGIN {
    n = split (starts, w, " "); idx = 0
    for (i = 1; i < n; ++i) if (w[i] <= p) idx = i
    clear = idx > 0 && p >= w[idx] + 0.1 && p <= ((w[idx + 1] < w[idx] + 0.6) ? w[idx + 1] : w[idx] + 0.6) - 0.1
    print idx, clear ? 1 : 0 }'
}
ribbon_crop() { convert "$shots/$1.png" -crop "904x80+$((left + 64))+$((top + 300))" +repage "$shots/ribbon-$1.png"; }
read -r left top < "$shots/geometry.txt"
underlined=0; compared=0
for i in 1 2 3 4 5 6 7 8 9 10; do
  ribbon_crop "loop-$i"
  read -r word clear <<< "$(word_at "$(playhead_seconds "$shots/loop-$i.png")")"
  eval "word_$i=$word"
  [ "$clear" -eq 1 ] || continue
  line=$(convert "$shots/ribbon-loop-$i.png" -fuzz 25% -fill black +opaque '#00e5ff' -trim -format '%w %X' info: 2>/dev/null | tr -d '+')
  read -r width x <<< "${line:-0 0}"
  echo "loop screenshot $i: word $word, sung-word underline ${width} px at x $x"
  awk -v w="$width" -v x="$x" 'BEGIN { c = x + w / 2; exit !(w >= 8 && c > 904 * 0.2 && c < 904 * 0.8) }' \
    || { echo "the ribbon does not underline the sung word in the middle of its lane"; exit 1; }
  underlined=$((underlined + 1))
done
for i in 1 2 3 4 5 6 7 8 9; do
  for j in $(seq $((i + 1)) 10); do
    eval "a=\$word_$i b=\$word_$j"
    [ "$a" != "$b" ] || continue
    differing=$(compare -metric AE -fuzz 10% "$shots/ribbon-loop-$i.png" "$shots/ribbon-loop-$j.png" null: 2>&1 || true)
    awk -v d="$differing" 'BEGIN { exit !(d > 300) }' \
      || { echo "the ribbon stayed the same ($differing pixels differ) while the playhead moved from word $a to word $b"; exit 1; }
    compared=$((compared + 1))
  done
done
echo "ribbon: $underlined screenshots with the sung word underlined, $compared pairs in different words differ"
[ "$underlined" -gt 0 ] && [ "$compared" -gt 0 ] || { echo "the loop screenshots never caught the ribbon on a word"; exit 1; }
echo "the musician's session passed; screenshots in $steps"
