#!/usr/bin/env bash
# The Debian packages: tarvido-cli's fields and files, the packaged program run on a few
# entries, and its man page as man renders it; then libtarvido1's and libtarvido-dev's.
#   check-deb.sh DIST_DIR VERSION
set -uo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/common.sh"
version=$2
arch=$(dpkg --print-architecture)
deb=$1/tarvido-cli_${version}_$arch.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check_equal "package, version and architecture" \
    "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" \
    "Package: tarvido-cli Version: $version Architecture: $arch "

# Files, owners and modes, whatever the umask of the build.
expected_files="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/tarvido-cli
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tarvido-cli/
-rw-r--r-- root/root ./usr/share/doc/tarvido-cli/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tarvido-cli/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/tarvido-cli.1.gz"
check_equal "files in the package" "$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort -k3)" \
    "$expected_files"

dpkg-deb -x "$deb" "$work/root"
cli=$work/root/usr/bin/tarvido-cli

# Every library that the program loads comes from a package that it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
depended_on=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
for library in $(readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    package=$(dpkg-query -S "*/$library" 2>/dev/null | head -1 | cut -d: -f1)
    check "Depends ($depends) names $package, for $library" \
        grep -qxF "$package" <<<"$depended_on"
done

# run_case DESCRIPTION STATUS OUTPUT INPUT ARGUMENT...: OUTPUT and INPUT take printf escapes.
run_case() {
    local description=$1 status=$2 output=$3 input=$4
    shift 4
    local got
    got=$(printf "$input" | "$cli" "$@" 2>/dev/null; echo "status $?")
    check_equal "packaged tarvido-cli: $description" "$got" "$(printf "$output"; echo "status $status")"
}
run_case "arguments" 0 '12345678 Z\n-1234567 L\n$BC614E Z\n' '' 12345678 -1234567 '$BC614E'
run_case "standard input, CRLF and a final line" 1 '12345678 Z\ns\xc3\xb3lo n\xc3\xbameros :(\n' \
    '12345678\r\n1234567x'
run_case "raw Windows-1252 output" 1 'ocho (o siete) d\xedgitos! :P\n' '' --raw 12345
run_case "version" 0 "Tarvido $version\\n" '' --version
run_case "unknown option" 2 '' '' --bogus

man_page=$work/root/usr/share/man/man1/tarvido-cli.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >"$work/man.txt")
check_equal "man --warnings -l tarvido-cli.1.gz" "$warnings" ""
check "the man page renders its name line" grep -q '^ *tarvido-cli - ' "$work/man.txt"
check "the man page's footer names Tarvido $version" grep -qE "^Tarvido $version +[0-9-]+ +TARVIDO-CLI" \
    "$work/man.txt"
