#!/usr/bin/env bash
# make dist from an export of the sources, with no .git and no SOURCE_DATE_EPOCH: every file in
# the downloads then carries the date of the newest entry in packaging/changelog.
#   export.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"
source_dir=$1
work=$2
rm -rf "$work"
sources=$work/tarvido-export
copy_sources "$source_dir" "$sources"
# The checkout around the work folder is not the export's.
export GIT_CEILING_DIRECTORIES=$work

if ! (cd "$sources" && unset SOURCE_DATE_EPOCH && bash packaging/dist.sh) >"$work/dist.log" 2>&1
then
    echo "Test failed: make dist from an export of the sources:"
    tail -n 40 "$work/dist.log"
    exit 1
fi
check "make dist says where the date comes from" grep -q 'packaging/changelog' "$work/dist.log"

export TZ=UTC
changelog_date=$(sed -n 's/^ -- .*>  //p' "$sources/packaging/changelog" | head -n 1)
check_equal "dates in the zip" \
    "$(unzip -Z -T "$sources"/dist/*.zip | awk '$7 ~ /^[0-9]+\.[0-9]+$/ {print $7}' | sort -u)" \
    "$(date -d "$changelog_date" +%Y%m%d.%H%M%S)"
for deb in "$sources"/dist/*.deb; do
    check_equal "dates in ${deb##*/}" \
        "$({ dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time
            dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time; } | awk '{print $4, $5}' | sort -u)" \
        "$(date -d "$changelog_date" '+%Y-%m-%d %H:%M:%S')"
done
exit $failed
