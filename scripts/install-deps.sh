#!/usr/bin/env bash
# Installs the Debian packages that a target needs, and only those that are missing.
# Usage: install-deps.sh GROUP...
#   (groups: install, build, bench, fuzz, win32, wine, screenshot, dist, release, browser,
#    browser-test, web, python, python-bench, sql)
set -euo pipefail

packages_for() {
    case "$1" in
        # libsqlite3-dev: make install adds the SQLite extension where sqlite3ext.h is.
        install) echo "cmake make g++ gcc libsqlite3-dev" ;;
        # pkgconf and abigail-tools: the tests build against the installed libtarvido and
        # compare its ABI with the recorded one.
        build) echo "cmake make g++ gcc binutils libgtest-dev libbenchmark-dev locales python3 time pkgconf abigail-tools" ;;
        # callgrind counts the CSV benchmark's instructions.
        bench) echo "valgrind" ;;
        fuzz) echo "clang libclang-rt-14-dev" ;;
        # python3-pefile: the tests read the exes' version resources.
        win32) echo "cmake make g++-mingw-w64-i686 python3-pefile" ;;
        # x11-utils: make run checks the display, and waits for the window, with its tools;
        # python3: it learns when the reader of its output has gone.
        wine) echo "wine wine32:i386 xvfb fonts-wine locales x11-utils python3" ;;
        screenshot) echo "wine wine32:i386 xvfb fonts-wine imagemagick" ;;
        dist) echo "git dpkg-dev file strip-nondeterminism" ;;
        release) echo "lintian man-db unzip" ;;
        # make run without a display: a VNC server, its password tool, and noVNC's page.
        browser) echo "tigervnc-standalone-server tigervnc-tools websockify novnc" ;;
        # esbuild: the web tests bundle the npm package with it, as a web site would.
        browser-test) echo "chromium python3-websocket iproute2 esbuild" ;;
        # The page and the npm package: emscripten brings clang, lld, binaryen, Node.js and
        # node-acorn; tar and gzip pack the package.
        web) echo "cmake make emscripten tar gzip" ;;
        # The Python module: its headers, and what its tests run it in and beside.
        python) echo "python3 python3-dev python3-venv python3-pandas python3-mypy binutils" ;;
        python-bench) echo "python3-stdnum python3-pandas" ;;
        # The database extensions: the server and its headers, SQLite's command and headers,
        # and Debian's Python, whose sqlite3 module loads extensions.
        sql) echo "postgresql-15 postgresql-server-dev-15 sqlite3 libsqlite3-dev python3" ;;
        *) echo "install-deps.sh: unknown group '$1'" >&2; exit 2 ;;
    esac
}

# Without apt-get and dpkg nothing can be installed here. make install needs only CMake, make,
# a C++ compiler and a C compiler (which links the library): look for those. For any other
# group, name what it needs and go on.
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
            command -v "${CC:-cc}" >/dev/null ||
                missing+=("${CC:-cc} (a C compiler; CC names another)")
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
