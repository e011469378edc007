#!/usr/bin/env bash
# `cmake --install` into a scratch prefix gives the installed layout: the three programs on bin/,
# the assets under share/vellora, the desktop entry, the hicolor icon, the AppStream metadata and
# the package documents. The installed Vellora finds its assets from there (its window has the
# icon) and, with the assets gone, shows no icon; the installed updater and vellora-cli run.
# usage: install_tree.sh CMAKE BUILD_DIR VERSION_TEXT AUDIO_FILE
set -euo pipefail
cmake=$1 build=$2 version_text=$3 audio=$4
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > /dev/null

for path in bin/Vellora bin/VelloraUpdater bin/vellora-cli share/vellora/assets/vellora_icon.png \
            share/applications/vellora.desktop share/icons/hicolor/256x256/apps/vellora.png \
            share/metainfo/com.kestrelwood.Vellora.metainfo.xml share/doc/vellora/copyright \
            share/doc/vellora/changelog.gz; do
    [ -f "$prefix/$path" ] || fail "not installed: $path"
done
for program in Vellora VelloraUpdater vellora-cli; do
    [ -x "$prefix/bin/$program" ] || fail "not executable: bin/$program"
done
desktop-file-validate "$prefix/share/applications/vellora.desktop" || fail "desktop entry"
grep -q "^MimeType=.*audio/flac;" "$prefix/share/applications/vellora.desktop" || fail "desktop entry MIME types"
appstreamcli validate --no-net "$prefix/share/metainfo/com.kestrelwood.Vellora.metainfo.xml" > /dev/null \
    || fail "AppStream metadata: $(appstreamcli validate --no-net "$prefix/share/metainfo/"*.xml)"
zcat "$prefix/share/doc/vellora/changelog.gz" | head -n1 | grep -q "^vellora (${version_text#Vellora }) " || fail "change log version"

"$here/versions.sh" "$version_text" "$prefix/bin/Vellora" "$prefix/bin/VelloraUpdater" "$prefix/bin/vellora-cli"
"$prefix/bin/VelloraUpdater" --help | grep -q "^usage: VelloraUpdater" || fail "installed updater"
"$prefix/bin/vellora-cli" read "$audio" | grep -qF "$(basename "$audio")" || fail "installed vellora-cli"

"$here/start_installed.sh" "$prefix/bin/Vellora" "$audio"
mv "$prefix/share/vellora/assets" "$prefix/share/vellora/moved-away"
"$here/start_installed.sh" "$prefix/bin/Vellora" "$audio" --expect-no-icon
echo "install tree: passed"
