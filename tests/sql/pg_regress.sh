#!/usr/bin/env bash
# The PostgreSQL extension's pg_regress suite, against a server of its own
# (postgresql-server.sh). When it fails, WORK_DIR/regress keeps pg_regress's results.
#   pg_regress.sh WORK_DIR MODULE SQL_DIR TEST...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KEEP_ON_FAILURE=regress
source "$here/postgresql-server.sh" "$1" "$2" "$3"
shift 3
regress=$("$pg_config" --pkglibdir)/pgxs/src/test/regress/pg_regress
if ! "$regress" --bindir="$system_bin" --inputdir="$here/postgresql" \
    --outputdir="$work_dir/regress" --host="$SERVER_SOCKET" --port="$SERVER_PORT" \
    --user=postgres --dbname=tarvido_regression "$@"; then
    cat "$work_dir/regress/regression.diffs"
    echo "pg_regress.sh: the results are in $work_dir/regress/results"
    exit 1
fi
