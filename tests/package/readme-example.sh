#!/usr/bin/env bash
# The README's C example, compiled as the README shows it against the installed library, run
# with the README's arguments, and printing what the README says, which is what tarvido-cli
# says for the same texts.
#   readme-example.sh README BUILD_DIR WORK_DIR TARVIDO_CLI
set -uo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/../release/common.sh"
readme=$1
build=$2
work=$3
cli=$4
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The section's three blocks after its heading: the C program, the commands, the output.
section=$(awk '/^## / { inside = /libtarvido/ } inside' "$readme")
block() {
    awk -v wanted="$1" '/^```/ { if (open) { open = 0; next } count++; open = 1; next }
        open && count == wanted' <<<"$section"
}
block 1 >"$work/example.c"
commands=$(block 2)
shown=$(block 3)
check_equal "the example is ten lines" "$(wc -l <"$work/example.c")" 10

DESTDIR=$work/stage cmake --install "$build" --prefix /usr/local >/dev/null || exit 1
pc_dir=$(dirname "$(find "$work/stage" -name tarvido.pc)")
compile=$(grep '^cc ' <<<"$commands")
check_equal "the README compiles it as" "$compile" 'cc example.c $(pkg-config --cflags --libs tarvido)'
# The same command, with the warnings that a careful project turns on.
check "$compile, with -std=c99 -Wall -Wextra -pedantic -Werror" \
    bash -c 'cd "$1" && export PKG_CONFIG_PATH=$2 && cc -std=c99 -Wall -Wextra -pedantic -Werror '"${compile#cc }" \
    _ "$work" "$pc_dir"
read -ra arguments <<<"$(grep '^\./a\.out ' <<<"$commands" | sed 's/^\.\/a\.out //')"
got=$(cd "$work" && LD_LIBRARY_PATH=$(dirname "$pc_dir") ./a.out "${arguments[@]}")
check_equal "what the README says that it prints" "$got" "$shown"

# The README's output against tarvido-cli --check --strict, text by text.
for argument in "${arguments[@]}"; do
    verdict=$("$cli" --check --strict -- "$argument")
    case $verdict in
        valid*) expected=$(cut -f2 <<<"$verdict") ;;
        *) expected=$(cut -f4 <<<"$verdict") ;;
    esac
    check_equal "the README's line for $argument, as tarvido-cli has it" \
        "$(grep -F "$argument: " <<<"$shown")" "$argument: $expected"
done
exit $failed
