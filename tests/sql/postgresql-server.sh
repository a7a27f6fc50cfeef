# Sourced by the PostgreSQL tests: a PostgreSQL 15 server of their own, in WORK_DIR under the
# build tree, that listens on a socket there and on no TCP port, and is stopped when the
# sourcing script ends, however it ends.
#
# PostgreSQL 15 reads extensions only from its own share and lib folders, found beside its
# programs. So that nothing of the system changes, the test builds a private copy of the
# server's folders in WORK_DIR/root: copies of initdb, pg_ctl and postgres, links to every
# file of the installed share and lib folders, and the extension's own files beside them.
# All of WORK_DIR goes when the script ends, but for what it names in KEEP_ON_FAILURE when it
# fails.
#
#   source postgresql-server.sh WORK_DIR MODULE SQL_DIR
# then $PSQL runs psql as the superuser, $SERVER_SOCKET and $SERVER_PORT name the server.
work_dir=$(realpath -m "$1")
module=$(realpath "$2")
sql_dir=$(realpath "$3")
pg_config=/usr/lib/postgresql/15/bin/pg_config
system_bin=$($pg_config --bindir)
system_share=$($pg_config --sharedir)
system_lib=$($pg_config --pkglibdir)

root=$work_dir/root
data=$work_dir/data
SERVER_SOCKET=$work_dir/socket
SERVER_PORT=5432
export PGHOST=$SERVER_SOCKET PGPORT=$SERVER_PORT PGUSER=postgres PGDATABASE=postgres
export TMPDIR=$work_dir/tmp
PSQL=("$system_bin/psql" -X -q -v ON_ERROR_STOP=1)

# The server refuses to run as root: then it runs as the system's postgres user.
as_server_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_server_user=(setpriv --reuid=postgres --regid=postgres --init-groups --reset-env --)
fi

stop_server() {
    local status=$?
    if [ -f "$data/postmaster.pid" ]; then
        "${as_server_user[@]}" "$root$system_bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null
    fi
    if [ $status -ne 0 ] && [ -n "${KEEP_ON_FAILURE:-}" ]; then
        find "$work_dir" -mindepth 1 -maxdepth 1 ! -name "$KEEP_ON_FAILURE" -exec rm -rf {} +
    else
        rm -rf "$work_dir"
    fi
    return $status
}
trap stop_server EXIT
trap 'exit 1' INT TERM HUP

# A socket path longer than this does not fit in sockaddr_un.
if [ ${#SERVER_SOCKET} -gt 100 ]; then
    echo "postgresql-server.sh: the socket path $SERVER_SOCKET is too long for a Unix socket:" \
        "build in a shorter path" >&2
    exit 1
fi

# A run killed outright (a time-out's SIGKILL) could not stop its server: this one does.
if [ -f "$data/postmaster.pid" ] && [ -x "$root$system_bin/pg_ctl" ]; then
    "${as_server_user[@]}" "$root$system_bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null
fi
rm -rf "$work_dir"
mkdir -p "$root$system_bin" "$root$system_share/extension" "$root$system_lib" "$SERVER_SOCKET" \
    "$TMPDIR"
for program in initdb pg_ctl postgres; do
    cp "$system_bin/$program" "$root$system_bin/"
done
for entry in "$system_share"/* "$system_share"/extension/* "$system_lib"/*; do
    [ -e "$root$entry" ] || ln -s "$entry" "$root$entry"
done
cp "$module" "$root$system_lib/tarvido.so"
cp "$sql_dir"/tarvido.control "$sql_dir"/tarvido--*.sql "$root$system_share/extension/"
chmod 700 "$SERVER_SOCKET"
if [ ${#as_server_user[@]} -gt 0 ]; then
    chown postgres: "$SERVER_SOCKET" "$TMPDIR"
    if ! "${as_server_user[@]}" test -r "$root$system_lib/tarvido.so"; then
        echo "postgresql-server.sh: the postgres user cannot read $work_dir" >&2
        exit 1
    fi
    chown postgres: "$work_dir"
fi

if ! "${as_server_user[@]}" "$root$system_bin/initdb" -D "$data" -U postgres --auth=trust \
    -E UTF8 --locale=C.UTF-8 --lc-collate=C >"$work_dir/initdb.log" 2>&1; then
    cat "$work_dir/initdb.log" >&2
    exit 1
fi
if ! "${as_server_user[@]}" "$root$system_bin/pg_ctl" -D "$data" -l "$work_dir/server.log" -w -t 300 \
    -o "-c listen_addresses='' -k '$SERVER_SOCKET' -p $SERVER_PORT -c fsync=off" start >/dev/null; then
    cat "$work_dir/server.log" >&2
    exit 1
fi
