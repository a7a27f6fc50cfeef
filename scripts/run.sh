#!/usr/bin/env bash
# Opens tarvido.exe under Wine on the current X display, in a prefix of its own.
#   run.sh PATH/TO/tarvido.exe
set -euo pipefail
exe=$1
if [ -z "${DISPLAY:-}" ]; then
    echo "make run: no display (DISPLAY is not set). Run it from a desktop session," >&2
    echo "or use 'make screenshot' to render the window to build/tarvido.png." >&2
    exit 1
fi
# The window's texts are Windows-1252: pin a locale that Wine maps to that code page.
export LC_ALL=C.UTF-8
export WINEPREFIX
WINEPREFIX="$(cd "$(dirname "$exe")/../.." && pwd)/wine-run/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
exec wine "$exe"
