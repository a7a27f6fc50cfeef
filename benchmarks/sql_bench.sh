#!/usr/bin/env bash
# The database extensions on 1,000,000 identifiers: in PostgreSQL 15 (a server of its own, as
# the tests start it), count(*) WHERE nif_valid(x) against a PL/pgSQL function written the
# usual way, and COPY into a nif column against COPY into a text column; in SQLite, the same
# count against a Python function registered with create_function. Best of three runs each.
#   sql_bench.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
cli=$build/bin/tarvido-cli
source "$here/../tests/sql/postgresql-server.sh" "$build/sql-bench" "$build/sql/postgresql/tarvido.so" \
    "$here/../sql/postgresql"
# In the server's scratch folder, which it reads and the end of the run removes.
ids=$TMPDIR/ids.txt
valid_ids=$TMPDIR/valid-ids.txt
# Valid identifiers of every kind, for COPY; for the counts, every other one with a wrong last
# character.
for kind in dni nie klm entity; do
    "$cli" --generate=250000 --kind=$kind --seed=1
done >"$valid_ids"
awk 'NR % 2 { print; next } { print substr($0, 1, 8) (substr($0, 9) == "A" ? "B" : "A") }' \
    "$valid_ids" >"$ids"
chmod 644 "$ids" "$valid_ids"

# best_of_three SQL: the fastest of three runs, in milliseconds.
best_of_three() {
    local best=
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        "${PSQL[@]}" -d bench -c "$1" >/dev/null || exit 1
        end=$(date +%s%N)
        local ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

"${PSQL[@]}" -c "CREATE DATABASE bench"
"${PSQL[@]}" -d bench -c "CREATE EXTENSION tarvido" -f "$here/nif_plpgsql.sql" \
    -c "CREATE TABLE ids (x text)" -c "\\copy ids FROM '$ids'" -c "VACUUM ANALYZE ids" \
    -c "CREATE UNLOGGED TABLE as_text (x text)" -c "CREATE UNLOGGED TABLE as_nif (x nif)"
# One process, no parallel workers: the functions' own cost.
set_serial="SET max_parallel_workers_per_gather = 0;"
valid=$(best_of_three "$set_serial SELECT count(*) FROM ids WHERE nif_valid(x)")
plpgsql=$(best_of_three "$set_serial SELECT count(*) FROM ids WHERE plpgsql_nif_valid(x)")
copy_text=$(best_of_three "TRUNCATE as_text; COPY as_text FROM '$valid_ids'")
copy_nif=$(best_of_three "TRUNCATE as_nif; COPY as_nif FROM '$valid_ids'")
counts=$("${PSQL[@]}" -d bench -At -c "SELECT count(*) FILTER (WHERE nif_valid(x)),
    count(*) FILTER (WHERE plpgsql_nif_valid(x)), count(*) FROM ids")

sqlite=$(/usr/bin/python3 - "$ids" "$build/sql/sqlite/tarvido.so" <<'EOF_PYTHON'
import re, sqlite3, sys, time
LETTERS = "TRWAGMYFPDXBNJZSQVHLCKE"
SEPARATORS = re.compile(r"[\s.-]")
PERSON = re.compile(r"^([XYZKLM]?)([0-9]{7,8})([A-Z])$")
COMPANY = re.compile(r"^([ABCDEFGHJNPQRSUVW])([0-9]{7})([0-9A-J])$")
# DNI and NIE only, the shortest way.
def python_dni_nie_valid(x):
    clean = x.replace("-", "").replace(" ", "").upper()
    if len(clean) != 9:
        return False
    digits = "XYZ".find(clean[0])
    digits = (str(digits) if digits >= 0 else clean[0]) + clean[1:8]
    return digits.isdigit() and LETTERS[int(digits) % 23] == clean[8]
# Every kind, as such functions are usually written: regular expressions and the control sum.
def python_nif_valid(x):
    clean = SEPARATORS.sub("", x).upper()
    match = PERSON.match(clean)
    if match:
        first, digits, letter = match.groups()
        if first in ("X", "Y", "Z"):
            digits = str("XYZ".index(first)) + digits
        elif (first == "") != (len(digits) == 8):
            return False
        return LETTERS[int(digits) % 23] == letter
    match = COMPANY.match(clean)
    if not match:
        return False
    first, digits, control = match.groups()
    total = sum(int(d) for d in digits[1::2])
    total += sum(sum(divmod(2 * int(d), 10)) for d in digits[0::2])
    check = (10 - total % 10) % 10
    return control in (str(check), "JABCDEFGHI"[check])
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(sys.argv[2])
db.create_function("python_nif_valid", 1, python_nif_valid, deterministic=True)
db.create_function("python_dni_nie_valid", 1, python_dni_nie_valid, deterministic=True)
db.execute("CREATE TABLE ids (x TEXT)")
with open(sys.argv[1]) as lines:
    db.executemany("INSERT INTO ids VALUES (?)", ((line.rstrip("\n"),) for line in lines))
def best(condition):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        db.execute(f"SELECT count(*) FROM ids WHERE {condition}").fetchone()
        times.append(time.perf_counter() - start)
    return round(min(times) * 1000)
print(best("nif_valid(x)"), best("python_nif_valid(x)"), best("python_dni_nie_valid(x)"),
      best("length(x)"))
EOF_PYTHON
)
read -r sqlite_valid sqlite_python sqlite_dni_nie sqlite_length <<<"$sqlite"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo "sql_bench: 1,000,000 identifiers (valid by nif_valid, by PL/pgSQL, all: ${counts//|/, })"
echo "PostgreSQL count(*) WHERE nif_valid(x):         $valid ms"
echo "PostgreSQL count(*) WHERE plpgsql_nif_valid(x): $plpgsql ms ($(ratio "$plpgsql" "$valid") times nif_valid's; goal: at least 10)"
echo "PostgreSQL COPY into a text column:             $copy_text ms"
echo "PostgreSQL COPY into a nif column:              $copy_nif ms ($(ratio "$copy_nif" "$copy_text") times text's; goal: at most 1.5)"
echo "SQLite count(*) WHERE nif_valid(x):             $sqlite_valid ms"
echo "SQLite count(*) WHERE python_nif_valid(x):      $sqlite_python ms ($(ratio "$sqlite_python" "$sqlite_valid") times nif_valid's; goal: at least 10)"
echo "SQLite, Python for DNI and NIE alone:           $sqlite_dni_nie ms ($(ratio "$sqlite_dni_nie" "$sqlite_valid") times nif_valid's)"
echo "SQLite count(*) WHERE length(x), for scale:     $sqlite_length ms"
