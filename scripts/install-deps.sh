#!/usr/bin/env bash
# Installs the Debian packages that a target needs, and only those that are missing.
# Usage: install-deps.sh GROUP...
#   (groups: install, build, bench, fuzz, win32, wine, screenshot, dist, release, browser,
#    browser-test, web)
set -euo pipefail

packages_for() {
    case "$1" in
        install) echo "cmake make g++" ;;
        build) echo "cmake make g++ libgtest-dev libbenchmark-dev locales python3 time" ;;
        # callgrind counts the CSV benchmark's instructions.
        bench) echo "valgrind" ;;
        fuzz) echo "clang libclang-rt-14-dev" ;;
        win32) echo "cmake make g++-mingw-w64-i686" ;;
        # x11-utils: make run checks the display, and waits for the window, with its tools.
        wine) echo "wine wine32:i386 xvfb fonts-wine locales x11-utils" ;;
        screenshot) echo "wine wine32:i386 xvfb fonts-wine imagemagick" ;;
        dist) echo "git dpkg-dev file strip-nondeterminism" ;;
        release) echo "lintian man-db unzip" ;;
        # make run without a display: a VNC server, its password tool, and noVNC's page.
        browser) echo "tigervnc-standalone-server tigervnc-tools websockify novnc" ;;
        browser-test) echo "chromium python3-websocket iproute2" ;;
        # The page and the npm package: emscripten brings clang, lld, binaryen, Node.js and
        # node-acorn; tar and gzip pack the package.
        web) echo "cmake make emscripten tar gzip" ;;
        *) echo "install-deps.sh: unknown group '$1'" >&2; exit 2 ;;
    esac
}

# Without apt-get and dpkg nothing can be installed here. make install needs only CMake, make
# and a C++ compiler: look for those. For any other group, name what it needs and go on.
if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    missing=()
    others=()
    for group in "$@"; do
        if [ "$group" = install ]; then
            for command in cmake make; do
                command -v "$command" >/dev/null || missing+=("$command")
            done
            command -v "${CXX:-c++}" >/dev/null ||
                missing+=("${CXX:-c++} (a C++20 compiler; CXX names another)")
        else
            others+=($(packages_for "$group"))
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "install-deps.sh: missing, and no apt-get or dpkg here to install it:" \
            "${missing[*]}" >&2
        exit 1
    fi
    if [ ${#others[@]} -gt 0 ]; then
        echo "install-deps.sh: no apt-get or dpkg here, so nothing is installed;" \
            "this needs what these Debian packages hold: ${others[*]}" >&2
    fi
    exit 0
fi

is_installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

wanted=()
for group in "$@"; do
    for package in $(packages_for "$group"); do
        wanted+=("$package")
    done
done

missing=()
needs_i386=no
for package in "${wanted[@]}"; do
    is_installed "$package" && continue
    [[ " ${missing[*]} " == *" $package "* ]] && continue
    missing+=("$package")
    [[ "$package" == *:i386 ]] && needs_i386=yes
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
else
    echo "install-deps.sh: missing Debian packages: ${missing[*]}" >&2
    echo "install-deps.sh: run as root (or with sudo): apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "install-deps.sh: installing ${missing[*]}"
if [ "$needs_i386" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
# Other jobs may be running apt at the same time: wait for its lock rather than fail.
apt_get=("${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600)
if ! { "${apt_get[@]}" update -q && "${apt_get[@]}" install -y -q "${missing[@]}"; }; then
    echo "install-deps.sh: could not install: ${missing[*]}" >&2
    exit 1
fi
