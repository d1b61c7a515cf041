#!/usr/bin/env bash
# Installs everything, builds, and runs every test (CTest). Tests that need a
# display get their own Xvfb server; nothing here needs a sound card.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash tools/build.sh
cd build
ctest --output-on-failure -j2 --timeout 900
