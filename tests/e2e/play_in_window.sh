#!/usr/bin/env bash
# A user double-clicks a row of the real window under Xvfb and hears it: a private PulseAudio
# daemon with a null sink takes the sound, its monitor is recorded and the fixture's 440 Hz tone is
# looked for in the recording; after Ctrl+. (Stop) the monitor is silent.
#   play_in_window.sh APP FIXTURES [SCREENSHOT]
set -euo pipefail
app=$1 fixtures=$2 screenshot=${3:-}
home=$(mktemp -d)
daemon=""
recorder=""
cleanup() {
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null || true
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

cp "$fixtures/playback/long_440.flac" "$home/tone.flac"
store="$home/data/Kestrelwood Consulting/Vellora"
mkdir -p "$store" "$home/runtime"
chmod 700 "$home/runtime"
printf '{"version": 2, "playlists": {"再生キュー": ["%s"]}}' "$home/tone.flac" > "$store/playlists.json"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime
export GST_REGISTRY_1_0=${GST_REGISTRY_1_0:-$(dirname "$app")/../gstreamer-registry.bin}
unset QT_QPA_PLATFORM

socket=$home/runtime/native
pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit --no-cpu-limit \
    --log-level=error -n --load="module-null-sink sink_name=vnull rate=44100 channels=2" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" &
daemon=$!
export PULSE_SERVER=unix:$socket PULSE_SINK=vnull
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null

record() { parec -d vnull.monitor --latency-msec=20 --format=s16le --rate=44100 --channels=2 --raw > "$1" & recorder=$!; }

record "$home/playing.raw"
export -f record
export home screenshot
xvfb-run -a -s '-screen 0 1600x1000x24' bash -c '
    "$0" & app=$!
    for _ in $(seq 1 50); do xdotool search --name "^Vellora" >/dev/null 2>&1 && break; sleep 0.2; done
    sleep 1.5
    wid=$(xdotool search --name "^Vellora" | head -1)
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool mousemove 334 159 click --repeat 2 --delay 80 1   # the first row'"'"'s Title cell, below the filter field
    sleep 2.5
    [ -n "$screenshot" ] && import -window root "$screenshot"
    xdotool key ctrl+period
    sleep 0.5
    touch "$home/stopped"
    for _ in $(seq 1 100); do [ -s "$home/stopped.raw" ] && break; sleep 0.05; done
    sleep 1
    kill $app' "$app" &
session=$!
for _ in $(seq 1 200); do [ -f "$home/stopped" ] && break; sleep 0.05; done
kill "$recorder"; wait "$recorder" 2>/dev/null || true
record "$home/stopped.raw"
wait "$session"
kill "$recorder"; wait "$recorder" 2>/dev/null || true
recorder=""

/usr/bin/python3 - "$home/playing.raw" "$home/stopped.raw" <<'PY'
import math, struct, sys

def mono(path):
    data = open(path, "rb").read()
    frames = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 4 * 4])
    return [(frames[i] + frames[i + 1]) / 65536.0 for i in range(0, len(frames), 2)]

def level(samples, frequency, rate=44100):
    if not samples:
        return 0.0
    c = 2 * math.cos(2 * math.pi * frequency / rate)
    p = q = 0.0
    for x in samples:
        p, q = x + c * p - q, p
    return 2 * math.sqrt(max(0.0, p * p + q * q - c * p * q)) / len(samples)

playing, stopped = mono(sys.argv[1]), mono(sys.argv[2])
start = next((i for i, x in enumerate(playing) if abs(x) > 0.01), len(playing))
heard = playing[start : start + 44100]
if len(heard) < 22050:
    sys.exit("the sink heard nothing after the double click")
tone, other = level(heard, 440), level(heard, 660)
if tone < 0.05 or other > 0.005:
    sys.exit("the sink did not hear the 440 Hz tone (440 Hz: %.4f, 660 Hz: %.4f)" % (tone, other))
quiet = stopped[len(stopped) // 3 :]
loudest = max((abs(x) for x in quiet), default=0.0)
if not quiet or loudest > 1e-3:
    sys.exit("the sink was not silent after Stop (%d samples, peak %.4f)" % (len(quiet), loudest))
print("play in window: passed (440 Hz at %.3f, silent after Stop)" % tone)
PY
