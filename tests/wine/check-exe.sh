#!/usr/bin/env bash
# The shipped exe must run on a bare Windows: PE32, GUI subsystem, system DLLs only, and no
# resources (so no manifest).
#   check-exe.sh OBJDUMP PATH/TO/tarvido.exe
set -uo pipefail
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe") || { echo "cannot read $exe"; exit 1; }
failed=0
check() {
    if eval "$2"; then :; else echo "Test failed: $1"; failed=1; fi
}
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print toupper($3)}' | sort | tr '\n' ' ')
check "PE32 (got: $(grep -m1 Magic <<<"$headers"))" 'grep -q "Magic.*(PE32)" <<<"$headers"'
check "GUI subsystem" 'grep -q "Subsystem.*(Windows GUI)" <<<"$headers"'
check "only system DLLs (got: $dlls)" '[ "$dlls" = "GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL " ]'
check "no resource section" '! "$objdump" -h "$exe" | grep -q "\.rsrc"'
echo "exe: imports $dlls"
exit $failed
