#!/usr/bin/env bash
# The SQLite extension in Debian's sqlite3 command, loaded with .load: each function, NULLs,
# numbers, the errors, and a table whose CHECK refuses an invalid row.
#   sqlite_cli.sh MODULE
set -uo pipefail
module=$1
# .load takes the name without .so, and finds the entry point sqlite3_tarvido_init from it.
got=$(sqlite3 -batch -bail :memory: 2>&1 <<EOF_SQL
.load ${module%.so}
.mode list
.separator |
.nullvalue NULL
SELECT nif_valid('x-2482300-w'), nif_valid('12345678A'), nif_valid('A5881850A', 1), nif_valid(NULL);
SELECT nif_reason('12345678A'), nif_reason('A5881850A'), nif_reason('A5881850A', 1), nif_reason('');
SELECT nif_normal('es 12.345.678-z'), nif_normal('123'), nif_kind('z1234567r'), nif_kind('I1234567A');
SELECT dni_letter(12345678), dni_letter('99999999'), dni_letter(0), dni_letter(NULL);
SELECT nif_valid(1234567), nif_normal(1234567 || 'L'), nif_reason(12345678);
CREATE TABLE customers (nif TEXT CHECK (nif_valid(nif)),
                        normal TEXT GENERATED ALWAYS AS (nif_normal(nif)) VIRTUAL);
CREATE UNIQUE INDEX customers_by_normal ON customers (nif_normal(nif));
INSERT INTO customers (nif) VALUES ('12345678-z'), ('x2482300w');
SELECT nif, normal FROM customers ORDER BY normal;
.bail off
INSERT INTO customers (nif) VALUES ('ES 12345678Z');
INSERT INTO customers (nif) VALUES ('12345678A');
SELECT dni_letter(100000000);
SELECT dni_letter(-1);
SELECT dni_letter(1.5);
SELECT count(*) FROM customers;
EOF_SQL
)
expected='1|0|0|NULL
wrong-check-character|NULL|wrong-control-type|empty
12345678Z|NULL|nie|NULL
Z|R|T|NULL
0|01234567L|wrong-length
12345678-z|12345678Z
x2482300w|X2482300W
Runtime error near line 16: UNIQUE constraint failed: index '"'"'customers_by_normal'"'"' (19)
Runtime error near line 17: CHECK constraint failed: nif_valid(nif) (19)
Runtime error near line 18: dni_letter: 100000000 is out of range: a DNI number is 0 to 99999999
Runtime error near line 19: dni_letter: -1 is out of range: a DNI number is 0 to 99999999
Runtime error near line 20: dni_letter: the argument is not a whole number
2'
if [ "$got" != "$expected" ]; then
    echo "Test failed: sqlite3 with .load tarvido"
    diff <(echo "$expected") <(echo "$got")
    exit 1
fi
