#!/usr/bin/env bash
# CSV benchmark: --check --column beside --check on the bare column, for each binary given (the
# native build, and the one in the Debian package once make dist has built it). Two exports of
# 1,000,000 records of five fields, ";" between, CRLF: one with the name quoted in every record
# (it holds a comma), and batch_bench.sh's, with one name in four and one address in ten
# quoted. Every command runs RUNS times, interleaved so that a change in the machine's load
# touches all of them alike, and the medians are compared; then callgrind's count of
# instructions, which is the same on every run, where valgrind is installed. Last, a 1 GB
# export through --check --column to /dev/null, beside cat of the same file.
#   csv_bench.sh WORK-DIR RUNS PATH/TO/tarvido-cli...
# WORK-DIR is batch_bench.sh's, in the build tree, which holds its identifiers and records.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
work=$1
runs=$2
shift 2
clis=("$@")
count=1000000
ids="$work/identifiers-$count.txt"
quarter="$work/records-$count.csv"
dnis="$work/dnis-$count.txt"
quoted="$work/quoted-$count.csv"
gigabyte="$work/quoted-1GB.csv"
for file in "$ids" "$quarter"; do
    [ -f "$file" ] || { echo "csv_bench.sh: $file is missing: run batch_bench.sh first" >&2; exit 1; }
done

[ -f "$dnis" ] || "${clis[0]}" --generate="$count" --kind=dni --seed=1 >"$dnis"
[ -f "$quoted" ] || awk 'BEGIN { printf "Nombre;DNI;Ciudad;Importe;Estado\r\n" }
{ printf "\"Garc\xc3\xada P\xc3\xa9rez, Ana\";%s;Madrid;12,50;ok\r\n", $0 }' "$dnis" >"$quoted"
# About 1 GB: the header once, then the records of the quoted export again and again.
[ -f "$gigabyte" ] || {
    head -n 1 "$quoted"
    for _ in $(seq 21); do tail -n +2 "$quoted"; done
} >"$gigabyte"

export LC_ALL=C.UTF-8
# Run straight from this shell, so that no extra shell start-up is timed. A rejected record
# gives status 1, which is no failure here.
run() {
    local cli=$1 kind=$2
    case $kind in
    quoted-bare) "$cli" --check <"$dnis" >/dev/null || [ $? -eq 1 ] ;;
    quoted) "$cli" --check --column=DNI <"$quoted" >/dev/null || [ $? -eq 1 ] ;;
    quarter-bare) "$cli" --check <"$ids" >/dev/null || [ $? -eq 1 ] ;;
    quarter) "$cli" --check --column=NIF <"$quarter" >/dev/null || [ $? -eq 1 ] ;;
    esac
}
kinds=(quoted-bare quoted quarter-bare quarter)


declare -A times
for _ in $(seq "$runs"); do
    for c in "${!clis[@]}"; do
        for kind in "${kinds[@]}"; do
            start=${EPOCHREALTIME/[.,]/}
            run "${clis[$c]}" "$kind"
            end=${EPOCHREALTIME/[.,]/}
            times[$c.$kind]+="$((end - start)) "
        done
    done
done

echo "CSV: all quoted $(wc -c <"$quoted") bytes, one in four quoted $(wc -c <"$quarter") bytes;" \
    "$count records each; medians of $runs runs"
for c in "${!clis[@]}"; do
    declare -A medians=()
    for kind in "${kinds[@]}"; do
        medians[$kind]=$(median "${times[$c.$kind]}")
    done
    echo "${clis[$c]}:"
    printf '  %-44s %8.2f ms\n' "--check on the bare column (all quoted)" \
        "$(awk -v t="${medians[quoted-bare]}" 'BEGIN { print t / 1000 }')" \
        "--check --column=DNI, all quoted" \
        "$(awk -v t="${medians[quoted]}" 'BEGIN { print t / 1000 }')" \
        "--check on the bare column (one in four)" \
        "$(awk -v t="${medians[quarter-bare]}" 'BEGIN { print t / 1000 }')" \
        "--check --column=NIF, one in four quoted" \
        "$(awk -v t="${medians[quarter]}" 'BEGIN { print t / 1000 }')"
    echo "  all quoted:      --column / --check on the column: $(ratio "${medians[quoted]}" "${medians[quoted-bare]}")x (goal: at most 2x)"
    echo "  one in four:     --column / --check on the column: $(ratio "${medians[quarter]}" "${medians[quarter-bare]}")x (goal: at most 2x)"
done

# Instructions, as callgrind counts them: the same on every run, whatever the load.
if command -v valgrind >/dev/null; then
    instructions() {
        local out="$work/callgrind.out"
        valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>&1 >/dev/null |
            awk '/Collected :/ { print $NF }'
        rm -f "$out"
    }
    cli=${clis[0]}
    bare=$(instructions "$cli" --check <"$dnis")
    column=$(instructions "$cli" --check --column=DNI <"$quoted")
    echo "instructions (callgrind, $cli), all quoted: --check $bare, --column $column:" \
        "$(ratio "$column" "$bare")x"
    bare=$(instructions "$cli" --check <"$ids")
    column=$(instructions "$cli" --check --column=NIF <"$quarter")
    echo "instructions (callgrind, $cli), one in four: --check $bare, --column $column:" \
        "$(ratio "$column" "$bare")x"
fi

# The 1 GB export, to /dev/null: cat reads it as fast as the system gives it.
size=$(wc -c <"$gigabyte")
big_runs=3
cat_times=""
declare -A big_times
for _ in $(seq "$big_runs"); do
    start=${EPOCHREALTIME/[.,]/}
    cat <"$gigabyte" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    cat_times+="$((end - start)) "
    for c in "${!clis[@]}"; do
        start=${EPOCHREALTIME/[.,]/}
        "${clis[$c]}" --check --column=DNI <"$gigabyte" >/dev/null || [ $? -eq 1 ]
        end=${EPOCHREALTIME/[.,]/}
        big_times[$c]+="$((end - start)) "
    done
done
speed() {
    awk -v s="$size" -v t="$1" 'BEGIN { printf "%.2f GB/s", s / (t * 1000) }'
}
echo "1 GB export ($size bytes), to /dev/null; medians of $big_runs runs:"
printf '  %-60s %s\n' "cat" "$(speed "$(median "$cat_times")")"
for c in "${!clis[@]}"; do
    printf '  %-60s %s (goal: at least 1 GB/s)\n' "${clis[$c]} --check --column=DNI" \
        "$(speed "$(median "${big_times[$c]}")")"
done
