#!/usr/bin/env bash
# What make install does, from a configured and built tree: into a prefix, and into DESTDIR.
#   install.sh BUILD_DIR WORK_DIR
set -uo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/common.sh"
build=$1
work=$2
rm -rf "$work"

cmake --install "$build" --prefix "$work/prefix" >/dev/null || exit 1
check_equal "installed tarvido-cli runs" "$("$work/prefix/bin/tarvido-cli" 12345678)" "12345678 Z"
check_equal "man finds the installed page" \
    "$(MANPATH=$work/prefix/share/man man -w tarvido-cli)" \
    "$work/prefix/share/man/man1/tarvido-cli.1.gz"

DESTDIR=$work/stage cmake --install "$build" --prefix /usr/local >/dev/null || exit 1
check "DESTDIR holds usr/local/bin/tarvido-cli" test -x "$work/stage/usr/local/bin/tarvido-cli"
check "DESTDIR holds the man page" test -f "$work/stage/usr/local/share/man/man1/tarvido-cli.1.gz"
exit $failed
