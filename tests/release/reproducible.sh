#!/usr/bin/env bash
# Builds the release twice more, from two copies of the sources at paths of different lengths,
# one with blanks in it, under different umasks and time zones, and wants the bytes of dist/
# both times.
#   reproducible.sh SOURCE_DIR WORK_DIR DIST_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"
source_dir=$1
work=$2
dist=$3
# The date that make dist used.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)} || exit 1

# build_copy DIR UMASK TZ
build_copy() {
    rm -rf "$1"
    copy_sources "$source_dir" "$1"
    if ! (cd "$1" && umask "$2" && TZ=$3 SOURCE_DATE_EPOCH=$epoch bash packaging/dist.sh) \
        >"$1.log" 2>&1; then
        echo "Test failed: make dist in $1 (umask $2, TZ=$3):"
        tail -n 40 "$1.log"
        exit 1
    fi
}

short=$work/a
# Blanks are where dpkg-buildflags stops mapping the path out of the debug information.
long="$work/a much longer directory name/and a subdirectory"
build_copy "$short" 022 UTC
build_copy "$long" 027 America/Los_Angeles
for file in $(cd "$dist" && ls); do
    check "$file from $short is the one in dist/" cmp "$dist/$file" "$short/dist/$file"
    check "$file from $long is the one in dist/" cmp "$dist/$file" "$long/dist/$file"
done
exit $failed
