#!/usr/bin/env bash
# A maintainer's update: version A is installed, a changed tree is packed as version B with
# `vellora-cli update pack`, verified, and applied by the real VelloraUpdater; the installation then
# equals B file for file. A broken B (a folder of A that became a file, which cannot replace the
# folder) is rolled back by the updater, and so is nothing touched by a damaged package: the
# installation equals A again.
# usage: update_pack_round_trip.sh VELLORA_CLI VELLORA_UPDATER
set -euo pipefail
cli=$1 updater=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
# The same files with the same contents. Folders are not compared: the updater leaves the folders it
# made for new files in place when it rolls back.
same_tree() {
    (cd "$1" && find . ! -type d | sort) > "$work/left"
    (cd "$2" && find . ! -type d | sort) > "$work/right"
    diff "$work/left" "$work/right" > "$work/diff" || fail "$3: $(head -n 20 "$work/diff")"
    while IFS= read -r file; do cmp -s "$1/$file" "$2/$file" || fail "$3: $file"; done < "$work/left"
}

# Version A in the Windows layout the updater serves: programs and data in one folder.
a=$work/A
mkdir -p "$a/assets" "$a/plugins/platforms" "$a/docs"
cp "$cli" "$a/vellora-cli"
cp "$updater" "$a/VelloraUpdater"
printf 'program A' > "$a/Vellora"
printf 'icon' > "$a/assets/vellora_icon.png"
printf 'xcb A' > "$a/plugins/platforms/qxcb"
printf 'old notes' > "$a/docs/obsolete notes.txt"
printf 'unchanged' > "$a/docs/readme.txt"

# Version B: a changed program, a new Japanese-named file in a new folder, an empty file, a removed
# file, an unchanged one.
b=$work/B
cp -a "$a" "$b"
printf 'program B, longer than A' > "$b/Vellora"
rm "$b/docs/obsolete notes.txt"
mkdir -p "$b/lang/日本語"
printf 'こんにちは' > "$b/lang/日本語/挨拶.txt"
: > "$b/lang/empty.dat"

cp -a "$a" "$work/install"
"$cli" update pack "$b" --from 1.0.0 --to 1.1.0 --old "$a" --out "$work/b.zip" > "$work/pack.json" || fail "pack"
verified=$("$cli" update verify "$work/b.zip" --installed 1.0.0) || fail "verify"
[ "$verified" = "$(cat "$work/pack.json")" ] || fail "pack and verify disagree: $verified"
python3 - "$work/pack.json" "$b" <<'PY' || fail "manifest"
import hashlib, json, os, sys
info = json.load(open(sys.argv[1]))
tree = sys.argv[2]
expected = sorted(os.path.relpath(os.path.join(d, f), tree) for d, _, fs in os.walk(tree) for f in fs)
listed = [f["path"] for f in info["files"]]
assert listed == expected, (listed, expected)
for f in info["files"]:
    data = open(os.path.join(tree, f["path"]), "rb").read()
    assert f["size"] == len(data) and f["sha256"] == hashlib.sha256(data).hexdigest().upper(), f
assert info["remove"] == ["docs/obsolete notes.txt"], info["remove"]
assert (info["from_version"], info["to_version"]) == ("1.0.0", "1.1.0")
PY
[ "$(unzip -Z1 "$work/b.zip" | sed -n 1p)" = update_manifest.json ] || fail "manifest is not the first member"

"$updater" --patch "$work/b.zip" --install-dir "$work/install" --current-version 1.0.0 \
    --backup-root "$work/state/backups" --silent > "$work/out" || fail "apply: $(cat "$work/out")"
grep -qx "Vellora was updated to version 1.1.0." "$work/out" || fail "message: $(cat "$work/out")"
same_tree "$b" "$work/install" "installed B differs from B"

