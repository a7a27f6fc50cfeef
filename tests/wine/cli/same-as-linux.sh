#!/usr/bin/env bash
# tarvido-cli.exe under Wine gives the answers of the Linux tarvido-cli, with the same exit
# status, on tens of thousands of entries in every mode: the same bytes, but for the CRLF that
# ends each of its lines.
#   same-as-linux.sh LINUX_CLI "RUNNER" EXE     (in a session whose ANSI code page is 1252)
set -uo pipefail
export LC_ALL=C
source "$(dirname "$0")/../../release/common.sh"
linux=$1
read -r -a runner <<<"$2"
exe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Entries, in Windows-1252: valid identifiers of each kind, and the same in lower case, with
# separators (among them the no-break space and the en dash), the VAT prefix, a wrong last
# character, cut short or with CRLF; and numbers as the window reads them: 5 to 10 digits,
# signed, after blanks, in hexadecimal, or with an accented letter.
for kind in dni nie klm entity; do
    "$linux" --generate=8000 --seed=3 --kind=$kind
done | awk -v seed=7 'BEGIN { srand(seed) }
{
    id = $0; r = rand(); n = int(rand() * 4294967296) - 2147483648
    if (r < 0.20) print id
    else if (r < 0.28) print tolower(id)
    else if (r < 0.34) print substr(id, 1, 4) "-" substr(id, 5, 3) "." substr(id, 8)
    else if (r < 0.38) print substr(id, 1, 3) "\240" substr(id, 4, 2) "\226" substr(id, 6)
    else if (r < 0.44) print substr(id, 1, 8) "A"
    else if (r < 0.48) print "es" id "\r"
    else if (r < 0.52) print substr(id, 2)
    else if (r < 0.62) print substr(id, 1, 8)
    else if (r < 0.70) print substr(id, 2, 7)
    else if (r < 0.76) printf "%+d\n", n % 10000000
    else if (r < 0.80) printf " %d\n", (n < 0 ? -n : n) % 10000000
    else if (r < 0.86) printf "$%X\n", (n < 0 ? -n : n) % 268435456
    else if (r < 0.90) printf "0x%x\r\n", (n < 0 ? -n : n) % 1048576
    else if (r < 0.94) print substr(id, 1, 5) "\351"
    else print substr(id, 1, 4 + int(rand() * 7))
}' >"$work/entries"
iconv -f CP1252 -t UTF-8 "$work/entries" >"$work/utf-8" || exit 1
{ printf '\xEF\xBB\xBF'; cat "$work/utf-8"; } >"$work/utf-8-mark"
{ printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$work/utf-8"; } >"$work/utf-16le-mark"
echo "same-as-linux: $(wc -l <"$work/entries") entries"

# compare_runs DESCRIPTION INPUT "LINUX OPTIONS" "EXE OPTIONS"
compare_runs() {
    local description=$1 input=$2 linux_status exe_status
    read -r -a linux_options <<<"$3"
    read -r -a exe_options <<<"$4"
    LC_ALL=C.UTF-8 "$linux" "${linux_options[@]}" <"$input" >"$work/linux.out" 2>/dev/null
    linux_status=$?
    "${runner[@]}" "$exe" "${exe_options[@]}" <"$input" >"$work/exe.out" 2>/dev/null
    exe_status=$?
    check_equal "$description: exit status" "$exe_status" "$linux_status"
    check_equal "$description: lines that end in CRLF" "$(grep -c $'\r$' "$work/exe.out")" \
        "$(wc -l <"$work/linux.out")"
    sed 's/\r$//' "$work/exe.out" >"$work/exe.lf"
    check "$description: the same answers ($(wc -l <"$work/linux.out") lines)" \
        cmp "$work/linux.out" "$work/exe.lf"
}

for mode in "" "--check" "--check --strict"; do
    # The ANSI code page 1252 is Windows-1252, which the Linux build reads with --raw.
    compare_runs "${mode:-default mode}, ANSI" "$work/entries" "--raw $mode" "$mode"
    compare_runs "${mode:-default mode}, --raw" "$work/entries" "--raw $mode" "--raw $mode"
    compare_runs "${mode:-default mode}, UTF-8 mark" "$work/utf-8-mark" "$mode" "$mode"
    compare_runs "${mode:-default mode}, UTF-16LE mark" "$work/utf-16le-mark" "$mode" "$mode"
    compare_runs "${mode:-default mode}, --encoding=utf-8" "$work/utf-8" "$mode" "--encoding=utf-8 $mode"
done
for kind in dni nie klm entity; do
    compare_runs "--generate, $kind" /dev/null "--generate=20000 --seed=9 --kind=$kind" \
        "--generate=20000 --seed=9 --kind=$kind"
done
exit $failed
