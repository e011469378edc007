#!/usr/bin/env bash
# The Debian package as a user meets it, with the real apt (root, or sudo): `apt-get install` of the
# .deb, the programs on the PATH with their version, Vellora in the desktop's menu, the installed
# Vellora started under Xvfb and closed, then `apt-get purge`, after which none of its files and
# none of its own folders are left.
# usage: deb_install.sh VELLORA_DEB AUDIO_FILE
set -euo pipefail
deb=$(realpath "$1") audio=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'dpkg-query -W vellora > /dev/null 2>&1 && apt_get purge vellora > /dev/null; rm -rf "$work"' EXIT

version=$(dpkg-deb -f "$deb" Version)
if dpkg-query -W -f='${Status}' vellora 2>/dev/null | grep -q "ok installed"; then
    fail "vellora is installed already; remove it first"
fi
apt_get install "$deb" > "$work/install.log" || fail "apt-get install: $(tail -n 20 "$work/install.log")"
dpkg-query -L vellora > "$work/files"

[ "$(command -v vellora-cli)" = /usr/bin/vellora-cli ] || fail "vellora-cli is not on the PATH"
[ "$(command -v Vellora)" = /usr/bin/Vellora ] || fail "Vellora is not on the PATH"
"$here/versions.sh" "Vellora $version" vellora-cli Vellora VelloraUpdater
grep -qx "Exec=Vellora %F" /usr/share/applications/vellora.desktop || fail "menu entry"
[ -f /usr/share/icons/hicolor/256x256/apps/vellora.png ] || fail "menu icon"
"$here/start_installed.sh" /usr/bin/Vellora "$audio"

apt_get purge vellora > "$work/purge.log" || fail "apt-get purge: $(tail -n 20 "$work/purge.log")"
if dpkg-query -W -f='${Status}' vellora 2>/dev/null | grep -q "installed"; then fail "still registered"; fi
left=0
while IFS= read -r path; do
    # Shared folders (/usr/bin, /usr/share/applications, ...) belong to other packages too.
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        dpkg-query -S "$path" > /dev/null 2>&1 && continue
        [ -e "$path" ] && { echo "left behind: $path" >&2; left=1; }
    elif [ -e "$path" ] || [ -L "$path" ]; then
        echo "left behind: $path" >&2; left=1
    fi
done < "$work/files"
[ $left -eq 0 ] || fail "files of the package are left after its removal"
echo "Debian package install, run and remove: passed"
