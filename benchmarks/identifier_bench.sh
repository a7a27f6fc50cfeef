#!/usr/bin/env bash
# Identifier modes beside the default mode, in one run: tarvido-cli on 1,000,000 eight-digit
# numbers, --check on 1,000,000 identifiers and --generate=1000000, each writing a file in the
# C.UTF-8 locale. Prints the median of nine runs of each and the ratios to the default mode.
#   identifier_bench.sh PATH/TO/tarvido-cli [COUNT]
set -euo pipefail
cli=$1
count=${2:-1000000}
work=$(dirname "$cli")/../batch
mkdir -p "$work"
numbers="$work/numbers-$count.txt"
ids="$work/identifiers-$count.txt"
export LC_ALL=C.UTF-8

if [ ! -f "$numbers" ]; then
    awk -v n="$count" 'BEGIN { srand(1); for (i = 0; i < n; i++) printf "%08d\n", int(rand() * 100000000) }' >"$numbers"
fi
# A quarter of each kind, some written with separators or in lower case, one in fifty wrong.
if [ ! -f "$ids" ]; then
    quarter=$((count / 4))
    for kind in dni nie klm entity; do
        "$cli" --generate=$quarter --kind=$kind --seed=1
    done | awk '{
        k = NR % 10
        if (k == 1)      $0 = substr($0, 1, 8) "-" substr($0, 9)
        else if (k == 2) $0 = tolower($0)
        else if (k == 3) $0 = substr($0, 1, 2) "." substr($0, 3, 3) "." substr($0, 6)
        if (NR % 50 == 0) $0 = substr($0, 1, 8) "_"
        print
    }' >"$ids"
fi

median_of_nine() {
    local input=$1
    shift
    local times=()
    for _ in 1 2 3 4 5 6 7 8 9; do
        local start end
        start=$(date +%s%N)
        "$@" <"$input" >"$work/output.txt" || [ $? -eq 1 ]
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 5p
}

# One warm-up of each, so that the first measured run does not pay for a cold cache.
"$cli" <"$numbers" >/dev/null || true
"$cli" --check <"$ids" >/dev/null || true
"$cli" --generate="$count" --seed=1 >/dev/null

default=$(median_of_nine "$numbers" "$cli")
check=$(median_of_nine "$ids" "$cli" --check)
generate=$(median_of_nine /dev/null "$cli" --generate="$count" --seed=1)
echo "numbers and identifiers: $count each"
echo "tarvido-cli (default mode):    ${default} us"
echo "tarvido-cli --check:           ${check} us"
echo "tarvido-cli --generate=$count: ${generate} us"
awk -v c="$check" -v g="$generate" -v d="$default" 'BEGIN {
    printf "--check / default:    %.2fx (goal: at most 2x)\n", c / d
    printf "--generate / default: %.2fx (goal: at most 2x)\n", g / d
}'
