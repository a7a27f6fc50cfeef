#!/usr/bin/env bash
# One Wine session for a test run or a screenshot: a private Xvfb display and a private prefix
# under STATE_DIR.
#   session.sh STATE_DIR start [LOCALE]      start Xvfb, boot the prefix once
#   session.sh STATE_DIR run EXE ARGS        run a Windows program on that display
#   session.sh STATE_DIR run-no-display EXE  run it with no X display at all
#   session.sh STATE_DIR stop                stop every Wine process of the prefix, and Xvfb
# LOCALE (default C.UTF-8, code page 1252) is compiled into STATE_DIR when needed, and used by
# every later run of the session.
set -euo pipefail

state=$1
action=$2
shift 2
if [ "$action" = start ]; then
    mkdir -p "$state"
    echo "${1:-C.UTF-8}" >"$state/locale"
fi
locale=$(cat "$state/locale" 2>/dev/null || echo C.UTF-8)
source "$(dirname "$0")/environment.sh" "$state" "$locale"
state=$wine_state

case "$action" in
start)
    "$0" "$state" stop >/dev/null 2>&1 || true
    if [ -n "${LOCPATH:-}" ] && [ ! -d "$LOCPATH/$locale" ]; then
        # ll_CC.UTF-8 from the system's locale sources, into the session's own folder.
        mkdir -p "$LOCPATH"
        localedef -i "${locale%%.*}" -f UTF-8 "$LOCPATH/$locale"
    fi
    # Xvfb picks a free display and writes its number to the pipe.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    read -r -t 20 -u "$display_fd" number || { echo "Xvfb did not start" >&2; exit 1; }
    echo ":$number" >"$state/display"
    export DISPLAY=":$number"
    # Everything that Wine leaves running writes to the log, never to the test runner's pipes.
    log="$state/wine.log"
    "$(dirname "$0")/prefix.sh" 800x600 >"$log" 2>&1
    # One server for the whole run, with its services and desktop already up; stop ends it.
    wineserver -p </dev/null >>"$log" 2>&1
    timeout 300 wineboot </dev/null >>"$log" 2>&1
    ;;
run)
    DISPLAY=$(cat "$state/display")
    export DISPLAY
    exec wine "$@"
    ;;
run-no-display)
    unset DISPLAY
    exec wine "$@"
    ;;
stop)
    stop_wine
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid"
    fi
    ;;
*)
    echo "usage: session.sh STATE_DIR start [LOCALE]|run|run-no-display|stop" >&2
    exit 2
    ;;
esac
