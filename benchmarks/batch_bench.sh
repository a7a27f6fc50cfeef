#!/usr/bin/env bash
# Batch benchmark: tarvido-cli over 1,000,000 random 8-digit lines, beside `cat` of the same file
# as the floor of reading and writing, and the identifier modes beside the default mode:
# --check over as many identifiers and --generate of as many, and --check --column over a CSV
# file of as many records, five fields each, beside Python's csv module doing the same. Every command runs RUNS times,
# interleaved so that a change in the machine's load touches all of them alike; the medians are
# printed.
#   batch_bench.sh PATH/TO/tarvido-cli [ENTRIES] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
cli=$1
count=${2:-1000000}
runs=${3:-11}
work=$(dirname "$cli")/../batch
mkdir -p "$work"
digits="$work/digits-$count.txt"
mixed="$work/mixed-$count.txt"
ids="$work/identifiers-$count.txt"
records="$work/records-$count.csv"

write_digits "$digits" "$count"

# A realistic batch: mostly valid numbers, some hexadecimal, some typos and wrong lengths.
[ -f "$mixed" ] || awk -v n="$count" 'BEGIN {
    srand(2)
    for (i = 0; i < n; i++) {
        k = i % 10
        if (k < 5)       printf "%08d\n", int(rand() * 100000000)
        else if (k < 7)  printf "%07d\n", int(rand() * 10000000)
        else if (k == 7) printf "$%06X\n", int(rand() * 16777216)
        else if (k == 8) printf "%07dx\n", int(rand() * 10000000)
        else             printf "%d\n", int(rand() * 100000)
    }
}' >"$mixed"

# Identifiers: a quarter of each kind, one in ten written with a hyphen, one in ten in lower
# case, one in ten with full stops, and one in fifty wrong.
[ -f "$ids" ] || for kind in dni nie klm entity; do
    "$cli" --generate=$((count / 4)) --kind=$kind --seed=1
done | awk '{
    k = NR % 10
    if (k == 1)      $0 = substr($0, 1, 8) "-" substr($0, 9)
    else if (k == 2) $0 = tolower($0)
    else if (k == 3) $0 = substr($0, 1, 2) "." substr($0, 3, 3) "." substr($0, 6)
    if (NR % 50 == 0) $0 = substr($0, 1, 8) "_"
    print
}' >"$ids"

# A spreadsheet export: the identifiers above as the third of five fields, ";" between, CRLF;
# one name in four quoted around a ";", one address in ten quoted around a line break.
[ -f "$records" ] || awk 'BEGIN { printf "Nombre;Apellidos;NIF;Direcci\xc3\xb3n;Ciudad\r\n" }
{
    name = NR % 4 == 0 ? "\"Garc\xc3\xada; Ana\"" : "Luis"
    address = NR % 10 == 0 ? "\"C/ Mayor " NR "\r\n2\xc2\xba B\"" : "C/ Mayor " NR
    printf "%s;P\xc3\xa9rez;%s;%s;Sevilla\r\n", name, $0, address
}' "$ids" >"$records"

names=(
    "cat > /dev/null"
    "cat > file"
    "tarvido-cli --raw > /dev/null"
    "tarvido-cli --raw > file"
    "tarvido-cli, UTF-8 locale"
    "tarvido-cli --raw, mixed entries"
    "tarvido-cli --check, UTF-8 locale"
    "tarvido-cli --generate"
    "tarvido-cli --check --column=NIF"
)
# Run straight from this shell, so that no extra shell start-up is timed.
run() {
    case $1 in
    0) cat <"$digits" >/dev/null ;;
    1) cat <"$digits" >"$work/out.txt" ;;
    2) "$cli" --raw <"$digits" >/dev/null ;;
    3) "$cli" --raw <"$digits" >"$work/out.txt" ;;
    4) LC_ALL=C.UTF-8 "$cli" <"$digits" >/dev/null ;;
    5) "$cli" --raw <"$mixed" >/dev/null || [ $? -eq 1 ] ;;
    6) LC_ALL=C.UTF-8 "$cli" --check <"$ids" >/dev/null || [ $? -eq 1 ] ;;
    7) LC_ALL=C.UTF-8 "$cli" --generate="$count" --seed=1 >/dev/null ;;
    8) LC_ALL=C.UTF-8 "$cli" --check --column=NIF <"$records" >/dev/null || [ $? -eq 1 ] ;;
    esac
}

declare -A times
for _ in $(seq "$runs"); do
    for i in "${!names[@]}"; do
        start=${EPOCHREALTIME/[.,]/}
        run "$i"
        end=${EPOCHREALTIME/[.,]/}
        times[$i]+="$((end - start)) "
    done
done

declare -A medians
echo "entries: $count random 8-digit lines ($(wc -c <"$digits") bytes); medians of $runs runs"
for i in "${!names[@]}"; do
    medians[$i]=$(median "${times[$i]}")
    printf '%-34s %8.2f ms\n' "${names[$i]}" "$(awk -v t="${medians[$i]}" 'BEGIN { print t / 1000 }')"
done
echo "--raw / cat to /dev/null:      $(ratio "${medians[2]}" "${medians[0]}")x (goal: at most 4x)"
echo "--raw / cat, both to a file:   $(ratio "${medians[3]}" "${medians[1]}")x"
echo "UTF-8 locale / --raw:          $(ratio "${medians[4]}" "${medians[2]}")x (goal: at most 1.2x)"
echo "--check / default mode:        $(ratio "${medians[6]}" "${medians[4]}")x (goal: at most 2x)"
echo "--generate / default mode:     $(ratio "${medians[7]}" "${medians[4]}")x (goal: at most 2x)"

# Python takes seconds a run: fewer runs, after the others.
python_runs=3
python_times=""
for _ in $(seq "$python_runs"); do
    start=${EPOCHREALTIME/[.,]/}
    LC_ALL=C.UTF-8 python3 "$(dirname "$0")/csv_check.py" 3 ';' <"$records" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    python_times+="$((end - start)) "
done
python_median=$(median "$python_times")
echo "CSV: $count records of 5 fields ($(wc -c <"$records") bytes)"
printf '%-34s %8.2f ms (median of %d runs)\n' "Python csv module, own check" \
    "$(awk -v t="$python_median" 'BEGIN { print t / 1000 }')" "$python_runs"
echo "--column / --check on the column: $(ratio "${medians[8]}" "${medians[6]}")x (goal: at most 3x)"
echo "Python csv / --column:         $(ratio "$python_median" "${medians[8]}")x (goal: at least 20x)"

# Memory: one record of 100 MB, its checked field a quoted identifier padded with blanks.
big="$work/one-record-100MB.csv"
[ -f "$big" ] || {
    printf 'nombre;nif\r\nAna;"1234'
    head -c 100000000 /dev/zero | tr '\0' ' '
    printf '5678Z"\r\n'
} >"$big"
peak=$( { LC_ALL=C.UTF-8 /usr/bin/time -f %M "$cli" --check --column=nif <"$big" >/dev/null; } 2>&1)
echo "--column, one record of 100 MB: peak resident size $((peak / 1024)).$((peak % 1024 * 10 / 1024)) MB"
