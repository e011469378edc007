#!/usr/bin/env bash
# Each program answers --version with "Vellora X.Y.Z", the project version, and status 0.
# usage: versions.sh EXPECTED_TEXT PROGRAM...
set -uo pipefail
expected=$1; shift
status=0
for program in "$@"; do
    out=$(QT_QPA_PLATFORM=offscreen "$program" --version 2>&1); rc=$?
    if [ $rc -ne 0 ] || [ "$out" != "$expected" ]; then
        echo "FAILED: $(basename "$program") --version gave status $rc and '$out', expected '$expected'" >&2
        status=1
    fi
done
exit $status
