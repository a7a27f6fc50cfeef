#!/usr/bin/env bash
# lintian on the packages, pedantic, with informational tags counted too: the packages are to
# be clean. lintian leaves scratch folders in TMPDIR, so it gets one of its own, removed after.
#   lintian.sh DIST_DIR SCRATCH_DIR
set -uo pipefail
dist=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    "$dist"/*.deb
