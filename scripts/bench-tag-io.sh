#!/usr/bin/env bash
# Tag I/O against bare TagLib, timed as whole commands (median wall time of 5 runs after a warm-up):
# reading 2,001 small tagged files (MP3, FLAC, M4A) with `vellora-cli read`, and 1,002 saves.
# Usage: scripts/bench-tag-io.sh BUILD_DIR   (a release build: cmake --preset release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$1/bin"
work=$(mktemp -d)
median_ms() { # COMMAND...: median wall milliseconds of 5 runs after one warm-up
    "$@" > /dev/null
    local times=()
    for _ in 1 2 3 4 5; do
        local start=$(date +%s%N); "$@" > /dev/null; local end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/read"
for i in $(seq 1 667); do
    cp "$root/tests/fixtures/media/id3v24.mp3" "$work/read/$i.mp3"
    cp "$root/tests/fixtures/media/picture.flac" "$work/read/$i.flac"
    cp "$root/tests/fixtures/media/cover.m4a" "$work/read/$i.m4a"
done
echo "== read 2001 files: vellora-cli read vs bare TagLib"
ours=$(median_ms "$bin/vellora-cli" read "$work/read"); bare=$(median_ms "$bin/bare_taglib" read "$work/read")
echo "vellora-cli read: ${ours} ms   bare TagLib: ${bare} ms   throughput ratio: $(echo "scale=2; $bare / $ours" | bc)"
prepare_saves() { rm -rf "$work/save"; mkdir -p "$work/save"; for i in $(seq 1 334); do
    cp "$root/tests/fixtures/media/id3v24.mp3" "$work/save/$i.mp3"; cp "$root/tests/fixtures/media/picture.flac" "$work/save/$i.flac"
    cp "$root/tests/fixtures/media/cover.m4a" "$work/save/$i.m4a"; done; }
prepare_saves
echo "== 1002 saves: save_track_tags vs bare TagLib"
loop_ms() { # COMMAND...: median of the loop times the command prints, 5 runs after a warm-up
    "$@" > /dev/null
    for _ in 1 2 3 4 5; do "$@"; done | sort -n | sed -n 3p
}
ours=$(loop_ms "$bin/vellora_bench_save" "$work/save"); bare=$(loop_ms "$bin/bare_taglib" save "$work/save")
echo "save_track_tags: ${ours} ms   bare TagLib: ${bare} ms   time ratio: $(echo "scale=2; $ours / $bare" | bc)"
