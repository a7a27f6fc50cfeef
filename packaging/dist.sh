#!/usr/bin/env bash
# Builds the downloads into dist/: the Windows zip, the Debian package of tarvido-cli, the
# offline page, the npm package, and SHA256SUMS over them. The same commit gives the same
# bytes whatever the path, the clock, the umask or the time zone: every date comes from
# SOURCE_DATE_EPOCH, the last commit's time unless the caller sets it.
#   dist.sh   (from anywhere; works on the checkout it lives in)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
# CPack gives the directories and the .deb's own members the modes that the umask leaves.
umask 022

# tarvido.exe from the same tree that the Wine tests run, so the zip holds the tested exe.
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
(cd build/win32 && cpack)
zip=build/win32/tarvido-3.0-win32.zip
# CPack stamps the files' own times and takes them in directory order.
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "$zip"

# tarvido-cli with Debian's hardening flags. They map the checkout's path to "." in any
# debug information, so the path does not reach the binary.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset deb \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build --preset deb -j "$jobs" --target tarvido-cli compressed_docs
(cd build/deb && cpack)

# The page and the npm package. Their bytes depend on their contents only.
cmake --preset web
cmake --build --preset web -j "$jobs"

rm -rf dist
mkdir dist
cp "$zip" build/deb/tarvido-cli_*.deb build/web/tarvido-3.0.html build/web/tarvido-3.0.0.tgz dist/
(cd dist && sha256sum -- *.deb *.html *.tgz *.zip >SHA256SUMS)
echo "dist.sh: wrote $(cd dist && echo *)"
