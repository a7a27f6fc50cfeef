#!/usr/bin/env bash
# Builds the downloads into dist/: the Windows zip, the Debian packages of tarvido-cli, of
# libtarvido and of the database extensions, the offline page, the npm package, the Python
# wheel, and SHA256SUMS over them. The same sources give the same bytes whatever the path, the
# clock, the umask or the time zone: every date comes from SOURCE_DATE_EPOCH, which is, unless the caller
# sets it, the last commit's time, or outside a git checkout (an export of the sources) the
# date of the newest entry in packaging/changelog.
#   dist.sh   (from anywhere; works on the sources it lives in)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    # Only this tree's own history: an export may sit inside some other checkout.
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    elif SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp); then
        echo "dist.sh: not a git checkout: dating the files from packaging/changelog" \
            "(set SOURCE_DATE_EPOCH to choose another date)"
    else
        echo "dist.sh: not a git checkout, and packaging/changelog has no date:" \
            "set SOURCE_DATE_EPOCH to the release time (seconds since 1970)" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
# CPack gives the directories and the .deb's own members the modes that the umask leaves.
umask 022

# Packages left by an earlier build would be taken for this one's. The wheel's stamp goes with
# it, or the build would take the wheel for made; its dates come from SOURCE_DATE_EPOCH, which
# the stamp does not follow.
rm -rf build/win32/packages build/web/tarvido-*.html build/web/tarvido-*.tgz \
    build/deb/python/dist build/deb/python/wheel.stamp build/sql-deb/packages

# tarvido.exe from the same tree that the Wine tests run, so the zip holds the tested exe.
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
(cd build/win32 && cpack)
# CPack stamps the files' own times and takes them in directory order.
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" build/win32/packages/*.zip

# tarvido-cli and libtarvido as Debian builds them.
JOBS=$jobs bash packaging/deb-build.sh
# The Python wheel, with the same flags; its files take their date from SOURCE_DATE_EPOCH.
cmake --build --preset deb -j "$jobs" --target tarvido_wheel

# postgresql-15-tarvido and sqlite3-tarvido, built and packed by their own script.
JOBS=$jobs bash packaging/sql-debs.sh

# The page and the npm package. Their bytes depend on their contents only.
cmake --preset web
cmake --build --preset web -j "$jobs"

rm -rf dist
mkdir dist
cp build/win32/packages/* build/deb/packages/* build/sql-deb/packages/* build/web/tarvido-*.html \
    build/web/tarvido-*.tgz build/deb/python/dist/tarvido-*.whl dist/
(cd dist && sha256sum -- *.deb *.html *.tgz *.whl *.zip >SHA256SUMS)
echo "dist.sh: wrote $(cd dist && echo *)"
