#!/usr/bin/env bash
# A user's core loop in the real window under Xvfb: Ctrl+E, go to the first row's Title cell with
# the keyboard, type a title, Ctrl+E again, and the new tag is in the file as an independent
# reader (mutagen) sees it.
set -euo pipefail
app=$1 fixtures=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp "$fixtures/media/plain.mp3" "$home/song.mp3"
store="$home/data/Kestrelwood Consulting/Vellora"
mkdir -p "$store"
printf '{"version": 2, "playlists": {"再生キュー": ["%s"]}}' "$home/song.mp3" > "$store/playlists.json"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
unset QT_QPA_PLATFORM
read_title() { /usr/bin/python3 -c "from mutagen.id3 import ID3; print(ID3('$home/song.mp3').get('TIT2', ''))"; }
export -f read_title
export home
# Each step waits for what it needs (the window on screen, the tag in the file), up to a limit.
xvfb-run -a -s '-screen 0 1600x1000x24' bash -c '
    "$0" & app=$!
    for _ in $(seq 1 100); do xdotool search --onlyvisible --name "^Vellora" >/dev/null 2>&1 && break; sleep 0.1; done
    wid=$(xdotool search --onlyvisible --name "^Vellora" | head -1)
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key ctrl+e
    # In Edit Mode the table has the keyboard focus: the first row'"'"'s first cell is "#", Title
    # follows it, and typing opens its editor.
    xdotool key ctrl+Home Right
    xdotool type --delay 50 "Typed in Xvfb"
    xdotool key Return ctrl+e
    for _ in $(seq 1 200); do [ "$(read_title)" = "Typed in Xvfb" ] && break; sleep 0.1; done
    kill $app' "$app"
title=$(read_title)
[ "$title" = "Typed in Xvfb" ] || { echo "the file holds the title '$title'" >&2; exit 1; }
echo "edit in window: passed"
