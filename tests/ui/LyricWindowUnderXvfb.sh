#!/usr/bin/env bash
# Runs the lyric window's on-screen tests (a real top-level window) under Xvfb.
# Without a window manager the server lacks the window-manager atoms (protocols,
# window type and state), which JUCE looks up only if they exist and otherwise
# passes as "none" to the server: a fatal X error. Creating them first stands
# in for the window manager; -noreset keeps them after the helper disconnects.
# Exits 77 (skipped) when Xvfb or xprop is missing.
# Usage: LyricWindowUnderXvfb.sh TEST_PROGRAM
set -euo pipefail
program=$1

for tool in xvfb-run Xvfb xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
              _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN _MOTIF_WM_HINTS; do
    xprop -root -f "TUNEWRIGHT_TEST_$atom" 32a -set "TUNEWRIGHT_TEST_$atom" "$atom"
  done
  exec "$0" --gtest_filter="LyricWindowOnScreen.*:LyricsViewHostOnScreen.*"
' "$program"
