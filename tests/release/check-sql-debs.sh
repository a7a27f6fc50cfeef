#!/usr/bin/env bash
# The Debian packages of the database extensions: their fields and files, and the packaged
# files at work: the pg_regress suite on the packaged PostgreSQL module and script (in a server
# of the test's own), and the sqlite3 command on the packaged SQLite module.
#   check-sql-debs.sh DIST_DIR VERSION SQL_TESTS_DIR WORK_DIR
set -uo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/common.sh"
dist=$1
version=$2
sql_tests=$3
work=$4
arch=$(dpkg --print-architecture)
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# check_package NAME DEPENDS FILES: the fields and the files, owners and modes.
check_package() {
    local deb=$dist/$1_${version}_$arch.deb
    check_equal "$1: package, version, architecture and section" \
        "$(dpkg-deb -f "$deb" Package Version Architecture Section | tr '\n' ' ')" \
        "Package: $1 Version: $version Architecture: $arch Section: database "
    check "$1: Depends ($(dpkg-deb -f "$deb" Depends)) starts with \"$2\"" \
        grep -q "^$2" <<<"$(dpkg-deb -f "$deb" Depends)"
    check_equal "$1: files in the package" \
        "$(dpkg-deb -c "$deb" | awk '$6 != "./" && $6 !~ /\/$/ {print $1, $2, $6}' | sort -k3)" "$3"
    dpkg-deb -x "$deb" "$work/$1"
}

check_package postgresql-15-tarvido "postgresql-15, libc6" \
    "-rw-r--r-- root/root ./usr/lib/postgresql/15/lib/tarvido.so
-rw-r--r-- root/root ./usr/share/doc/postgresql-15-tarvido/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/postgresql-15-tarvido/copyright
-rw-r--r-- root/root ./usr/share/lintian/overrides/postgresql-15-tarvido
-rw-r--r-- root/root ./usr/share/postgresql/15/extension/tarvido--$version.sql
-rw-r--r-- root/root ./usr/share/postgresql/15/extension/tarvido.control"
check_package sqlite3-tarvido "libc6" \
    "-rw-r--r-- root/root ./usr/lib/sqlite3/tarvido.so
-rw-r--r-- root/root ./usr/share/doc/sqlite3-tarvido/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/sqlite3-tarvido/copyright"

for module in "$work"/postgresql-15-tarvido/usr/lib/postgresql/15/lib/tarvido.so \
    "$work"/sqlite3-tarvido/usr/lib/sqlite3/tarvido.so; do
    check_equal "${module#"$work"/}: needs libc alone" \
        "$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')" "libc.so.6 "
done
check_equal "sqlite3-tarvido: its one exported symbol is the entry point" \
    "$(nm -D --defined-only "$work"/sqlite3-tarvido/usr/lib/sqlite3/tarvido.so | awk '{print $3}' |
        grep -v '^sqlite3_api$')" sqlite3_tarvido_init
check "postgresql-15-tarvido: the pg_regress suite on the packaged files" \
    bash "$sql_tests/pg_regress.sh" "$work/server" \
    "$work"/postgresql-15-tarvido/usr/lib/postgresql/15/lib/tarvido.so \
    "$work"/postgresql-15-tarvido/usr/share/postgresql/15/extension \
    nif_type nif_functions nif_index nif_copy nif_parallel nif_random_text nif_owner nif_encoding
check "sqlite3-tarvido: sqlite3 with .load on the packaged module" \
    bash "$sql_tests/sqlite_cli.sh" "$work"/sqlite3-tarvido/usr/lib/sqlite3/tarvido.so
exit $failed
