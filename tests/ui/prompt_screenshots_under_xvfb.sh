#!/usr/bin/env bash
# Shows the editor's real prompts (JUCE alert windows through the default
# dialog seam) and the alignment review dialog on an Xvfb screen and captures
# each with imagemagick's import: the startup recovery offer, the save prompt,
# the model download prompt and its progress, and the review dialog with a
# proposal. Xvfb has no window manager, so the window-manager atoms JUCE asks
# for are created first (as in LyricWindowUnderXvfb.sh); -noreset keeps them.
# Exits 77 (skipped) when Xvfb, xprop or imagemagick is missing.
# Usage: prompt_screenshots_under_xvfb.sh UI_TEST_PROGRAM SCREENSHOT_DIR
set -euo pipefail
program=$1
shots=$2

for tool in xvfb-run Xvfb xprop import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
mkdir -p "$shots"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
export TUNEWRIGHT_SCREENSHOT_DIR="$shots"

xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" bash -c '
  for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
              _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_DIALOG _NET_WM_STATE \
              _NET_WM_STATE_HIDDEN _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE _MOTIF_WM_HINTS; do
    xprop -root -f "TUNEWRIGHT_TEST_$atom" 32a -set "TUNEWRIGHT_TEST_$atom" "$atom"
  done
  exec "$0" --gtest_filter="PromptScreenshots.*"
' "$program"
