#!/usr/bin/env bash
# The window's exe: what every shipped exe must be (check-pe.sh), and small: at most 20 KiB,
# with no C++ runtime linked in, which the symbols of its unstripped twin show.
#   check-exe.sh OBJDUMP PATH/TO/tarvido.exe PATH/TO/tarvido-symbols.exe
set -uo pipefail
objdump=$1
exe=$2
twin=$3
size_limit=20480
failed=0
"$(dirname "$0")/check-pe.sh" "$objdump" "$exe" || failed=1
symbols=$("$objdump" -t "$twin" | awk '{print $NF}') || { echo "cannot read $twin"; exit 1; }
check() {
    if eval "$2"; then :; else echo "Test failed: $1"; failed=1; fi
}
# The bytes of a section, without the line that names the file.
section() {
    "$objdump" -s -j "$1" "$2" | tail -n +4
}
size=$(stat -c %s "$exe")
runtime=$(grep -E '__gxx_personality|__cxa_|_Unwind_|^__Znw|^__Zna|^__Zdl|^__Zda|^__ZTI|^__ZSt' \
    <<<"$symbols" | head -n 5 | tr '\n' ' ')
check "at most $size_limit bytes (got: $size)" '[ "$size" -le "$size_limit" ]'
check "no \"terminate called\" text" '! LC_ALL=C grep -q -a "terminate called" "$exe" "$twin"'
check "the twin keeps its symbols" 'grep -q "^__Z11MainWndProc" <<<"$symbols"'
for name in .text .rdata .data .idata; do
    check "the twin's $name is the exe's" 'cmp -s <(section $name "$exe") <(section $name "$twin")'
done
check "no C++ runtime symbol (got: $runtime)" '[ -z "$runtime" ]'
echo "exe: $size bytes"
exit $failed
