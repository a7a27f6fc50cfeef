#!/usr/bin/env bash
# Opens tarvido.exe under Wine, in a prefix of its own: on the current X display when there is
# one, else in a web browser (run-browser.sh).
#   run.sh PATH/TO/tarvido.exe
# TARVIDO_RUN_STATE names the folder that keeps the Wine prefix between runs (default: build/
# wine-run, or build/wine-browser for the browser).
set -euo pipefail
exe=$1
# The window's texts are Windows-1252: pin a locale that Wine maps to that code page.
export LC_ALL=C.UTF-8
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "$0")/run-browser.sh" "$exe"
fi
state=${TARVIDO_RUN_STATE:-$(cd "$(dirname "$exe")/../.." && pwd)/wine-run}
export WINEPREFIX="$state/prefix"
mkdir -p "$state"
if ! "$(dirname "$0")/wine-prefix.sh" >"$state/setup.log" 2>&1; then
    echo "make run: could not set up $WINEPREFIX (see $state/setup.log)" >&2
    exit 1
fi
exec wine "$exe"