# Broken B: A's plugins/platforms folder became a file. It packs and verifies, but the updater
# cannot put a file where a folder is; it must restore what it had already replaced.
broken=$work/broken
cp -a "$b" "$broken"
rm -r "$broken/plugins/platforms"
printf 'not a folder' > "$broken/plugins/platforms"
rm -rf "$work/install" && cp -a "$a" "$work/install"
"$cli" update pack "$broken" --from 1.0.0 --to 1.1.0 --old "$a" --out "$work/broken.zip" > /dev/null || fail "pack broken"
if "$updater" --patch "$work/broken.zip" --install-dir "$work/install" --current-version 1.0.0 \
       --backup-root "$work/state2/backups" --silent 2> "$work/err"; then
    fail "the broken package was applied"
fi
grep -qx "The update could not be applied. Existing files were restored." "$work/err" || fail "$(cat "$work/err")"
same_tree "$a" "$work/install" "after the rollback the installation differs from A"

# A damaged package (one payload byte changed) is refused before anything is touched.
python3 - "$work/b.zip" "$work/damaged.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], "w") as dst:
    for item in src.infolist():
        data = src.read(item)
        if item.filename == "payload/Vellora":
            data = b"X" + data[1:]
        dst.writestr(item, data)
PY
if "$cli" update verify "$work/damaged.zip" --installed 1.0.0 2> "$work/err"; then fail "damaged package verified"; fi
grep -qx "Payload verification failed: Vellora" "$work/err" || fail "$(cat "$work/err")"
if "$updater" --patch "$work/damaged.zip" --install-dir "$work/install" --current-version 1.0.0 \
       --backup-root "$work/state3/backups" --silent 2> /dev/null; then
    fail "the damaged package was applied"
fi
same_tree "$a" "$work/install" "a damaged package changed the installation"
# Packs that must not be made: status and message, and no package file left behind.
mkdir -p "$work/linked" "$work/empty"
printf 'program' > "$work/linked/Vellora"
ln -s Vellora "$work/linked/link"
while IFS='|' read -r status message args; do
    rm -f "$work/refused.zip"
    set +e; eval "\"\$cli\" update pack $args" > /dev/null 2> "$work/err"; rc=$?; set -e
    [ $rc -eq "$status" ] || fail "pack $args: status $rc, expected $status"
    [ -z "$message" ] || grep -qxF "$message" "$work/err" || fail "pack $args: $(cat "$work/err")"
    [ ! -e "$work/refused.zip" ] || fail "pack $args left a package"
done <<CASES
1|The new version 1.1.0 is not greater than 1.1.0.|"$b" --from 1.1.0 --to 1.1.0 --out "$work/refused.zip"
1|The new version 1.0.9 is not greater than 1.1.0.|"$b" --from 1.1.0 --to 1.0.9 --out "$work/refused.zip"
1|Invalid version number: 1.x|"$b" --from 1.x --to 1.1.0 --out "$work/refused.zip"
1|The installation folder does not exist: $work/nowhere|"$work/nowhere" --from 1.0.0 --to 1.1.0 --out "$work/refused.zip"
1|The update package does not contain any replacement files.|"$work/empty" --from 1.0.0 --to 1.1.0 --out "$work/refused.zip"
1|Links cannot be packed: link|"$work/linked" --from 1.0.0 --to 1.1.0 --out "$work/refused.zip"
2||"$b" --from 1.0.0 --to 1.1.0
2||"$b" --from 1.0.0 --out "$work/refused.zip"
2||"$b" "$a" --from 1.0.0 --to 1.1.0 --out "$work/refused.zip"
CASES

# A file whose name changes only in letter case is not removed: on Windows the two names are one
# file, which the new version replaces, and removing the old name would remove the new file.
mkdir -p "$work/case_old" "$work/case_new"
printf 'a' > "$work/case_old/Vellora"; printf 'a' > "$work/case_old/Plugin.DLL"; printf 'x' > "$work/case_old/gone.dll"
printf 'b' > "$work/case_new/Vellora"; printf 'b' > "$work/case_new/plugin.dll"
"$cli" update pack "$work/case_new" --from 1.0 --to 1.0.1 --old "$work/case_old" --out "$work/case.zip" \
    | grep -qF '"remove":["gone.dll"]' || fail "removals across a change of letter case"
echo "update pack round trip: passed"
