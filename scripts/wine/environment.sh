# shellcheck shell=bash
# The Wine environment of every prefix of this project. make run, make screenshot (through
# session.sh) and the test sessions source this file:
#   source scripts/wine/environment.sh STATE_DIR [LOCALE]
# STATE_DIR keeps the prefix (STATE_DIR/prefix) and Wine's server folder (in STATE_DIR/tmp), so
# that Wine leaves nothing in /tmp. Every process of a prefix must see the same TMPDIR to find its
# server, whatever TMPDIR the caller had.
# Wine takes the ANSI code page from the locale: C.UTF-8 (the default) gives 1252. Another
# LOCALE, such as ru_RU.UTF-8 for 1251, is read from STATE_DIR/locales (session.sh compiles it).

wine_state=$(mkdir -p "$1" && cd "$1" && pwd)
mkdir -p "$wine_state/tmp"
export TMPDIR="$wine_state/tmp"
export WINEPREFIX="$wine_state/prefix"
export WINEARCH=win32
# No noise, and booting a prefix must not ask for add-ons.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_locale=${2:-C.UTF-8}
if [ "$wine_locale" != C.UTF-8 ]; then
    export LOCPATH="$wine_state/locales"
fi
# The calling shell itself does not need the locale, and would warn that it cannot load it.
export LC_ALL=$wine_locale 2>/dev/null

# The live Wine processes of this prefix and of the one that prefix.sh may be building beside it
# (PREFIX.new): Wine's loader, its programs and its server all carry the WINEPREFIX.
wine_processes() {
    local environ pid
    for environ in $(grep -lzxF -e "WINEPREFIX=$WINEPREFIX" -e "WINEPREFIX=$WINEPREFIX.new" \
        /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        case $(readlink "/proc/$pid/exe" 2>/dev/null) in
        */wine | */wine-preloader | */wineserver32 | */wineserver64) echo "$pid" ;;
        esac
    done
}

# Ends every Wine process of this prefix. The servers go first, and their programs with them;
# then whatever is left, such as a program that was just starting a server, until none is.
stop_wine() {
    local pids prefix
    for _ in $(seq 50); do
        for prefix in "$WINEPREFIX" "$WINEPREFIX.new"; do
            [ ! -d "$prefix" ] || WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true
        done
        pids=$(wine_processes)
        [ -n "$pids" ] || return 0
        # shellcheck disable=SC2086 # one pid a word
        kill -KILL $pids 2>/dev/null || true
        sleep 0.1
    done
    echo "could not stop the Wine processes of $WINEPREFIX: $(wine_processes)" >&2
    return 1
}
