#!/bin/sh
# The shared library's face: its SONAME, libc as its only need, the tarvido_* functions as its
# only symbols, each in the LIBTARVIDO_1 version, and nothing of libc but memory functions, so
# that it can neither print, nor abort, nor exit. A C program linked to the static library
# needs libc alone too: no C++ runtime comes with it.
# Usage: symbols.sh LIBTARVIDO_SO PROGRAM_LINKED_STATICALLY
set -eu
library=$1
program=$2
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

expected='tarvido_check_id@@LIBTARVIDO_1
tarvido_check_ids@@LIBTARVIDO_1
tarvido_dni_letter@@LIBTARVIDO_1
tarvido_entry_message@@LIBTARVIDO_1
tarvido_entry_text@@LIBTARVIDO_1
tarvido_evaluate_entry@@LIBTARVIDO_1
tarvido_generate_id@@LIBTARVIDO_1
tarvido_generator_free@@LIBTARVIDO_1
tarvido_generator_new@@LIBTARVIDO_1
tarvido_kind_name@@LIBTARVIDO_1
tarvido_reason_name@@LIBTARVIDO_1
tarvido_version_number@@LIBTARVIDO_1
tarvido_version_string@@LIBTARVIDO_1'
# The version's own name is an absolute symbol ("A") beside the functions.
defined=$(nm -D --defined-only "$library" | awk '$2 != "A" { print $3 }' | LC_ALL=C sort)
if [ "$defined" != "$expected" ]; then
    fail "the library shows other symbols than the tarvido_* functions:"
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
