#!/usr/bin/env bash
# What make install does, from a configured and built tree: into a prefix, and into DESTDIR.
# Then make install itself, from a copy of the sources, as on a Linux system without Debian's
# package tools and under a umask that lets nobody else in.
#   install.sh BUILD_DIR WORK_DIR SOURCE_DIR
set -uo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/common.sh"
build=$1
work=$2
source_dir=$3
rm -rf "$work"

cmake --install "$build" --prefix "$work/prefix" >/dev/null || exit 1
check_equal "installed tarvido-cli runs" "$("$work/prefix/bin/tarvido-cli" 12345678)" "12345678 Z"
check_equal "man finds the installed page" \
    "$(MANPATH=$work/prefix/share/man man -w tarvido-cli)" \
    "$work/prefix/share/man/man1/tarvido-cli.1.gz"

DESTDIR=$work/stage cmake --install "$build" --prefix /usr/local >/dev/null || exit 1
check "DESTDIR holds usr/local/bin/tarvido-cli" test -x "$work/stage/usr/local/bin/tarvido-cli"
check "DESTDIR holds the man page" test -f "$work/stage/usr/local/share/man/man1/tarvido-cli.1.gz"
check "DESTDIR holds tarvido.h and libtarvido" \
    test -f "$work/stage/usr/local/include/tarvido.h" -a -f "$work/stage/usr/local/lib/libtarvido.so.1"

# path_without DIR NAME_PATTERN...: DIR becomes a PATH of links to every program on this PATH
# but those whose names match a pattern.
path_without() {
    local dir=$1 program name pattern
    shift
    mkdir -p "$dir"
    local IFS=:
    for program in $PATH; do
        for program in "$program"/*; do
            name=${program##*/}
            for pattern in "$@"; do
                [[ $name == $pattern ]] && continue 2
            done
            [ -x "$program" ] && [ ! -e "$dir/$name" ] && ln -s "$program" "$dir/$name"
        done
    done
}
path_without "$work/no-debian-tools" 'apt*' 'dpkg*'
path_without "$work/no-cmake" 'apt*' 'dpkg*' 'cmake*'

copy_sources "$source_dir" "$work/sources"
prefix="$work/umask 077 prefix"
if ! (cd "$work/sources" && umask 077 &&
    PATH=$work/no-debian-tools make install PREFIX="$prefix") >"$work/make-install.log" 2>&1; then
    echo "Test failed: make install without apt-get or dpkg, under umask 077:"
    tail -n 30 "$work/make-install.log"
    exit 1
fi
check_equal "tarvido-cli from make install runs" "$("$prefix/bin/tarvido-cli" 12345678)" \
    "12345678 Z"
check_equal "modes after make install under umask 077" \
    "$(cd "$prefix" && find . -printf '%M %p\n' | sort -k2)" \
    "drwxr-xr-x .
drwxr-xr-x ./bin
-rwxr-xr-x ./bin/tarvido-cli
drwxr-xr-x ./include
-rw-r--r-- ./include/tarvido.h
drwxr-xr-x ./lib
drwxr-xr-x ./lib/cmake
drwxr-xr-x ./lib/cmake/Tarvido
-rw-r--r-- ./lib/cmake/Tarvido/TarvidoConfig.cmake
-rw-r--r-- ./lib/cmake/Tarvido/TarvidoConfigVersion.cmake
-rw-r--r-- ./lib/libtarvido.a
lrwxrwxrwx ./lib/libtarvido.so
-rw-r--r-- ./lib/libtarvido.so.1
drwxr-xr-x ./lib/pkgconfig
-rw-r--r-- ./lib/pkgconfig/tarvido.pc
drwxr-xr-x ./lib/sqlite3
-rw-r--r-- ./lib/sqlite3/tarvido.so
drwxr-xr-x ./share
drwxr-xr-x ./share/doc
drwxr-xr-x ./share/doc/tarvido-cli
-rw-r--r-- ./share/doc/tarvido-cli/changelog.gz
-rw-r--r-- ./share/doc/tarvido-cli/copyright
drwxr-xr-x ./share/man
drwxr-xr-x ./share/man/man1
-rw-r--r-- ./share/man/man1/tarvido-cli.1.gz
drwxr-xr-x ./share/man/man3
-rw-r--r-- ./share/man/man3/tarvido.h.3.gz"
check_equal "sqlite3 loads the SQLite extension from make install" \
    "$(sqlite3 :memory: ".load '$prefix/lib/sqlite3/tarvido'" "SELECT nif_normal('x-2482300-w')")" \
    X2482300W
check_equal "test libraries that make install looked for" \
    "$(grep -E '^(GTEST|GTest|benchmark)[A-Za-z_]*:' "$work/sources/build/install/CMakeCache.txt")" ""

message=$(cd "$work/sources" && PATH=$work/no-cmake make install PREFIX="$prefix" 2>&1)
status=$?
check "make install without cmake or a way to get it fails" test "$status" -ne 0
check "make install says that cmake is missing: $message" \
    grep -q 'missing.*cmake' <<<"$message"
exit $failed
