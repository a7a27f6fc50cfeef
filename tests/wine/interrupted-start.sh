#!/usr/bin/env bash
# A session start cut short by Ctrl-C, at several moments of the first set-up of a prefix, must
# leave a state from which the next start works. The session's Wine server keeps its folder in
# the state folder, and stop leaves no Wine process of the prefix behind.
#   interrupted-start.sh SESSION_SCRIPT STATE_DIR
set -uo pipefail
session=$1
state=$2
failed=0
fail() {
    echo "Test failed: $1"
    failed=1
}

rm -rf "$state"
# timeout sends the signal to the whole process group, as Ctrl-C in a terminal does.
for seconds in 2 5 9; do
    timeout -s INT "$seconds" "$session" "$state" start >/dev/null 2>&1
    echo "start interrupted after $seconds s: exit code $?"
done
if ! timeout 400 "$session" "$state" start; then
    fail "the start after the interrupted ones failed; the end of its log:"
    tail -n 20 "$state/wine.log"
fi
output=$(timeout 60 "$session" "$state" run cmd /c echo ready </dev/null 2>&1)
[[ "$output" == ready* ]] || fail "a program in the session printed '$output', expected 'ready'"

source "$(dirname "$session")/environment.sh" "$state"
server=$(cat "$WINEPREFIX/wineserver" 2>/dev/null)
if [ -z "$server" ] || [ ! -d "$TMPDIR/$server" ]; then
    fail "the Wine server's folder '$server' is not in $TMPDIR"
fi

timeout 60 "$session" "$state" stop
left=$(wine_processes)
if [ -n "$left" ]; then
    fail "Wine processes left after stop: ${left//$'\n'/ }"
    # shellcheck disable=SC2086 # one pid a word
    kill -KILL $left
fi
exit $failed
