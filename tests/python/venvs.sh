#!/usr/bin/env bash
# Makes the tests' two fresh virtual environments and installs the wheel into each, offline, as
# a user would: "bare" holds nothing but the wheel; "site" also sees Debian's packages (pandas
# and mypy).
#   venvs.sh PYTHON WHEEL_DIR OUT_DIR
set -euo pipefail
python=$1
wheel_dir=$2
out=$3
wheels=("$wheel_dir"/*.whl)
if [ ${#wheels[@]} -ne 1 ] || [ ! -f "${wheels[0]}" ]; then
    echo "venvs.sh: want one wheel in $wheel_dir, found: ${wheels[*]}" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out/tmp"
# pip keeps its temporary files and no cache of its own: nothing outside OUT_DIR.
export TMPDIR=$out/tmp PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INDEX=1
"$python" -m venv "$out/bare"
"$python" -m venv --system-site-packages "$out/site"
for environment in bare site; do
    "$out/$environment/bin/python" -m pip install --quiet --no-deps "${wheels[0]}"
done
rmdir "$out/tmp"
