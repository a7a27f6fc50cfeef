#!/usr/bin/env bash
# The PostgreSQL extension's functions and type against tarvido-cli on a large corpus
# (against_cli.py), in a server of the test's own (postgresql-server.sh).
#   postgresql_against_cli.sh WORK_DIR MODULE SQL_DIR TARVIDO_CLI
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/postgresql-server.sh" "$1" "$2" "$3"
"${PSQL[@]}" -c "CREATE DATABASE corpus" &&
    PGDATABASE=corpus "${PSQL[@]}" -c "CREATE EXTENSION tarvido" &&
    PGDATABASE=corpus /usr/bin/python3 "$here/against_cli.py" postgresql "$4"
