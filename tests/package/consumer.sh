#!/usr/bin/env bash
# libtarvido as another program gets it: installed with DESTDIR, then a C99 program built
# against it with -Wall -Wextra -pedantic -Werror through pkg-config and through
# find_package, shared and static, which must give tarvido-cli's answers, also from 8 threads.
# The program is tests/lib/tarvido_answers.c, the one that same_as_cli.py runs on the build's
# own libraries.
#   consumer.sh BUILD_DIR WORK_DIR TARVIDO_CLI
set -uo pipefail
export LC_ALL=C.UTF-8
here=$(dirname "$0")
source "$here/../release/common.sh"
build=$1
work=$2
cli=$3
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/stage cmake --install "$build" --prefix /usr/local >/dev/null || exit 1
prefix=$work/stage/usr/local
pc_file=$(find "$prefix" -name tarvido.pc)
libdir=$(dirname "$(dirname "$pc_file")")
export PKG_CONFIG_PATH=$(dirname "$pc_file")
strict_c=(-std=c99 -Wall -Wextra -pedantic -Werror)

# Through pkg-config, as the README says; and from a copy of the prefix elsewhere, since the
# .pc file finds the prefix from its own place.
check "pkg-config build" cc "${strict_c[@]}" -pthread "$here/../lib/tarvido_answers.c" \
    $(pkg-config --cflags --libs tarvido) -o "$work/consumer-pkg-config"
check "the program needs libtarvido.so.1" \
    bash -c 'readelf -d "$1" | grep -q "(NEEDED).*\[libtarvido.so.1\]"' _ "$work/consumer-pkg-config"
cp -a "$prefix" "$work/moved"
moved_include=$(PKG_CONFIG_PATH=${PKG_CONFIG_PATH/$prefix/$work/moved} pkg-config --cflags tarvido |
    sed 's/^-I//; s/ *$//')
check_equal "pkg-config --cflags in a moved prefix" "$(realpath "$moved_include")" "$work/moved/include"
check_equal "pkg-config --modversion" "$(pkg-config --modversion tarvido)" "3.0.0"

# Through find_package, from the moved prefix, with a C compiler alone.
if cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/moved" >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1; then
    for linkage in shared static; do
        check "find_package: consumer-$linkage needs no C++ runtime" \
            bash -c '! readelf -d "$1" | grep -q "NEEDED.*libstdc++"' _ "$work/cmake/consumer-$linkage"
    done
    check "the static build needs no libtarvido.so.1" \
        bash -c '! readelf -d "$1" | grep -q "libtarvido"' _ "$work/cmake/consumer-static"
else
    echo "Test failed: a project with find_package(Tarvido 3.0):"
    tail -n 20 "$work/cmake.log"
    failed=1
fi
for version in 2.0 4.0; do
    check "find_package(Tarvido $version) refuses version 3" \
        bash -c '! cmake -S "$1" -B "$2" -DCMAKE_PREFIX_PATH="$3" -DTARVIDO_WANTED="$4" >/dev/null 2>&1' \
        _ "$here/consumer" "$work/cmake-$version" "$prefix" "$version"
done

programs=("$work/consumer-pkg-config" "$work/cmake/consumer-shared" "$work/cmake/consumer-static")
# same DESCRIPTION INPUT CLI_ARGUMENTS CONSUMER_ARGUMENTS: every build of the program, alone and
# in 8 threads, prints for INPUT (printf escapes) what tarvido-cli prints.
same() {
    local description=$1 input=$2 expected program threads
    read -ra cli_arguments <<<"$3"
    read -ra consumer_arguments <<<"$4"
    expected=$(printf "$input" | "$cli" "${cli_arguments[@]}")
    for program in "${programs[@]}"; do
        for threads in 1 8; do
            check_equal "$description: ${program##*/} in $threads threads" \
                "$(printf "$input" | LD_LIBRARY_PATH=$libdir "$program" --threads=$threads \
                    "${consumer_arguments[@]}")" "$expected"
        done
    done
}

entries='12345678\n1234567\n12345\n1234567x\n$BC614E\n-1234567\n\n 12345678\n0x1F\n'
utf8='\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96\xef\xbc\x97\n12345\xc3\xb1\n1234\xff\n'
cp1252='12345\xed\n1234567\xf1\n\xa012345678\n'
ids='12345678Z\nx1234567l\n12345678A\nES 1234-5678 z\nX1234567L\nY0000000Z\nK1234567L\n'
ids+='A58818501\nA5881850A\nN0032484H\nN00324848\nB12345678\n\n1234567\n12345678Z\xc3\xa9\n'
ids+='\xe2\x80\x9312345678Z\n12345678\xe2\x80\x93Z\n'
ids_cp1252='12345678\x96Z\n12345678\xe9\nX1234567L\xa0\n'
same "entries, UTF-8" "$entries$utf8" "" "entry"
same "entries, Windows-1252" "$entries$cp1252" "--raw" "entry cp1252"
same "identifiers, UTF-8" "$ids" "--check" "check"
same "identifiers, strict" "$ids" "--check --strict" "check strict"
same "identifiers, Windows-1252" "$ids$ids_cp1252" "--check --raw" "check cp1252"
same "identifiers, strict Windows-1252" "$ids$ids_cp1252" "--check --strict --raw" "check strict cp1252"
for kind in dni nie klm entity; do
    for seed in 0 1 18446744073709551615; do
        same "generated, $kind, seed $seed" "" "--generate=20 --kind=$kind --seed=$seed" \
            "generate $kind $seed 20"
    done
done
exit $failed
