#!/usr/bin/env bash
# Shows tarvido.exe in a web browser, for machines without a display. Wine draws into TigerVNC's
# Xvnc, and websockify serves noVNC's page and carries its connection to the VNC server.
#   run-browser.sh PATH/TO/tarvido.exe   (through run.sh)
# Only this computer can connect (127.0.0.1), and only with the password in the printed address,
# fresh for each run. The VNC and X servers listen on no network port, only on sockets in a
# private folder. TARVIDO_PORT fixes the port (default: one the kernel picks).
# Runs until Ctrl-C or until the program ends; then stops all that it started.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
state=${TARVIDO_RUN_STATE:-$(cd "$(dirname "$exe")/../.." && pwd)/wine-browser}
port=${TARVIDO_PORT:-0}
novnc=/usr/share/novnc
# The window stands at 150,150 and is 193x131: the screen leaves a margin around it.
screen=400x320

if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$port" -gt 65535 ]; then
    echo "make run: TARVIDO_PORT must be a port number from 1 to 65535, not '$port'" >&2
    exit 2
fi
for program in Xvnc vncpasswd xauth websockify; do
    command -v "$program" >/dev/null || { echo "make run: $program is missing" >&2; exit 1; }
done
[ -f "$novnc/vnc.html" ] || { echo "make run: noVNC is missing ($novnc)" >&2; exit 1; }

# run.sh has set up the rest of Wine's environment.
export WINEPREFIX="$state/prefix"

# The password, the X cookie, the sockets and the logs (which may quote the address) stay in a
# folder that only this user can read, and go when the run ends.
umask 077
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvido-run.XXXXXXXX")
xvnc_pid=
websockify_pid=
setup_pid=
wine_started=no
wine_pid=
status=0

# Sends TERM to a process (or to its process group), then KILL if it is still there after 5 s.
stop_process() {
    local pid=$1 target=$2
    kill -TERM -- "$target" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "$target" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    trap '' INT TERM HUP
    [ -z "$setup_pid" ] || stop_process "$setup_pid" "-$setup_pid"
    if [ "$wine_started" = yes ]; then
        # Ends every Wine process of this prefix, and the server itself.
        timeout 30 wineserver -k 2>/dev/null || true
        [ -z "$wine_pid" ] || stop_process "$wine_pid" "$wine_pid"
        timeout 30 wineserver -w 2>/dev/null || true
    fi
    [ -z "$websockify_pid" ] || stop_process "$websockify_pid" "-$websockify_pid"
    [ -z "$xvnc_pid" ] || stop_process "$xvnc_pid" "$xvnc_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

fail() {
    echo "make run: $1" >&2
    if [ -n "${2:-}" ] && [ -s "$work/$2" ]; then
        sed 's/^/    /' "$work/$2" | tail -n 20 >&2
    fi
    exit 1
}

# Reads one line that a starting server writes to FD once it is ready, while it is alive.
read_ready_line() {
    local fd=$1 pid=$2 line
    for _ in $(seq 300); do
        if read -r -t 0.1 -u "$fd" line; then
            echo "$line"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
    done
    return 1
}

password=$(head -c 12 /dev/urandom | base64 | tr '+/' 'Zz')
password=${password:0:8} # VNC authentication uses eight characters
printf '%s\n' "$password" | vncpasswd -f >"$work/vnc-password"
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
: >"$work/xauthority"
echo "add :0 . $cookie" | xauth -q -f "$work/xauthority" source -

# Each server runs in a session of its own, so that a Ctrl-C reaches only this script, which
# then stops them in order. Xvnc picks a free display and writes its number to the pipe.
exec {display_fd}<> <(:)
setsid Xvnc -displayfd "$display_fd" -auth "$work/xauthority" -nolisten tcp \
    -geometry "$screen" -depth 24 -desktop Tarvido \
    -rfbport -1 -rfbunixpath "$work/vnc.sock" -rfbunixmode 0600 \
    -SecurityTypes VncAuth -PasswordFile "$work/vnc-password" >"$work/xvnc.log" 2>&1 &
xvnc_pid=$!
number=$(read_ready_line "$display_fd" "$xvnc_pid") || fail "the VNC server did not start" xvnc.log
export DISPLAY=":$number"
export XAUTHORITY="$work/xauthority"
echo "add $DISPLAY . $cookie" | xauth -q source -

exec {port_fd}<> <(:)
setsid python3 "$here/listen-local.py" "$port" "$port_fd" \
    websockify --inetd --web "$novnc" --unix-target "$work/vnc.sock" >"$work/websockify.log" 2>&1 &
websockify_pid=$!
if ! port=$(read_ready_line "$port_fd" "$websockify_pid"); then
    wait "$websockify_pid" || status=$?
    websockify_pid=
    taken="port $TARVIDO_PORT on 127.0.0.1 is taken"
    [ "$status" -ne 3 ] || fail "$taken: set TARVIDO_PORT to a free port, or leave it unset"
    fail "the web server did not start" websockify.log
fi

# The first set-up boots a new prefix, which takes a while: Ctrl-C must not wait for it.
wine_started=yes
setsid "$here/wine-prefix.sh" "$screen" >"$work/wine.log" 2>&1 &
setup_pid=$!
wait "$setup_pid" || status=$?
setup_pid=
[ "$status" -eq 0 ] || fail "could not set up $WINEPREFIX" wine.log
setsid wine "$exe" </dev/null >>"$work/wine.log" 2>&1 &
wine_pid=$!

address="http://127.0.0.1:$port/vnc.html?autoconnect=1&resize=scale&password=$password"
echo "make run: Tarvido is running; open $address"
login="$(id -un)@$(hostname)"
echo "make run: from another computer: ssh -L $port:127.0.0.1:$port $login, then the same address"
echo "make run: Ctrl-C here stops it."
wait "$wine_pid" || status=$?
wine_pid=
exit "$status"
