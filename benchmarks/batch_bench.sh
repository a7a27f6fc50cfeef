#!/usr/bin/env bash
# Batch benchmark: tarvido-cli --raw over 1,000,000 mixed entries, beside `cat` of the same file
# as the floor of reading and writing, both writing a file. Prints the best of several runs.
#   batch_bench.sh PATH/TO/tarvido-cli [ENTRIES]
set -euo pipefail
cli=$1
count=${2:-1000000}
work=$(dirname "$cli")/../batch
mkdir -p "$work"
input="$work/entries-$count.txt"

# Mostly valid 8- and 7-digit numbers, some hexadecimal, some non-numbers and wrong lengths.
if [ ! -f "$input" ]; then
    awk -v n="$count" 'BEGIN {
        srand(1)
        for (i = 0; i < n; i++) {
            k = i % 10
            if (k < 5)       printf "%08d\n", int(rand() * 100000000)
            else if (k < 7)  printf "%07d\n", int(rand() * 10000000)
            else if (k == 7) printf "$%06X\n", int(rand() * 16777216)
            else if (k == 8) printf "%07dx\n", int(rand() * 10000000)
            else             printf "%d\n", int(rand() * 100000)
        }
    }' >"$input"
fi

best_of() {
    local best=""
    for _ in 1 2 3 4 5 6 7; do
        local start end
        start=$(date +%s%N)
        "$@" <"$input" >"$work/output.txt" || [ $? -eq 1 ]
        end=$(date +%s%N)
        local took=$(((end - start) / 1000))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then
            best=$took
        fi
    done
    echo "$best"
}

floor=$(best_of cat)
ours=$(best_of "$cli" --raw)
echo "entries: $count ($(wc -c <"$input") bytes)"
echo "cat:              ${floor} us"
echo "tarvido-cli --raw: ${ours} us"
awk -v a="$ours" -v b="$floor" 'BEGIN { printf "ratio: %.2fx (goal: at most 4x)\n", a / b }'
