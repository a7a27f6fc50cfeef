#!/usr/bin/env bash
# Opens tarvido.exe under Wine, in a prefix of its own: on the current X display when there is
# one, else in a web browser. There, Wine draws into TigerVNC's Xvnc, and websockify serves
# noVNC's page and carries its connection to the VNC server.
#   run.sh PATH/TO/tarvido.exe
# TARVIDO_RUN_STATE names the folder that keeps the Wine prefix between runs (default: build/
# wine-run, or build/wine-browser for the browser). One run at a time uses it: a second one says
# so and stops. TARVIDO_PORT fixes the browser's port (default: one the kernel picks).
# In the browser, only this computer can connect (127.0.0.1), and only with the password in the
# printed address, fresh for each run. The VNC server listens only on a socket in a private
# folder; the X server on no network port and no file, only on Linux's abstract socket for its
# display, which asks for the run's X cookie.
# Runs until Ctrl-C or until the program ends; then stops all that it started.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$(dirname "$exe")/../.." && pwd)
if [ -n "${DISPLAY:-}" ]; then
    mode=display
    state=${TARVIDO_RUN_STATE:-$build/wine-run}
else
    mode=browser
    state=${TARVIDO_RUN_STATE:-$build/wine-browser}
fi
port=${TARVIDO_PORT:-}
novnc=/usr/share/novnc
# In the browser the window lives in a virtual desktop, which fills the screen; it stands at
# 150,150 and is 193x131, and the screen leaves a margin around it. On a display, it is a window
# of its own.
screen=400x320
desktop=("$screen")
[ $mode = browser ] || desktop=()

say() {
    echo "make run: $1" >&2
}

if [ -n "$port" ] && ! [[ "$port" =~ ^[1-9][0-9]{0,4}$ && "$port" -le 65535 ]]; then
    say "TARVIDO_PORT must be a port number from 1 to 65535, not '$port'"
    exit 2
fi
if [ $mode = display ]; then
    needed=(xdpyinfo xwininfo)
else
    needed=(Xvnc vncpasswd xauth websockify xwininfo)
fi
needed+=(python3)
for program in "${needed[@]}"; do
    command -v "$program" >/dev/null || { say "$program is missing"; exit 1; }
done
[ $mode = display ] || [ -f "$novnc/vnc.html" ] || { say "noVNC is missing ($novnc)"; exit 1; }
if [ $mode = display ] && ! timeout 20 xdpyinfo >/dev/null 2>&1; then
    say "cannot open the X display '$DISPLAY' (unset DISPLAY to see the window in a browser)"
    exit 1
fi

