#!/bin/sh
# The shared library's face: its SONAME, libc as its only need, the tarvido_* functions as its
# only symbols, each in the LIBTARVIDO_1 version, and nothing of libc but memory functions, so
# that it can neither print, nor abort, nor exit. A C program linked to the static library
# needs libc alone too: no C++ runtime comes with it.
# Usage: symbols.sh LIBTARVIDO_SO PROGRAM_LINKED_STATICALLY SYMBOLS_FILE
set -eu
library=$1
program=$2
symbols_file=$3
failed=0

fail() {
    echo "FAIL: $*" >&2
    failed=1
}

needs() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libtarvido.so.1 ] || fail "SONAME is '$soname', not libtarvido.so.1"
[ "$(needs "$library")" = libc.so.6 ] || fail "the library needs: $(needs "$library" | tr '\n' ' ')"
[ "$(needs "$program")" = libc.so.6 ] ||
    fail "a C program with the static library needs: $(needs "$program" | tr '\n' ' ')"

# The functions that the Debian symbols file lists, which packaging holds the library to too.
expected=$(sed -n 's/^ \(tarvido_[^@ ]*\)@\(LIBTARVIDO_1\) .*/\1@@\2/p' "$symbols_file" |
    LC_ALL=C sort)
[ -n "$expected" ] || fail "$symbols_file lists no tarvido_* function"
# The version's own name is an absolute symbol ("A") beside the functions.
defined=$(nm -D --defined-only "$library" | awk '$2 != "A" { print $3 }' | LC_ALL=C sort)
if [ "$defined" != "$expected" ]; then
    fail "the library shows other symbols than the tarvido_* functions of $symbols_file:"
    printf '%s\n' "$defined" >&2
fi
versions=$(nm -D --defined-only "$library" | awk '$2 == "A" { print $3 }')
[ "$versions" = LIBTARVIDO_1 ] || fail "the library's versions are: $versions"
# Weak references ("w") are the C start-up's own, which every shared object carries.
allowed=' malloc free memcpy memmove memset memcmp memchr strlen __stack_chk_fail '
for symbol in $(nm -D --undefined-only "$library" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }'); do
    case "$allowed" in
        *" $symbol "*) ;;
        *) fail "the library calls $symbol" ;;
    esac
done
exit $failed
