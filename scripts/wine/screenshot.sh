#!/usr/bin/env bash
# Renders tarvido.exe in a Wine virtual desktop on a private display and saves a PNG of it.
#   screenshot.sh PATH/TO/tarvido.exe OUTPUT.png
set -euo pipefail
exe=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)
session="$here/session.sh"
state="$here/../../build/screenshot-wine"

trap '"$session" "$state" stop >/dev/null 2>&1 || true' EXIT
"$session" "$state" start
"$session" "$state" run "$exe" </dev/null >/dev/null 2>&1 &
sleep 4
# The window stands at 150,150 and is 193x131; keep a little of the desktop around it.
DISPLAY=$(cat "$state/display") import -window root -crop 213x151+140+140 +repage "$output"
echo "wrote $output"
