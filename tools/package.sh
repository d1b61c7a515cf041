#!/usr/bin/env bash
# Builds the Debian package: tools/build.sh (set-up and build into build/),
# then cpack. Checks that the packaged programs look for their libraries only
# beside themselves, and prints the path of the .deb on its last line.
#
# Usage: tools/package.sh     ->  build/dist/tunewright_<version>_amd64.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

log() { printf '[package] %s\n' "$*" >&2; }

bash tools/build.sh >&2

rm -f build/dist/tunewright_*.deb
log "cpack"
(cd build && cpack --config CPackConfig.cmake) >&2
debs=(build/dist/tunewright_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { log "cpack made no single tunewright_*.deb in build/dist"; exit 1; }
deb="$here/${debs[0]}"

# A RUNPATH naming the build machine's folders would work here and fail on
# every other machine, so it is caught before anyone installs the package.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for program in "$unpacked"/opt/tunewright/bin/*; do
  runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  if [ "$runpath" != '$ORIGIN/../lib' ]; then
    log "$(basename "$program") has RUNPATH '$runpath', expected '\$ORIGIN/../lib'"
    exit 1
  fi
done

log "$(dpkg-deb -f "$deb" Package Version Architecture Installed-Size | tr '\n' ' ')"
log "Depends: $(dpkg-deb -f "$deb" Depends)"
printf '%s\n' "$deb"
