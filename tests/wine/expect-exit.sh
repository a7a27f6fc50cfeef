#!/usr/bin/env bash
# Passes when a command ends within a time limit and with the expected exit code.
#   expect-exit.sh CODE SECONDS COMMAND ARGS...
set -uo pipefail
expected=$1
seconds=$2
shift 2
timeout "$seconds" "$@"
code=$?
if [ "$code" -eq 124 ]; then
    echo "Test failed: still running after ${seconds} s"
    exit 1
fi
if [ "$code" -ne "$expected" ]; then
    echo "Test failed: exit code $code, expected $expected"
    exit 1
fi
echo "exit code $code"