for option in $("$cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    check "the man page has an entry for $option, which --help lists" \
        grep -qE -- "^ +$option( |=|$)" "$work/man.txt"
done

# libtarvido1 and libtarvido-dev: their fields and files, the library's dynamic section and
# exports, and a C program built from the two as installed.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
library_deb=$1/libtarvido1_${version}_$arch.deb
dev_deb=$1/libtarvido-dev_${version}_$arch.deb
check_equal "libtarvido1's fields" \
    "$(dpkg-deb -f "$library_deb" Package Version Architecture Multi-Arch Section | tr '\n' ' ')" \
    "Package: libtarvido1 Version: $version Architecture: $arch Multi-Arch: same Section: libs "
check_equal "libtarvido-dev's fields" \
    "$(dpkg-deb -f "$dev_deb" Package Multi-Arch Section Depends | tr '\n' ' ')" \
    "Package: libtarvido-dev Multi-Arch: same Section: libdevel Depends: libtarvido1 (= $version) "
check_equal "libtarvido1's control files" "$(dpkg-deb --ctrl-tarfile "$library_deb" | tar -t | sort | tr '\n' ' ')" \
    "./ ./control ./md5sums ./shlibs ./symbols ./triggers "
check_equal "libtarvido1's trigger" "$(dpkg-deb --info "$library_deb" triggers)" "activate-noawait ldconfig"
check_equal "libtarvido1's shlibs" "$(dpkg-deb --info "$library_deb" shlibs)" \
    "libtarvido 1 libtarvido1 (>= $version)"
expected_library_files="./usr/lib/$multiarch/libtarvido.so.1
./usr/share/doc/libtarvido1/changelog.gz
./usr/share/doc/libtarvido1/copyright"
check_equal "files in libtarvido1" \
    "$(dpkg-deb -c "$library_deb" | awk '$1 !~ /^d/ {print $6}' | sort)" "$expected_library_files"
expected_dev_files="./usr/include/tarvido.h
./usr/lib/$multiarch/cmake/Tarvido/TarvidoConfig.cmake
./usr/lib/$multiarch/cmake/Tarvido/TarvidoConfigVersion.cmake
./usr/lib/$multiarch/libtarvido.a
./usr/lib/$multiarch/libtarvido.so
./usr/lib/$multiarch/pkgconfig/tarvido.pc
./usr/share/doc/libtarvido-dev/changelog.gz
./usr/share/doc/libtarvido-dev/copyright
./usr/share/man/man3/tarvido.h.3.gz"
check_equal "files in libtarvido-dev" \
    "$(dpkg-deb -c "$dev_deb" | awk '$1 !~ /^d/ {print $6}' | sort)" "$expected_dev_files"

dpkg-deb -x "$library_deb" "$work/root"
dpkg-deb -x "$dev_deb" "$work/root"
library=$work/root/usr/lib/$multiarch/libtarvido.so.1
check_equal "libtarvido.so.1: SONAME and NEEDED" \
    "$(readelf -d "$library" | grep -E '\((SONAME|NEEDED)\)' | awk '{print $2, $NF}' | tr '\n' ' ')" \
    "(NEEDED) [libc.so.6] (SONAME) [libtarvido.so.1] "
exports=$(nm -D --defined-only "$library" | awk '{print $3}' | grep -v '^LIBTARVIDO_1$')
check_equal "libtarvido.so.1 exports only tarvido_* (got: $(grep -v '^tarvido_' <<<"$exports" | tr '\n' ' '))" \
    "$(grep -vc '^tarvido_' <<<"$exports")" 0
check_equal "the symbols file lists what libtarvido.so.1 exports" \
    "$(dpkg-deb --info "$library_deb" symbols | awk '/^ tarvido_/ {sub(/@.*/, "", $1); print $1}')" \
    "$(sed 's/@.*//' <<<"$exports" | sort)"
check "libtarvido.so.1 is built with Debian's hardening (relro, now)" \
    bash -c 'readelf -d "$1" | grep -q "BIND_NOW\|FLAGS.*NOW" && readelf -l "$1" | grep -q GNU_RELRO' _ "$library"
printf '#include <tarvido.h>\n#include <stdio.h>\nint main(void) { printf("%%c\\n", tarvido_dni_letter(12345678)); return 0; }\n' \
    >"$work/letter.c"
pc_path=$work/root/usr/lib/$multiarch/pkgconfig
if PKG_CONFIG_PATH=$pc_path cc -std=c99 -Wall -Wextra -pedantic -Werror "$work/letter.c" \
    $(PKG_CONFIG_PATH=$pc_path pkg-config --cflags --libs tarvido) -o "$work/letter"; then
    check_equal "a program built against the packages" \
        "$(LD_LIBRARY_PATH=$work/root/usr/lib/$multiarch "$work/letter")" "Z"
else
    echo "Test failed: building a program against libtarvido-dev"
    failed=1
fi
dev_man_page=$work/root/usr/share/man/man3/tarvido.h.3.gz
check_equal "man --warnings -l tarvido.h.3.gz" "$(MANWIDTH=80 man --warnings -l "$dev_man_page" 2>&1 >/dev/null)" ""
exit $failed
