#!/usr/bin/env bash
# A shipped exe must run on a bare Windows: PE32, GUI subsystem (or the one given), system
# DLLs only (those given, else the window's), and no resources (so no manifest). It carries no
# symbols, which only make the download larger.
#   check-pe.sh OBJDUMP PATH/TO/PROGRAM.exe [SUBSYSTEM "DLL..."]
set -uo pipefail
objdump=$1
exe=$2
subsystem=${3:-Windows GUI}
expected_dlls="${4:-GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL} "
headers=$("$objdump" -p "$exe") || { echo "cannot read $exe"; exit 1; }
failed=0
check() {
    if eval "$2"; then :; else echo "Test failed: $1"; failed=1; fi
}
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print toupper($3)}' | sort | tr '\n' ' ')
check "PE32 (got: $(grep -m1 Magic <<<"$headers"))" 'grep -q "Magic.*(PE32)" <<<"$headers"'
check "$subsystem subsystem" 'grep -q "Subsystem.*($subsystem)" <<<"$headers"'
check "only system DLLs (got: $dlls)" '[ "$dlls" = "$expected_dlls" ]'
check "no resource section" '! "$objdump" -h "$exe" | grep -q "\.rsrc"'
check "no symbols" '"$objdump" -t "$exe" | grep -qx "no symbols"'
echo "exe: imports $dlls"
exit $failed
