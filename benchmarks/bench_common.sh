# Shared by the benchmark scripts, which source it.

# median "T1 T2 ...": the middle of the figures, the lower of the two middle ones if even.
median() {
    tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# ratio A B: A / B, to two places.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# write_digits FILE COUNT: COUNT random 8-digit lines, the same for the same COUNT, unless FILE
# is there already.
write_digits() {
    [ -f "$1" ] || awk -v n="$2" 'BEGIN {
        srand(1)
        for (i = 0; i < n; i++) printf "%08d\n", int(rand() * 100000000)
    }' >"$1"
}
