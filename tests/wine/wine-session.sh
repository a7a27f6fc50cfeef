#!/usr/bin/env bash
# One Wine session for a test run: a private Xvfb display and a private prefix under STATE_DIR.
#   wine-session.sh STATE_DIR start        start Xvfb, boot the prefix once
#   wine-session.sh STATE_DIR run EXE ARGS run a Windows program on that display
#   wine-session.sh STATE_DIR stop         stop the Wine server and Xvfb
set -euo pipefail

state=$1
action=$2
shift 2
mkdir -p "$state"
state=$(cd "$state" && pwd)

# Code page 1252 and no noise; booting the prefix must not ask for add-ons.
export LC_ALL=C.UTF-8
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

case "$action" in
start)
    "$0" "$state" stop >/dev/null 2>&1 || true
    # Xvfb picks a free display and writes its number to the pipe.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    read -r -t 20 -u "$display_fd" number || { echo "Xvfb did not start" >&2; exit 1; }
    echo ":$number" >"$state/display"
    export DISPLAY=":$number"
    # Everything that Wine leaves running writes to the log, never to the test runner's pipes.
    log="$state/wine.log"
    "$(dirname "$0")/../../scripts/wine-prefix.sh" 800x600 >"$log" 2>&1
    # One server for the whole run, with its services and desktop already up; stop ends it.
    wineserver -p </dev/null >>"$log" 2>&1
    timeout 300 wineboot </dev/null >>"$log" 2>&1
    ;;
run)
    DISPLAY=$(cat "$state/display")
    export DISPLAY
    exec wine "$@"
    ;;
stop)
    wineserver -k 2>/dev/null || true
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid"
    fi
    ;;
*)
    echo "usage: wine-session.sh STATE_DIR start|run|stop" >&2
    exit 2
    ;;
esac
