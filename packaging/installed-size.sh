#!/usr/bin/env bash
# The Installed-Size of a package's tree, in KiB, counted as dpkg-gencontrol counts it: each
# file's size rounded up to a KiB, and one KiB for every directory and link. It follows the
# files alone, never the filesystem they are built on, so that the packages stay reproducible.
#   installed-size.sh TREE
set -euo pipefail
find "$1" \( -type f -printf '%s\n' \) -o -printf 'other\n' |
    awk '{ size += $1 == "other" ? 1 : int(($1 + 1023) / 1024) } END { print size }'
