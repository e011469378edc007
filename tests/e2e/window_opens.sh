#!/usr/bin/env bash
# Starts the real program under Xvfb with a private home and waits for its window titled "Vellora".
set -euo pipefail
app=$1
sandbox=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$sandbox"' EXIT
export HOME=$sandbox XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
unset QT_QPA_PLATFORM
xvfb-run -a -s '-screen 0 1600x1000x24' bash -c '
    "$0" & app=$!
    for _ in $(seq 1 100); do
        if xdotool search --name "^Vellora( — .*)?$" >/dev/null 2>&1; then kill $app; exit 0; fi
        sleep 0.2
    done
    kill $app; echo "no Vellora window appeared" >&2; exit 1' "$app" &
pid=$!
wait "$pid"
