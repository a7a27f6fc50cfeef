#!/usr/bin/env bash
# The downloads in dist/: which files, their checksums, and the Windows zip, whose exe must be
# the very file that the Wine tests ran, and so must its tarvido-cli.exe, and whose README.txt
# shows what an entry really gets.
#   check-dist.sh DIST_DIR VERSION TESTED_EXE TARVIDO_CLI TESTED_CLI_EXE
set -uo pipefail
export LC_ALL=C
source "$(dirname "$0")/common.sh"
dist=$1
version=$2
tested_exe=$3
cli=$4
tested_cli_exe=$5
zip_name=tarvido-$version-win32.zip
zip=$dist/$zip_name
arch=$(dpkg --print-architecture)
libraries="libtarvido-dev_${version}_$arch.deb libtarvido1_${version}_$arch.deb"
deb=tarvido-cli_${version}_$arch.deb
sql_debs="postgresql-15-tarvido_${version}_$arch.deb sqlite3-tarvido_${version}_$arch.deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The wheel's platform tag follows from the glibc versions its module needs (tests/python).
wheel=$(cd "$dist" && ls tarvido-$version.0-cp310-abi3-*.whl 2>/dev/null | head -n 1)
wheel=${wheel:-tarvido-$version.0-cp310-abi3-PLATFORM.whl}
check_equal "files in dist/" "$(ls "$dist" | tr '\n' ' ')" \
    "SHA256SUMS $libraries $sql_debs $zip_name $wheel tarvido-$version.0.tgz tarvido-$version.html $deb "
check_equal "files listed in SHA256SUMS" "$(awk '{print $2}' "$dist/SHA256SUMS" | sort | tr '\n' ' ')" \
    "$libraries $sql_debs $zip_name $wheel tarvido-$version.0.tgz tarvido-$version.html $deb "
check "sha256sum -c accepts SHA256SUMS" \
    bash -c 'cd "$1" && sha256sum --check --strict --quiet SHA256SUMS' _ "$dist"

check "the zip is sound" unzip -tqq "$zip"
check_equal "files in the zip" "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" \
    "LICENSE.txt README.txt tarvido-cli.exe tarvido.exe "
unzip -qq -d "$work" "$zip"
check "the zipped tarvido.exe is the tested one, byte for byte" cmp "$work/tarvido.exe" "$tested_exe"
check "the zipped tarvido-cli.exe is the tested one, byte for byte" \
    cmp "$work/tarvido-cli.exe" "$tested_cli_exe"

ends_every_line_in_crlf() {
    [ -s "$1" ] && [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ] &&
        ! grep -qv $'\r$' "$1"
}
# Text that Notepad shows right with the Windows-1252 code page: no control bytes but CR and
# LF, no byte that Windows-1252 leaves undefined, and no UTF-8 sequences (they would show
# as two or three odd letters).
is_windows_1252_text() {
    ! grep -qP '[\x00-\x09\x0B\x0C\x0E-\x1F\x7F\x81\x8D\x8F\x90\x9D]' "$1" &&
        ! { grep -qP '[\x80-\xFF]' "$1" && iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1; }
}
for text in README.txt LICENSE.txt; do
    check "$text: every line ends in CRLF" ends_every_line_in_crlf "$work/$text"
    check "$text: Windows-1252 text" is_windows_1252_text "$work/$text"
done
for message in $'ocho (o siete) d\xEDgitos! :P' $'s\xF3lo n\xFAmeros :('; do
    check "README.txt quotes \"$message\" as the window shows it" \
        grep -qF "\"$message\"" "$work/README.txt"
done
for usage in 'tarvido-cli.exe --check < ids.txt > verdicts.txt' \
    'Get-Content ids.txt | .\tarvido-cli.exe --check'; do
    check "README.txt shows \"$usage\"" grep -qF "$usage" "$work/README.txt"
done
check "LICENSE.txt is the MIT licence of the Tarvido authors" \
    grep -q 'Copyright (c) [0-9]* The Tarvido authors' "$work/LICENSE.txt"

# README.txt's examples, "ENTRY -> SHOWN" with the entries in one column, and the entry that it
# says is not a number, against tarvido-cli: it shows what the window shows on Windows-1252.
readme=$(tr -d '\r' <"$work/README.txt")
examples=$(awk -F' -> ' 'NF == 2 {
        left[NR] = $1; sub(/ +$/, "", left[NR]); shown[NR] = substr($2, 2)
        match(left[NR], /[^ ]+$/); if (!column || RSTART < column) column = RSTART
    }
    END { for (n in left) print substr(left[n], column) "\t" shown[n] }' <<<"$readme")
check "README.txt shows examples" test "$(wc -l <<<"$examples")" -ge 6
while IFS=$'\t' read -r entry shown; do
    check_equal "README.txt's example \"$entry\"" "$("$cli" --raw -- "$entry")" "$shown"
done <<<"$examples"
not_a_number=$(tr '\n' ' ' <<<"$readme" | grep -oE 'so [^ ]+ is not a +number' | awk '{print $2}')
check_equal "README.txt's entry that is not a number, \"$not_a_number\"" \
    "$("$cli" --raw -- "$not_a_number")" $'s\xF3lo n\xFAmeros :('
exit $failed
