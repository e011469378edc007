#!/usr/bin/env bash
# Starts an installed Vellora under Xvfb with a private home, as the desktop's "Open With" would
# with an audio file, and checks what a user sees: the window appears, carries the program's icon
# (read from the delivered assets), the file joins the active playlist, and Ctrl+Q closes the
# program with status 0.
# usage: start_installed.sh VELLORA AUDIO_FILE [--expect-no-icon]
#   --expect-no-icon: the assets are known to be missing; the window must then have no icon.
set -euo pipefail
app=$1 audio=$2 want_icon=yes
[ "${3:-}" = "--expect-no-icon" ] && want_icon=no
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
unset QT_QPA_PLATFORM
cp "$audio" "$sandbox/"
song="$sandbox/$(basename "$audio")"

xvfb-run -a -s '-screen 0 1600x1000x24' bash -c '
    app=$1 song=$2 want_icon=$3 data=$4
    fail() { echo "FAILED: $*" >&2; kill $pid 2>/dev/null; exit 1; }
    "$app" "$song" & pid=$!
    wid=
    for _ in $(seq 1 150); do
        wid=$(xdotool search --name "^Vellora( — .*)?$" 2>/dev/null | head -n1) && [ -n "$wid" ] && break
        kill -0 $pid 2>/dev/null || fail "the program ended before its window appeared"
        sleep 0.2
    done
    [ -n "$wid" ] || fail "no Vellora window appeared"
    if xprop -id "$wid" _NET_WM_ICON | grep -q "_NET_WM_ICON(CARDINAL)"; then icon=yes; else icon=no; fi
    [ "$icon" = "$want_icon" ] || fail "window icon present: $icon, expected: $want_icon"
    # The active playlist is saved shortly after every change.
    for _ in $(seq 1 100); do
        grep -rqF "$(basename "$song")" "$data" 2>/dev/null && break
        sleep 0.2
    done
    grep -rqF "$(basename "$song")" "$data" 2>/dev/null || fail "the opened file did not join the playlist"
    xdotool windowfocus --sync "$wid" key --clearmodifiers ctrl+q
    for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
    kill -0 $pid 2>/dev/null && fail "Ctrl+Q did not close the program"
    wait $pid || fail "the program ended with status $?"
    exit 0' _ "$app" "$song" "$want_icon" "$XDG_DATA_HOME"
