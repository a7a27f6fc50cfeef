#!/usr/bin/env bash
# The tarvido-cli that users install, from the Debian package, beside the native build, on the
# million-line batch of batch_bench.sh: the two run in turn, RUNS times each, and the medians
# and their ratio are printed (goal: the package at most 1.05 times the native build). The
# instructions each executes, as callgrind counts them, follow: a figure that the machine's
# load does not move.
#   packaged_bench.sh PATH/TO/native/tarvido-cli PATH/TO/tarvido-cli_VERSION_ARCH.deb [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
native=$1
deb=$2
runs=${3:-21}
work=$(dirname "$native")/../packaged
rm -rf "$work/root"
mkdir -p "$work"
dpkg-deb -x "$deb" "$work/root"
packaged=$work/root/usr/bin/tarvido-cli
# The same batch as batch_bench.sh's, which may have written it already.
digits=$(dirname "$native")/../batch/digits-1000000.txt
mkdir -p "$(dirname "$digits")"
write_digits "$digits" 1000000
ids=$work/identifiers.txt
[ -f "$ids" ] || for kind in dni nie klm entity; do
    "$native" --generate=250000 --kind=$kind --seed=1
done >"$ids"

modes=("--raw" "UTF-8 locale" "--check")
# run MODE PROGRAM...: PROGRAM may be a command that runs tarvido-cli.
run() {
    local mode=$1
    shift
    case $mode in
    0) "$@" --raw <"$digits" >/dev/null ;;
    1) LC_ALL=C.UTF-8 "$@" <"$digits" >/dev/null ;;
    2) LC_ALL=C.UTF-8 "$@" --check <"$ids" >/dev/null ;;
    esac
}
declare -A times
for _ in $(seq "$runs"); do
    for mode in "${!modes[@]}"; do
        for build in native packaged; do
            start=${EPOCHREALTIME/[.,]/}
            run "$mode" "${!build}"
            end=${EPOCHREALTIME/[.,]/}
            times[$build$mode]+="$((end - start)) "
        done
    done
done
# ratio NAME PACKAGED NATIVE UNIT DIVISOR
ratio() {
    awk -v name="$1" -v a="$2" -v b="$3" -v unit="$4" -v d="$5" 'BEGIN {
        printf "%-14s native %10.2f %s, packaged %10.2f %s: %.3fx (goal: at most 1.05x)\n",
            name, b / d, unit, a / d, unit, a / b }'
}
echo "packaged tarvido-cli ($(basename "$deb")) beside the native build; medians of $runs runs"
for mode in "${!modes[@]}"; do
    ratio "${modes[$mode]}" "$(median "${times[packaged$mode]}")" "$(median "${times[native$mode]}")" \
        ms 1000
done
if command -v valgrind >/dev/null; then
    echo "instructions executed (callgrind), in millions:"
    for mode in "${!modes[@]}"; do
        declare -A refs
        for build in native packaged; do
            refs[$build]=$(run "$mode" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                "${!build}" 2>&1 | sed -n 's/.*refs: *//p' | tr -d ,)
        done
        ratio "${modes[$mode]}" "${refs[packaged]}" "${refs[native]}" M 1000000
    done
fi
