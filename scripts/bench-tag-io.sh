#!/usr/bin/env bash
# Tag I/O against bare TagLib, timed as whole commands:
# reading 2,001 small tagged files (MP3, FLAC, M4A) with `vellora-cli read`, and 1,002 saves.
# Usage: scripts/bench-tag-io.sh BUILD_DIR   (a release build: cmake --preset release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$1/bin"
# Every command runs on one processor: on a machine whose processors differ in speed or load from
# moment to moment, a command that lands on the other one would time the processor, not the code.
pin="taskset -c $(( $(nproc) - 1 ))"
# On a memory file system when there is one: the disk's write-back would time the machine, not the code.
work=$(mktemp -d -p "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
wall_ms() { # COMMAND...: wall milliseconds of one run
    local start=$(date +%s%N); $pin "$@" > /dev/null; local end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# Runs A and B in turn (A B A B ...), 11 pairs after a warm-up, so a drift in the machine's speed
# touches both; prints "A-median B-median median-of-the-pair-ratios-B/A".
paired_ms() { # "COMMAND A" "COMMAND B"
    $pin $1 > /dev/null; $pin $2 > /dev/null
    local a b
    for _ in $(seq 11); do
        a=$(wall_ms $1); b=$(wall_ms $2)
        echo "$a $b"
    done > "$work/pairs"
    echo "$(cut -d' ' -f1 "$work/pairs" | median) $(cut -d' ' -f2 "$work/pairs" | median)" \
        "$(awk '{printf "%.3f\n", $2 / $1}' "$work/pairs" | median)"
}
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/read"
for i in $(seq 1 667); do
    cp "$root/tests/fixtures/media/id3v24.mp3" "$work/read/$i.mp3"
    cp "$root/tests/fixtures/media/picture.flac" "$work/read/$i.flac"
    cp "$root/tests/fixtures/media/cover.m4a" "$work/read/$i.m4a"
done
echo "== read 2001 files: vellora-cli read vs bare TagLib"
read -r ours bare ratio <<< "$(paired_ms "$bin/vellora-cli read $work/read" "$bin/bare_taglib read $work/read")"
echo "vellora-cli read: ${ours} ms   bare TagLib: ${bare} ms   throughput ratio (median of 11 pairs): ${ratio}"
# Each command saves its own copy of the files: a save by one would otherwise change the work of
# the next (TagLib writes ID3v2.4 where we write ID3v2.3).
for side in ours bare; do
    mkdir -p "$work/save-$side"
    for i in $(seq 1 334); do
        for fixture in id3v24.mp3 picture.flac cover.m4a; do
            cp "$root/tests/fixtures/media/$fixture" "$work/save-$side/$i.${fixture##*.}"
        done
    done
done
echo "== 1002 saves: save_track_tags vs bare TagLib"
# Both commands print the milliseconds of their save loop alone; they run in turn, 11 pairs after
# a warm-up, and the ratio is the median of the pair ratios (ours / bare).
$pin "$bin/vellora_bench_save" "$work/save-ours" > /dev/null; $pin "$bin/bare_taglib" save "$work/save-bare" > /dev/null
for _ in $(seq 11); do
    echo "$($pin "$bin/vellora_bench_save" "$work/save-ours") $($pin "$bin/bare_taglib" save "$work/save-bare")"
done > "$work/pairs"
ours=$(cut -d' ' -f1 "$work/pairs" | median); bare=$(cut -d' ' -f2 "$work/pairs" | median)
ratio=$(awk '{printf "%.3f\n", $1 / $2}' "$work/pairs" | median)
echo "save_track_tags: ${ours} ms   bare TagLib: ${bare} ms   time ratio (median of 11 pairs): ${ratio}"
