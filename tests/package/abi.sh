#!/usr/bin/env bash
# The ABI of libtarvido.so.1 against the one recorded in lib/abi/, with libabigail: a change
# that breaks programs built against the recorded one fails, and so does any other change
# until it is recorded, so that no change of the ABI goes unseen.
#   abi.sh check LIB_DIR PATH/TO/libtarvido.so.1    compare with lib/abi/libtarvido.so.1.abi
#   abi.sh record LIB_DIR PATH/TO/libtarvido.so.1   write lib/abi/libtarvido.so.1.abi anew
set -uo pipefail
mode=$1
lib_dir=$2
library=$3
baseline=$lib_dir/abi/libtarvido.so.1.abi
# Only what the exported functions reach is the interface; paths and lines stay out, so that
# the record is the same from any checkout.
options=(--exported-interfaces-only --no-corpus-path --no-comp-dir-path --no-show-locs)
case $mode in
    record)
        abidw "${options[@]}" --out-file "$baseline" "$library" || exit 1
        echo "abi.sh: recorded $baseline" ;;
    check)
        report=$(abidiff --fail-no-debug-info --no-show-locs \
            "$baseline" "$library")
        status=$?
        if [ $status -eq 0 ]; then
            echo "abi.sh: the ABI is the recorded one"
            exit 0
        fi
        echo "$report"
        # abidiff's status is a set of bits: 4 a change, 8 a function or variable gone.
        if [ $((status & 8)) -ne 0 ]; then
            echo "Test failed: libtarvido.so.1 lost what programs built against the recorded" \
                "ABI call; that takes a new SONAME"
        elif [ $((status & 4)) -ne 0 ]; then
            echo "Test failed: the ABI differs from the recorded one (above). A change that" \
                "breaks callers takes a new SONAME; a compatible one, such as a new function," \
                "is recorded with: tests/package/abi.sh record lib $library"
        else
            echo "Test failed: abidiff could not compare (status $status)"
        fi
        exit 1 ;;
    *) echo "usage: abi.sh check|record LIB_DIR LIBRARY" >&2; exit 2 ;;
esac
