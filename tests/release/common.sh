# Shared by the release checks: each check prints what failed and the script goes on, so that
# one run shows every fault.
failed=0

# check DESCRIPTION COMMAND...: runs COMMAND and records a failure if it fails.
check() {
    local description=$1
    shift
    if ! "$@"; then
        echo "Test failed: $description"
        failed=1
    fi
}

# check_equal DESCRIPTION GOT EXPECTED: records a failure unless they are equal, showing both.
check_equal() {
    local description=$1 got=$2 expected=$3
    if [ "$got" != "$expected" ]; then
        printf 'Test failed: %s\n  got:      %q\n  expected: %q\n' "$description" "$got" "$expected"
        failed=1
    fi
}

# copy_sources SOURCE_DIR DIR: the files of the checkout as they are now, committed or not,
# without the build trees and without .git, as an export of the sources would have them.
copy_sources() {
    mkdir -p "$2"
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            # A file deleted but not yet committed is still listed.
            if [ -e "$file" ]; then cp --parents -- "$file" "$2"; fi
        done)
}
