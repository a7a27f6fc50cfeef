#!/usr/bin/env bash
# Runs the command-line tests that write files with an empty temporary folder of their own, and
# fails if anything is left in it.
# Usage: leaves-nothing.sh CLI_TESTS FOLDER
set -euo pipefail
tests=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT
TEST_TMPDIR=$folder TMPDIR=$folder "$tests" \
    --gtest_filter='TarvidoCli.UsageError*:TarvidoCli.*ReportWriteErrors:TarvidoCli.ReportsWriteAndReadErrors' \
    >/dev/null
left=$(ls -A "$folder")
if [ -n "$left" ]; then
    echo "left behind in $folder:" $left >&2
    exit 1
fi
