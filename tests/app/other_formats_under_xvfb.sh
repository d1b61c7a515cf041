#!/usr/bin/env bash
# Songs the native readers do not read, opened as "Open with Tunewright" opens
# them: an Ogg Vorbis song, AAC in an M4A and the sound of an MP4 video, each
# named on the command line of a fresh start. Each must become the session's
# song (the autosave names it); the screen is captured with it loaded.
# Exits 77 (skipped) when ffmpeg or imagemagick's import is missing.
# Usage: other_formats_under_xvfb.sh BIN_DIR SCREENSHOT_DIR
set -euo pipefail
app="$(cd "$1" && pwd)/Tunewright"
shots=$2
for tool in xvfb-run ffmpeg import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" TUNEWRIGHT_AUDIO_DEVICE=silent

mkdir -p "$home/Music"
cd "$home/Music"
sox -n -r 44100 -c 2 -b 16 source.wav synth 20 sine 220 sine 330 vol 0.4
ffmpeg -nostdin -v error -y -i source.wav -c:a libvorbis "Vorbis Song.ogg"
ffmpeg -nostdin -v error -y -i source.wav -c:a aac "AAC Song.m4a"
ffmpeg -nostdin -v error -y -i source.wav -f lavfi -i color=c=navy:s=320x240:r=10:d=20 \
  -map 1:v -map 0:a -c:v mpeg4 -c:a aac "Video Lesson.mp4"

for song in "Vorbis Song.ogg" "AAC Song.m4a" "Video Lesson.mp4"; do
  rm -rf "$home/.config/Corvantis/Tunewright"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" "$2" >"$HOME/app.log" 2>&1 &
    pid=$!
    autosave="$HOME/.config/Corvantis/Tunewright/autosave.cvtsong"
    for _ in $(seq 1 300); do
      grep -qF "$2" "$autosave" 2>/dev/null && break
      sleep 0.1
    done
    grep -qF "$2" "$autosave" 2>/dev/null \
      || { echo "$2 named on the command line was not opened"; cat "$HOME/app.log"; kill $pid; exit 1; }
    sleep 1
    import -window root "$3/$2.png"
    kill $pid; wait $pid || true
    echo "$2 was opened from the command line"
  ' bash "$app" "$song" "$shots"
done
