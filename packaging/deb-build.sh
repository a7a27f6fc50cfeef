#!/usr/bin/env bash
# Builds build/deb as Debian builds a package: tarvido-cli and libtarvido with Debian's
# hardening flags, its link-time optimisation and -O3 (the native build's level, with which the
# packaged tarvido-cli keeps the native one's speed), the library in Debian's multiarch folder,
# then the .debs into build/deb/packages. make dist and make bench both build it here.
#   deb-build.sh   (from the top of the sources; JOBS and SOURCE_DATE_EPOCH from the caller)
set -euo pipefail
jobs=${JOBS:-$(nproc)}
: "${SOURCE_DATE_EPOCH:?deb-build.sh: SOURCE_DATE_EPOCH must be set}"
rm -rf build/deb/packages
# The build maps the source path to "." in any debug information itself, since
# dpkg-buildflags leaves that out for some paths.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all optimize=+lto"
export DEB_CXXFLAGS_MAINT_APPEND="-O3 -DNDEBUG" DEB_CFLAGS_MAINT_APPEND="-O3 -DNDEBUG"
cmake --preset deb \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
cmake --build --preset deb -j "$jobs" --target tarvido-cli compressed_docs tarvido_shared \
    tarvido_static
(cd build/deb && cpack)
bash packaging/library-debs.sh build/deb build/deb/packages