# The run's own files stay in the caller's temporary folder; Wine's go into the state folder.
case ${TMPDIR:=/tmp} in
/*) ;;
*)
    if ! absolute=$(cd "$TMPDIR" 2>/dev/null && pwd); then
        say "TMPDIR '$TMPDIR' is not a folder"
        exit 1
    fi
    TMPDIR=$absolute
    ;;
esac
# The password, the X cookie, the sockets and the logs (which may quote the address) stay in a
# folder that only this user can read, and go when the run ends.
umask 077
mkdir -p "$state"
exec {lock_fd}>>"$state/run.lock"
if ! flock -n "$lock_fd"; then
    running="Tarvido is already running with the Wine prefix in $state"
    if [ -s "$state/address" ]; then
        say "$running; open $(cat "$state/address")"
    else
        say "$running; stop that run first"
    fi
    exit 1
fi
rm -f "$state/address" # from a run that was killed
work=$(mktemp -d "$TMPDIR/tarvido-run.XXXXXXXX")
source "$here/environment.sh" "$state"
state=$wine_state
xvnc_pid=
websockify_pid=
setup_pid=
wine_pid=
output_watch_pid=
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
    trap '' INT TERM HUP PIPE
    # First what could start more Wine programs, then every Wine process of the prefix, then
    # the servers that Wine drew on.
    [ -z "$setup_pid" ] || stop_process "$setup_pid" "-$setup_pid"
    [ -z "$wine_pid" ] || stop_process "$wine_pid" "-$wine_pid"
    [ -z "$output_watch_pid" ] || stop_process "$output_watch_pid" "$output_watch_pid"
    stop_wine || true
    [ -z "$websockify_pid" ] || stop_process "$websockify_pid" "-$websockify_pid"
    [ -z "$xvnc_pid" ] || stop_process "$xvnc_pid" "$xvnc_pid"
    rm -f "$state/address"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 141' PIPE

# Says what failed and shows the end of the log that tells why, before the folder goes.
fail() {
    say "$1"
    if [ -n "${2:-}" ] && [ -s "$work/$2" ]; then
        say "the end of $2:"
        sed 's/^/    /' "$work/$2" | tail -n 20 >&2
    fi
    exit 1
}

# Reads one line that a starting server writes to FD once it is ready, while it is alive.
read_ready_line() {
    local fd=$1 pid=$2 line= part
    for _ in $(seq 300); do
        # A read that times out keeps what it took of a line that was still coming in: on a
        # busy machine the line's first characters, whose loss gave an empty display number.
        if read -r -t 0.1 -u "$fd" part; then
            echo "$line$part"
            return 0
        fi
        line+=$part
        kill -0 "$pid" 2>/dev/null || return 1
    done
    return 1
}

# Each server runs in a session of its own, so that a Ctrl-C reaches only this script, which
# then stops them in order. None of them holds the run's lock.
start_browser_servers() {
    local cookie number
    password=$(head -c 12 /dev/urandom | base64 | tr '+/' 'Zz')
    password=${password:0:8} # VNC authentication uses eight characters
    printf '%s\n' "$password" | vncpasswd -f >"$work/vnc-password"
    cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    : >"$work/xauthority"
    echo "add :0 . $cookie" | xauth -q -f "$work/xauthority" source -

    # Xvnc picks a free display and writes its number to the pipe. With the blacklist on, five
    # wrong logins by anyone through the web server's one socket would lock the owner out too;
    # the password's 48 random bits make guessing hopeless without it.
    exec {display_fd}<> <(:)
    setsid Xvnc -displayfd "$display_fd" -auth "$work/xauthority" -nolisten tcp -nolisten unix \
        -geometry "$screen" -depth 24 -desktop Tarvido \
        -rfbport -1 -rfbunixpath "$work/vnc.sock" -rfbunixmode 0600 -UseBlacklist=0 \
        -SecurityTypes VncAuth -PasswordFile "$work/vnc-password" \
        >"$work/xvnc.log" 2>&1 {lock_fd}>&- &
    xvnc_pid=$!
    number=$(read_ready_line "$display_fd" "$xvnc_pid") || fail "the VNC server did not start" xvnc.log
    export DISPLAY=":$number"
    export XAUTHORITY="$work/xauthority"
    echo "add $DISPLAY . $cookie" | xauth -q source -

    exec {port_fd}<> <(:)
    setsid python3 "$here/listen-local.py" "${port:-0}" "$port_fd" \
        websockify --inetd --web "$novnc" --unix-target "$work/vnc.sock" \
        >"$work/websockify.log" 2>&1 {lock_fd}>&- &
    websockify_pid=$!
    if ! port=$(read_ready_line "$port_fd" "$websockify_pid"); then
        wait "$websockify_pid" || status=$?
        websockify_pid=
        taken="port $TARVIDO_PORT on 127.0.0.1 is taken"
        [ "$status" -ne 3 ] || fail "$taken: set TARVIDO_PORT to a free port, or leave it unset"
        fail "the web server did not start" websockify.log
    fi
}

# Whether Wine has made the program's window: Wine names its X windows after the program, and
# the one-pixel ones are its helpers.
window_shown() {
    local name=${exe##*/}
    name=${name,,}
    xwininfo -root -tree 2>/dev/null | grep -F "(\"$name\" \"$name\")" | grep -qv " 1x1+"
}

[ $mode = display ] || start_browser_servers

# The first set-up boots a new prefix, which takes a while: Ctrl-C must not wait for it.
if ! "$here/prefix.sh" --check "${desktop[@]}"; then
    say "setting up Wine in $state (first run, about 15 s)..."
fi
setsid "$here/prefix.sh" "${desktop[@]}" >"$work/wine.log" 2>&1 {lock_fd}>&- &
setup_pid=$!
wait "$setup_pid" || status=$?
setup_pid=
[ "$status" -eq 0 ] || fail "could not set up $WINEPREFIX" wine.log
setsid wine "$exe" </dev/null >>"$work/wine.log" 2>&1 {lock_fd}>&- &
wine_pid=$!

# The address is worth printing only once the window is there.
for _ in $(seq 600); do
    window_shown && break
    if ! kill -0 "$wine_pid" 2>/dev/null; then
        wait "$wine_pid" || status=$?
        wine_pid=
        fail "tarvido.exe ended (status $status) before its window appeared" wine.log
    fi
    sleep 0.2
done
window_shown || fail "the window of tarvido.exe did not appear within 2 minutes" wine.log
if [ $mode = browser ]; then
    address="http://127.0.0.1:$port/vnc.html?autoconnect=1&resize=scale&password=$password"
    echo "$address" >"$state/address"
    echo "make run: Tarvido is running; open $address"
    login="$(id -un)@$(hostname)"
    echo "make run: from another computer: ssh -L $port:127.0.0.1:$port $login, then the same address"
fi
echo "make run: Ctrl-C here stops it."
# A reader of a pipe that has seen what it wanted (`make run | grep -m1 running`) may close it
# after the last line went in, so no write of ours fails. A pipe's writer learns of that from
# poll(), which reports an error once the pipe has no reader: the run then ends, as on a
# failed write.
if [ -p /dev/stdout ]; then
    python3 -c 'import select; watch = select.poll(); watch.register(1, 0); watch.poll()' &
    output_watch_pid=$!
    ended=
    wait -n -p ended "$wine_pid" "$output_watch_pid" || status=$?
    if [ "$ended" = "$output_watch_pid" ]; then
        output_watch_pid=
        exit 141
    fi
else
    wait "$wine_pid" || status=$?
fi
wine_pid=
[ "$status" -eq 0 ] || fail "tarvido.exe ended with status $status" wine.log
