#!/usr/bin/env bash
# Proves the Debian package on a fresh Debian 12: installs it with apt into a
# clean minimal bookworm root, starts the installed program on an Xvfb screen
# with a song to open and checks that its window appears, opens the song with
# its lyrics and stays up, runs the installed
# tunewright-cli on a WAV file, and removes the package again.
#
# Needs root (debootstrap, chroot, mounts) and Debian's archive. Slow on its
# first run (debootstrap, about 3 minutes); later runs start from a pristine
# copy of that root and reuse the downloaded packages. Run by hand; not part of
# tools/test.sh.
#
# Usage: tools/check_package.sh [PATH/TO/tunewright_*.deb]
#        (default: the one in build/dist; make it with tools/package.sh)
# Screenshot: build/screenshots/package/installed-on-debian12.png
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

log() { printf '[check_package] %s\n' "$*" >&2; }
fail() { log "FAILED: $*"; exit 1; }

[ "$(id -u)" = 0 ] || fail "run as root: debootstrap, chroot and mount need it."

deb="${1:-}"
if [ -z "$deb" ]; then
  shopt -s nullglob
  found=("$here"/build/dist/tunewright_*_amd64.deb)
  shopt -u nullglob
  [ ${#found[@]} = 1 ] || fail "expected one build/dist/tunewright_*_amd64.deb (make it with tools/package.sh), found ${#found[@]}."
  deb="${found[0]}"
fi
[ -f "$deb" ] || fail "no package at $deb."
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"

shots="$here/build/screenshots/package"
cache="${TUNEWRIGHT_DEBIAN12_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tunewright/debian12}"
pristine="$cache/pristine"
mkdir -p "$cache/debs" "$cache/apt-archives/partial" "$shots"

started=$(date +%s)

# ---------------------------------------------------------------------------
# Host tools, by name from the system's own archive.
host_tools=(debootstrap xvfb xdotool imagemagick sox desktop-file-utils)
missing=()
for p in "${host_tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing on the host: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The archive the host uses (as tools/setup.sh reads it), and its security archive.
archive="" security="" keyring=/usr/share/keyrings/debian-archive-keyring.gpg
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  archive=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  security=$(awk '/^URIs:/ && $2 ~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
fi
if [ -z "$archive" ] && [ -f /etc/apt/sources.list ]; then
  archive=$(awk '$1=="deb" && $0 !~ /security/ {for(i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
fi
[ -n "$archive" ] || fail "no Debian archive found in /etc/apt."

# ---------------------------------------------------------------------------
# 1. The pristine root, made once.
if [ ! -f "$pristine/.tunewright-pristine" ]; then
  log "debootstrap: minimal bookworm from $archive into $pristine"
  rm -rf "$pristine.partial"
  debootstrap --variant=minbase --keyring="$keyring" --cache-dir="$cache/debs" \
    bookworm "$pristine.partial" "$archive" >&2
  {
    echo "deb $archive bookworm main"
    echo "deb $archive bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
  } > "$pristine.partial/etc/apt/sources.list"
  rm -rf "$pristine"
  mv "$pristine.partial" "$pristine"
  touch "$pristine/.tunewright-pristine"
fi

# ---------------------------------------------------------------------------
# 2. A throw-away copy, its mounts, and the clean-up that always runs.
work=$(mktemp -d "${TMPDIR:-/tmp}/tunewright-debian12.XXXXXX")
root="$work/root"
mounts=()
xvfb_pid="" app_pid=""

mount_into() {  # mount_into TARGET-INSIDE-ROOT MOUNT-ARGS...
  local target="$root$1"; shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}

processes_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
  done
  return 0
}

cleanup() {
  local status=$? i pid
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  # Anything else started inside the root (a stray helper of apt or the program).
  for pid in $(processes_in_root); do kill -KILL "$pid" 2>/dev/null || true; done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  # Never delete through a mount that is still there: that would reach the host's /dev or /tmp.
  if grep -q " $work/" /proc/mounts; then
    log "mounts under $work remain; leaving it in place: $(grep " $work/" /proc/mounts | awk '{print $2}' | tr '\n' ' ')"
  else
    rm -rf --one-file-system "$work"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log "copying the pristine root"
cp -a "$pristine" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_into /proc -t proc proc
mount_into /sys -t sysfs sysfs
mount_into /dev --bind /dev
mount_into /dev/pts --bind /dev/pts
mount_into /var/cache/apt/archives --bind "$cache/apt-archives"
mkdir -p /tmp/.X11-unix
mount_into /tmp/.X11-unix --bind /tmp/.X11-unix

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# ---------------------------------------------------------------------------
# 3. Install the package as a user would: apt resolves its dependencies.
cp "$deb" "$root/tmp/"
log "apt-get install ./$(basename "$deb") in the fresh root"
in_root apt-get update -qq >&2
install_started=$(date +%s)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "./tmp/$(basename "$deb")" > "$work/apt-install.log" 2>&1 \
  || { tail -n 30 "$work/apt-install.log" >&2; fail "apt-get install of the package failed."; }
log "installed in $(($(date +%s) - install_started)) s; $(grep -c '^Setting up' "$work/apt-install.log") packages set up"

for f in /usr/bin/tunewright /usr/bin/tunewright-cli /opt/tunewright/bin/Tunewright \
         /opt/tunewright/lib/libwhisper.so /opt/tunewright/lib/libonnxruntime.so.1 \
         /opt/tunewright/share/tunewright/README.txt /opt/tunewright/share/doc/tunewright/THIRD-PARTY-NOTICES.txt \
         /usr/share/applications/tunewright.desktop \
         /usr/share/icons/hicolor/256x256/apps/tunewright.png; do
  [ -e "$root$f" ] || fail "the package did not install $f."
done
desktop-file-validate "$root/usr/share/applications/tunewright.desktop" >&2 \
  || fail "the desktop entry does not validate."
for program in Tunewright tunewright-cli; do
  unresolved=$(in_root ldd "/opt/tunewright/bin/$program" | grep 'not found' || true)
  [ -z "$unresolved" ] || fail "$program has unresolved libraries on a fresh Debian 12: $unresolved"
done
log "ldd: every library of Tunewright and tunewright-cli resolves"

# ---------------------------------------------------------------------------
# 4. The command-line tool on a WAV made on the host (so that sox is not
#    installed into the root and cannot hide a missing dependency).
sox -n -r 44100 -c 2 -b 16 "$root/tmp/tone.wav" synth 3 sine 440 vol 0.5
info=$(in_root tunewright-cli info /tmp/tone.wav) || fail "tunewright-cli info failed."
for expected in '"fileName": "tone.wav"' '"sampleRate": 44100' '"numChannels": 2' '"numSamples": 132300'; do
  grep -qF "$expected" <<<"$info" || fail "tunewright-cli info printed no $expected: ${info:0:300}"
done
log "tunewright-cli info: ${info:0:120}..."

# The speech engine's CPU backends are loaded at run time from the program's
# own lib folder; a wrong folder shows as "found no compute device". A file
# that is no model gets past that point and fails only when loaded as one.
printf 'not a model' > "$root/tmp/not-a-model.bin"
transcribe=$(in_root tunewright-cli transcribe /tmp/tone.wav --model /tmp/not-a-model.bin 2>&1 || true)
grep -q 'Failed to load Whisper model' <<<"$transcribe" \
  || fail "the installed tunewright-cli did not reach the Whisper model load: $(tail -n 2 <<<"$transcribe")"
log "tunewright-cli found the speech engine's backends in /opt/tunewright/lib"

# ---------------------------------------------------------------------------
# 5. The application on an Xvfb screen of the host, through the root's /tmp/.X11-unix.
display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$display_file" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=":$(head -n1 "$display_file")"

# Opened as a file manager's "Open with" would: a FLAC song with timed lyrics
# beside it, so decoding, the lyrics and the autosave run on the installed
# libraries too.
home_dir=/tmp/home
mkdir -p "$root$home_dir/Music"
song="$home_dir/Music/Practice Song.flac"
sox -n -r 44100 -c 2 -b 16 "$root$song" synth 20 sine 220 sine 330 vol 0.4
printf '%s\n' "[00:01.00]Installed and singing" "[00:05.00]Second line" > "$root$home_dir/Music/Practice Song.lrc"
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home_dir" DISPLAY="$display" \
  TUNEWRIGHT_AUDIO_DEVICE=silent tunewright "$song" > "$work/app.log" 2>&1 &
app_pid=$!
log "started the installed tunewright (pid $app_pid) on display $display"

window=""
for _ in $(seq 1 120); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "Tunewright exited before its window appeared."; }
  window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tunewright$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { cat "$work/app.log" >&2; fail "no window titled \"Tunewright\" within 60 s."; }
log "window \"Tunewright\" is up (id $window)"

autosave="$root$home_dir/.config/Corvantis/Tunewright/autosave.cvtsong"
for _ in $(seq 1 120); do grep -qF "Installed and singing" "$autosave" 2>/dev/null && break; sleep 0.25; done
grep -qF "Practice Song.flac" "$autosave" 2>/dev/null && grep -qF "Installed and singing" "$autosave" \
  || { cat "$work/app.log" >&2; fail "the song named on the command line did not open with its lyrics."; }
log "the song named on the command line opened with its lyrics"

# Up means up for a while: no crash in the first seconds of drawing and timers.
sleep 5
kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "Tunewright exited within 5 s of showing its window."; }
DISPLAY=$display xdotool search --onlyvisible --name '^Tunewright$' >/dev/null \
  || fail "the \"Tunewright\" window went away within 5 s."
geometry=$(DISPLAY=$display xdotool getwindowgeometry "$window" | tr -s ' \n' ' ')
shot="$shots/installed-on-debian12.png"
DISPLAY=$display import -window root "$shot"
log "screenshot: $shot ($geometry)"

kill "$app_pid" 2>/dev/null || true
for _ in $(seq 1 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.25; done
kill -KILL "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""

# ---------------------------------------------------------------------------
# 6. Removal leaves nothing of the package behind.
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tunewright > "$work/apt-purge.log" 2>&1 \
  || { tail -n 20 "$work/apt-purge.log" >&2; fail "apt-get purge tunewright failed."; }
for f in /opt/tunewright /usr/bin/tunewright /usr/bin/tunewright-cli /usr/share/applications/tunewright.desktop; do
  [ ! -e "$root$f" ] || fail "$f is still there after apt-get purge tunewright."
done
log "apt-get purge removed the package and its files"

log "PASSED on a fresh Debian 12 in $(($(date +%s) - started)) s"
