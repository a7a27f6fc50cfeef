#!/usr/bin/env bash
# The Debian packages of libtarvido, from a build tree configured for Debian's paths:
# libtarvido1 (the shared library, with its shlibs, symbols and ldconfig trigger) and
# libtarvido-dev (what building against it takes). CPack would add maintainer scripts that run
# ldconfig, which Debian replaced with the trigger, so these are laid out here and built with
# dpkg-deb. The bytes depend on the files and SOURCE_DATE_EPOCH only.
#   library-debs.sh BUILD_DIR OUT_DIR   (from the top of the sources)
set -euo pipefail
build=$1
out=$2
: "${SOURCE_DATE_EPOCH:?library-debs.sh: SOURCE_DATE_EPOCH must be set}"
version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
arch=$(dpkg --print-architecture)
maintainer=$(dpkg-parsechangelog -l packaging/changelog -S Maintainer)
# dpkg-shlibdeps wants the packages' trees where debhelper puts them, beside a debian/control.
top=$(realpath "$build")/library-debs
work=$top/debian
rm -rf "$top"
mkdir -p "$work" "$out"

# stage PACKAGE COMPONENT: the component's files under $work/PACKAGE, stripped as Debian's
# own packages are, with the package's copyright and changelog.
stage() {
    local root=$work/$1
    DESTDIR=$root cmake --install "$build" --prefix /usr --component "$2" >/dev/null
    find "$root" -type f -name '*.so.*' -exec strip --remove-section=.comment \
        --remove-section=.note --strip-unneeded {} +
    find "$root" -type f -name '*.a' -exec strip --strip-debug --remove-section=.comment \
        --remove-section=.note --enable-deterministic-archives --remove-section='.gnu.lto_*' \
        --remove-section='.gnu.debuglto_*' {} +
    install -d "$root/usr/share/doc/$1"
    install -m 644 "$build/packaging/copyright" "$build/packaging/changelog.gz" \
        "$root/usr/share/doc/$1/"
}

# control PACKAGE SECTION DEPENDS SUMMARY: DEBIAN/control, and md5sums of every file.
control() {
    local root=$work/$1
    mkdir -p "$root/DEBIAN"
    (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
    {
        echo "Package: $1"
        echo "Version: $version"
        echo "Architecture: $arch"
        echo "Multi-Arch: same"
        echo "Maintainer: $maintainer"
        echo "Installed-Size: $(bash packaging/installed-size.sh "$root/usr")"
        echo "Depends: $3"
        echo "Section: $2"
        echo "Priority: optional"
        echo "Description: $4"
        cat
    } >"$root/DEBIAN/control"
}

# build PACKAGE: the .deb, with every file dated SOURCE_DATE_EPOCH.
build_deb() {
    local root=$work/$1
    find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${1}_${version}_$arch.deb" >/dev/null
}

stage libtarvido1 lib
library=$(cd "$work/libtarvido1" && find usr -name 'libtarvido.so.1')
printf 'Source: tarvido\n\nPackage: libtarvido1\nArchitecture: any\n' >"$work/control"
libc_depends=$(cd "$top" && dpkg-shlibdeps -O "debian/libtarvido1/$library" |
    sed -n 's/^shlibs:Depends=//p')
control libtarvido1 libs "$libc_depends" "check letters of Spanish DNI numbers, as a C library" <<'TEXT'
 libtarvido gives any program that can call C the answers of the Tarvido
 window and of tarvido-cli: the check letter of a Spanish national identity
 number (DNI), what the window shows for an entry, the verdict on a whole DNI,
 NIE, K, L or M personal NIF or company NIF, and random valid identifiers for
 test data, the same ones for the same seed.
 .
 This package holds the shared library.
TEXT
echo "libtarvido 1 libtarvido1 (>= $version)" >"$work/libtarvido1/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$work/libtarvido1/DEBIAN/triggers"
# The symbols file that the sources keep, which must list what the library exports: a new
# function has to be added there, with the version that brought it.
dpkg-gensymbols -q -c4 -plibtarvido1 -v"$version" -P"$work/libtarvido1" -e"$work/libtarvido1/$library" \
    -Ipackaging/libtarvido1.symbols -O"$work/libtarvido1/DEBIAN/symbols"
chmod 644 "$work"/libtarvido1/DEBIAN/*
build_deb libtarvido1

stage libtarvido-dev dev
control libtarvido-dev libdevel "libtarvido1 (= $version)" \
    "check letters of Spanish DNI numbers, as a C library (development files)" <<'TEXT'
 libtarvido gives any program that can call C the answers of the Tarvido
 window and of tarvido-cli: the check letter of a Spanish national identity
 number (DNI), what the window shows for an entry, the verdict on a whole DNI,
 NIE, K, L or M personal NIF or company NIF, and random valid identifiers for
 test data, the same ones for the same seed.
 .
 This package holds the header tarvido.h and its manual page, the static
 library, and the files for pkg-config and CMake's find_package(Tarvido).
TEXT
chmod 644 "$work"/libtarvido-dev/DEBIAN/*
build_deb libtarvido-dev
