#!/usr/bin/env bash
# The Debian package of tarvido-cli: its fields and files, the packaged program run on a few
# entries, and its man page as man renders it.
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
exit $failed
