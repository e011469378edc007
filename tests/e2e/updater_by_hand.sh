#!/usr/bin/env bash
# A package made by hand with `zip` verifies with vellora-cli and installs with VelloraUpdater into
# a scratch installation; usage errors end with status 2 and --help with 0.
set -euo pipefail
cli=$1 updater=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work/install" "$work/build/payload/data"
printf 'old program' > "$work/install/Vellora"
printf 'obsolete' > "$work/install/old.txt"
printf 'new program' > "$work/build/payload/Vellora"
printf 'こんにちは' > "$work/build/payload/data/hello.txt"
digest() { sha256sum "$1" | cut -d' ' -f1; }
size() { stat -c %s "$1"; }
cat > "$work/build/update_manifest.json" <<JSON
{"schema": 1, "product": "Vellora", "architecture": "windows-x64",
 "from_version": "1.0.0", "to_version": "1.2.0",
 "files": [
   {"path": "Vellora", "sha256": "$(digest "$work/build/payload/Vellora")", "size": $(size "$work/build/payload/Vellora")},
   {"path": "data\\\\hello.txt", "sha256": "$(digest "$work/build/payload/data/hello.txt")", "size": $(size "$work/build/payload/data/hello.txt")}
 ],
 "remove": ["old.txt"]}
JSON
(cd "$work/build" && zip -q -r "$work/update.zip" update_manifest.json payload)

verified=$("$cli" update verify "$work/update.zip" --installed 1.0.0)
echo "$verified" | grep -q '"to_version":"1.2.0"' || fail "verify output: $verified"
echo "$verified" | grep -q '"path":"data/hello.txt"' || fail "normalised path: $verified"
echo "$verified" | grep -q '"payload_size":26' || fail "payload size: $verified"
if "$cli" update verify "$work/update.zip" --installed 1.1.0 2> "$work/err"; then fail "wrong version accepted"; fi
grep -qx "This package updates version 1.0.0, but the installed version is 1.1.0." "$work/err" || fail "$(cat "$work/err")"

out=$("$updater" --patch "$work/update.zip" --install-dir "$work/install" --current-version 1.0.0 \
      --backup-root "$work/state/backups" --silent)
[ "$out" = "$(printf 'Vellora was updated to version 1.2.0.\n\nYou can now start Vellora again.')" ] || fail "message: $out"
[ "$(cat "$work/install/Vellora")" = "new program" ] || fail "not replaced"
[ "$(cat "$work/install/data/hello.txt")" = "こんにちは" ] || fail "not added"
[ ! -e "$work/install/old.txt" ] || fail "not removed"
[ -f "$work/state/last_update.json" ] || fail "no record"
ls "$work/state/backups" | grep -Eq '^1\.0\.0-before-1\.2\.0-[0-9]{8}-[0-9]{6}$' || fail "backup folder"

# Installing the same package again fails verification and changes nothing.
if "$updater" --patch "$work/update.zip" --install-dir "$work/install" --current-version 1.2.0 --silent 2> "$work/err"; then
    fail "reinstall succeeded"
fi
grep -q "^The update could not be applied. Existing files were restored.$" "$work/err" || fail "$(cat "$work/err")"

set +e
"$updater" --patch x --install-dir y > /dev/null 2>&1; [ $? -eq 2 ] || fail "missing option status"
"$updater" --patch x --install-dir y --current-version 1.0 --wait-pid soon > /dev/null 2>&1; [ $? -eq 2 ] || fail "bad pid status"
"$updater" --frobnicate > /dev/null 2>&1; [ $? -eq 2 ] || fail "unknown option status"
"$updater" --help | grep -q "usage: VelloraUpdater" || fail "help text"
"$updater" --help > /dev/null; [ $? -eq 0 ] || fail "help status"
echo "updater end to end: passed"
