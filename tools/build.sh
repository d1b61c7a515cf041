#!/usr/bin/env bash
# Installs what is missing (tools/setup.sh), then configures and builds into
# build/ with Ninja. Executables land in build/bin.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

bash tools/setup.sh >/dev/null

# ccache keys on paths relative to the clone, so every clone shares one cache.
export CCACHE_BASEDIR="$here"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
