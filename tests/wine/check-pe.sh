#!/usr/bin/env bash
# A shipped exe must run on a bare Windows: PE32, GUI subsystem (or the one given), system
# DLLs only (those given, else the window's), and no resource but its version (so no
# manifest), which check-version.py reads in full. It carries no symbols, which only make the
# download larger.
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
# The type table's entries are the least indented ones in objdump's listing of .rsrc.
resource_types=$("$objdump" -p "$exe" | grep -E '^[0-9a-f]{3}   Entry: ID:' | awk '{print $4}' |
    tr '\n' ' ')
check "one resource type, the version (got: $resource_types)" '[ "$resource_types" = "0x000010, " ]'
check "no symbols" '"$objdump" -t "$exe" | grep -qx "no symbols"'
echo "exe: imports $dlls"
exit $failed
