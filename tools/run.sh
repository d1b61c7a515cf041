#!/usr/bin/env bash
# Installs everything, builds, and starts Tunewright. Without a display it runs
# under Xvfb; without a sound card it plays through a silent output device.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash tools/build.sh

if [ -z "${TUNEWRIGHT_AUDIO_DEVICE:-}" ] && ! grep -q '[0-9]' /proc/asound/cards 2>/dev/null; then
  export TUNEWRIGHT_AUDIO_DEVICE=silent
fi

if [ -n "${DISPLAY:-}" ]; then
  exec build/bin/Tunewright "$@"
else
  echo "No display: starting Tunewright under Xvfb (screen 1280x1024)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/Tunewright "$@"
fi
