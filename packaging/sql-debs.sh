#!/usr/bin/env bash
# Builds the Debian packages of the database extensions with dpkg-deb: postgresql-15-tarvido
# (the nif type for PostgreSQL 15) and sqlite3-tarvido (the SQLite functions), into
# build/sql-deb/packages. dist.sh calls it with SOURCE_DATE_EPOCH, TZ and the umask set; the
# bytes depend on the sources alone.
#   sql-debs.sh   (from anywhere; works on the sources it lives in)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
: "${SOURCE_DATE_EPOCH:?sql-debs.sh: set SOURCE_DATE_EPOCH (dist.sh does)}"
build=build/sql-deb
pg_config=/usr/lib/postgresql/15/bin/pg_config

# The PostgreSQL module takes pg_config's flags itself; the rest Debian's hardening flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DTARVIDO_TESTS=OFF -DTARVIDO_MAP_SOURCE_PATH=ON \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs" --target tarvido_postgresql tarvido_sqlite
version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
arch=$(dpkg --print-architecture)
maintainer=$(dpkg-parsechangelog -l packaging/changelog -S Maintainer)
rm -rf "$build/stage" "$build/packages"
mkdir -p "$build/packages"

# The Depends that the libraries of a staged file need, as dpkg-shlibdeps finds them.
shared_library_depends() {
    local scratch=$build/stage/shlibdeps file
    file=$(realpath "$1")
    mkdir -p "$scratch/debian"
    touch "$scratch/debian/control"
    (cd "$scratch" && dpkg-shlibdeps -O -e"$file" 2>/dev/null) |
        sed -n 's/^shlibs:Depends=//p'
    rm -rf "$scratch"
}

# make_package NAME SECTION DEPENDS DESCRIPTION: the staged tree in $build/stage/NAME becomes
# NAME_VERSION_ARCH.deb, with the copyright and changelog of the project.
make_package() {
    local name=$1 section=$2 depends=$3 description=$4 root=$build/stage/$1
    local doc=$root/usr/share/doc/$name
    mkdir -p "$doc"
    cp "$build/packaging/copyright" "$doc/copyright"
    gzip -n -9 -c packaging/changelog >"$doc/changelog.gz"
    find "$root" -type d -exec chmod 755 {} +
    find "$root" -type f -exec chmod 644 {} +
    mkdir -p "$root/DEBIAN"
    (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
    cat >"$root/DEBIAN/control" <<EOF_CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(bash packaging/installed-size.sh "$root/usr")
Depends: $depends
Section: $section
Priority: optional
Description: $description
EOF_CONTROL
    chmod 755 "$root/DEBIAN"
    chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$root" "$build/packages/${name}_${version}_$arch.deb" \
        >/dev/null
}

# stage_module MODULE DIR: the module stripped as Debian strips its own.
stage_module() {
    mkdir -p "$2"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$2/tarvido.so" "$1"
}

pg_root=$build/stage/postgresql-15-tarvido
stage_module "$build/sql/postgresql/tarvido.so" "$pg_root$($pg_config --pkglibdir)"
mkdir -p "$pg_root$($pg_config --sharedir)/extension"
cp sql/postgresql/tarvido.control sql/postgresql/tarvido--*.sql "$pg_root$($pg_config --sharedir)/extension/"
# PostgreSQL's own layout puts the modules in .../lib/postgresql/15/lib.
mkdir -p "$pg_root/usr/share/lintian/overrides"
cat >"$pg_root/usr/share/lintian/overrides/postgresql-15-tarvido" <<EOF_OVERRIDES
# The folder for PostgreSQL 15's modules, as pg_config --pkglibdir names it.
postgresql-15-tarvido: repeated-path-segment lib [usr/lib/postgresql/15/lib/]
EOF_OVERRIDES
make_package postgresql-15-tarvido database \
    "postgresql-15, $(shared_library_depends "$pg_root$($pg_config --pkglibdir)/tarvido.so")" \
    "nif type for PostgreSQL 15: valid Spanish DNI, NIE and NIF identifiers
 The PostgreSQL extension tarvido (CREATE EXTENSION tarvido) adds the type
 nif, which holds only valid Spanish identifiers (a DNI, an NIE, a K, L or M
 personal NIF or a company NIF) and shows them in normal form, with btree and
 hash operator classes, so that a nif column can be a primary key, indexed,
 joined and grouped. The functions nif_valid, nif_reason, nif_normal and
 nif_kind give the verdicts of tarvido-cli --check (and of --check --strict),
 and dni_letter the check letter of a DNI number. The extension is trusted:
 the owner of a database may create it without being a superuser."

sqlite_root=$build/stage/sqlite3-tarvido
stage_module "$build/sql/sqlite/tarvido.so" "$sqlite_root/usr/lib/sqlite3"
make_package sqlite3-tarvido database \
    "$(shared_library_depends "$sqlite_root/usr/lib/sqlite3/tarvido.so")" \
    "SQLite functions that check Spanish DNI, NIE and NIF identifiers
 A loadable extension for SQLite (.load /usr/lib/sqlite3/tarvido) with the
 functions nif_valid, nif_reason, nif_normal and nif_kind, which give the
 verdicts of tarvido-cli --check (and of --check --strict), and dni_letter,
 the check letter of a DNI number. They are deterministic and innocuous, so
 that CHECK constraints, generated columns and indexes may use them."
