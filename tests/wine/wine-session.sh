#!/usr/bin/env bash
# One Wine session for a test run: a private Xvfb display and a private prefix under STATE_DIR.
#   wine-session.sh STATE_DIR start [LOCALE]      start Xvfb, boot the prefix once
#   wine-session.sh STATE_DIR run EXE ARGS        run a Windows program on that display
#   wine-session.sh STATE_DIR run-no-display EXE  run it with no X display at all
#   wine-session.sh STATE_DIR stop                stop the Wine server and Xvfb
# Wine takes the ANSI code page from the locale: C.UTF-8 (the default) gives 1252, and another
# LOCALE, such as ru_RU.UTF-8 for 1251, is compiled into STATE_DIR and used by every later run.
set -euo pipefail

state=$1
action=$2
shift 2
mkdir -p "$state"
state=$(cd "$state" && pwd)

if [ "$action" = start ]; then
    echo "${1:-C.UTF-8}" >"$state/locale"
fi
locale=$(cat "$state/locale" 2>/dev/null || echo C.UTF-8)
if [ "$locale" != C.UTF-8 ]; then
    export LOCPATH="$state/locales"
fi
# The session's code page and no noise; booting the prefix must not ask for add-ons. This shell
# itself does not need the locale and would warn that it cannot load it.
export LC_ALL=$locale 2>/dev/null
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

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
run-no-display)
    unset DISPLAY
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
    echo "usage: wine-session.sh STATE_DIR start [LOCALE]|run|run-no-display|stop" >&2
    exit 2
    ;;
esac
