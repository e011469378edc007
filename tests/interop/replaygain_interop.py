#!/usr/bin/python3
"""vellora-cli replaygain against independent tools: the integrated loudness of every container
within 0.1 LU of ffmpeg's EBU R128 filter, the album value equal to the concatenated album measured
by ffmpeg, and the values written read back with mutagen in each container's own form."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import mutagen
from mutagen.aiff import AIFF
from mutagen.id3 import ID3
from mutagen.mp4 import MP4
from mutagen.wave import WAVE

CLI = sys.argv.pop(1)

# Container: the ffmpeg encoder options for it.
CONTAINERS = {
    "wav": ["-c:a", "pcm_s16le"],
    "aiff": ["-c:a", "pcm_s16be"],
    "flac": ["-c:a", "flac"],
    "mp3": ["-c:a", "libmp3lame", "-b:a", "192k"],
    "ogg": ["-c:a", "libvorbis", "-q:a", "6"],
    "opus": ["-c:a", "libopus", "-b:a", "160k"],
    "m4a": ["-c:a", "aac", "-b:a", "192k"],
    "alac.m4a": ["-c:a", "alac"],
    "wma": ["-c:a", "wmav2", "-b:a", "192k"],
}
WRITABLE = ["wav", "aiff", "flac", "mp3", "ogg", "opus", "m4a", "alac.m4a"]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def make_signal(path, amplitude, seconds, options, seed=1, album="Album"):
    # Pink noise swelling over its length: a programme-like signal with some loudness range.
    ffmpeg("-f", "lavfi", "-i",
           f"anoisesrc=color=pink:amplitude={amplitude}:duration={seconds}:seed={seed}:sample_rate=44100,"
           f"volume='0.2+0.8*t/{seconds}':eval=frame",
           "-ac", "2", "-metadata", f"album={album}", "-metadata", "album_artist=Band", *options, path)


def ffmpeg_loudness(*inputs):
    args = ["ffmpeg", "-nostdin", "-hide_banner", "-nostats"]
    for path in inputs:
        args += ["-i", path]
    graph = "".join(f"[{i}:a]" for i in range(len(inputs)))
    graph += f"concat=n={len(inputs)}:v=0:a=1,ebur128=peak=true" if len(inputs) > 1 else "ebur128=peak=true"
    out = subprocess.run(args + ["-filter_complex", graph, "-f", "null", "-"], capture_output=True, text=True)
    summary = out.stderr[out.stderr.rfind("Summary:"):]
    return float(re.search(r"I:\s+(-?[\d.]+) LUFS", summary).group(1))


def replaygain(*args):
    out = subprocess.run([CLI, "replaygain", *args], capture_output=True, text=True)
    return out.returncode, [json.loads(line) for line in out.stdout.splitlines()], out.stderr


def stored(path):
    """The four REPLAYGAIN fields as mutagen reads them in the container's own form."""
    keys = ["REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"]
    if path.endswith(".m4a"):
        tags = MP4(path).tags
        return {k: bytes(tags["----:com.apple.iTunes:" + k][0]).decode() for k in keys if
                "----:com.apple.iTunes:" + k in tags}
    if path.endswith((".mp3", ".wav", ".aiff")):
        tags = {".mp3": ID3, ".wav": lambda p: WAVE(p).tags, ".aiff": lambda p: AIFF(p).tags}[
            os.path.splitext(path)[1]](path)
        return {k: str(tags["TXXX:" + k].text[0]) for k in keys if "TXXX:" + k in tags}
    tags = mutagen.File(path).tags
    return {k: tags[k][0] for k in keys if k in tags}


class ReplayGainInterop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.files = {}
        for name, options in CONTAINERS.items():
            path = os.path.join(cls.dir, "signal." + name)
            make_signal(path, 0.25, 6, options)
            cls.files[name] = path

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_loudness_of_every_container_matches_ffmpeg(self):
        status, lines, errors = replaygain(*self.files.values())
        self.assertEqual(status, 0, errors)
        self.assertEqual(sorted(line["path"] for line in lines), sorted(self.files.values()))
        for line in lines:
            with self.subTest(line["path"]):
                expected = ffmpeg_loudness(line["path"])
                self.assertAlmostEqual(line["loudness_lufs"], expected, delta=0.1)
                self.assertAlmostEqual(line["track_gain_db"], -18.0 - line["loudness_lufs"], delta=0.011)
                self.assertGreater(line["track_peak"], 0.1)
                self.assertGreater(line["range_lu"], 0.5)
                self.assertIsNone(line["album_gain_db"])

    def test_album_is_the_concatenated_album(self):
        tracks = []
        for i, amplitude in enumerate([0.05, 0.3, 0.15]):
            path = os.path.join(self.dir, f"album{i}.flac")
            make_signal(path, amplitude, 4, ["-c:a", "flac"], seed=i + 3, album="Concat")
            tracks.append(path)
        status, lines, errors = replaygain("--album", *tracks)
        self.assertEqual(status, 0, errors)
        album = ffmpeg_loudness(*tracks)
        for line in lines:
            self.assertAlmostEqual(line["album_gain_db"], -18.0 - album, delta=0.1)
            self.assertAlmostEqual(line["album_peak"], max(l["track_peak"] for l in lines), delta=1e-6)
        self.assertGreater(max(l["track_gain_db"] for l in lines) - min(l["track_gain_db"] for l in lines), 5)

    def test_written_values_read_back_in_each_container(self):
        copies = []
        for name in WRITABLE:
            copy = os.path.join(self.dir, "written." + name)
            shutil.copy(self.files[name], copy)
            copies.append(copy)
        status, lines, errors = replaygain("--write", "--album", *copies)
        self.assertEqual(status, 0, errors)
        for line in lines:
            with self.subTest(line["path"]):
                values = stored(line["path"])
                self.assertRegex(values["REPLAYGAIN_TRACK_GAIN"], r"^-?\d+\.\d\d dB$")
                self.assertAlmostEqual(float(values["REPLAYGAIN_TRACK_GAIN"].split()[0]), line["track_gain_db"],
                                       delta=0.006)
                self.assertAlmostEqual(float(values["REPLAYGAIN_TRACK_PEAK"]), line["track_peak"], delta=2e-6)
                self.assertAlmostEqual(float(values["REPLAYGAIN_ALBUM_GAIN"].split()[0]), line["album_gain_db"],
                                       delta=0.006)
                self.assertAlmostEqual(float(values["REPLAYGAIN_ALBUM_PEAK"]), line["album_peak"], delta=2e-6)
        # The reader gives each record what its file holds.
        for line in lines:
            read = subprocess.run([CLI, "read", line["path"]], capture_output=True, text=True)
            custom = json.loads(read.stdout)["custom_tags"]
            self.assertEqual(custom.get("replaygain_track_gain"), stored(line["path"])["REPLAYGAIN_TRACK_GAIN"])
            self.assertEqual(custom.get("replaygain_album_peak"), stored(line["path"])["REPLAYGAIN_ALBUM_PEAK"])
        # A later tag save of the row keeps them.
        for line in lines:
            values = stored(line["path"])
            saved = subprocess.run([CLI, "write", line["path"], "--set", "title=Changed"], capture_output=True,
                                   text=True)
            self.assertEqual(saved.returncode, 0, saved.stderr)
            self.assertEqual(stored(saved.stdout.strip()), values, line["path"])
        # Written files measure the same: the audio was not touched.
        _, again, _ = replaygain(*copies)
        for before, after in zip(lines, again):
            self.assertEqual(before["loudness_lufs"], after["loudness_lufs"])

    def test_a_row_save_writes_and_clears_the_values_in_each_container(self):
        # What an edit of the rows does: the values are tags of the record, written by the save.
        values = {"REPLAYGAIN_TRACK_GAIN": "-6.52 dB", "REPLAYGAIN_TRACK_PEAK": "0.500000",
                  "REPLAYGAIN_ALBUM_GAIN": "+1.25 dB", "REPLAYGAIN_ALBUM_PEAK": "0.750000"}
        for name in WRITABLE:
            with self.subTest(name):
                copy = os.path.join(self.dir, "saved." + name)
                shutil.copy(self.files[name], copy)
                sets = [arg for key, value in values.items() for arg in ("--set", f"{key.lower()}={value}")]
                saved = subprocess.run([CLI, "write", copy, *sets], capture_output=True, text=True)
                self.assertEqual(saved.returncode, 0, saved.stderr)
                self.assertEqual(stored(copy), values)
                cleared = subprocess.run([CLI, "write", copy, "--set", "replaygain_album_gain="], capture_output=True,
                                         text=True)
                self.assertEqual(cleared.returncode, 0, cleared.stderr)
                self.assertEqual(stored(copy), {k: v for k, v in values.items() if k != "REPLAYGAIN_ALBUM_GAIN"})

    def test_silence_and_undecodable_files_give_a_message_and_no_numbers(self):
        silent = os.path.join(self.dir, "silent.flac")
        ffmpeg("-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2", "-c:a", "flac", silent)
        broken = os.path.join(self.dir, "broken.mp3")
        with open(broken, "wb") as out:
            out.write(b"\0garbage" * 512)
        status, lines, errors = replaygain(silent, broken, self.files["flac"])
        self.assertEqual(status, 1)
        measured = {os.path.basename(line["path"]): line["track_gain_db"] is not None for line in lines}
        self.assertEqual(measured, {"silent.flac": False, "broken.mp3": False, "signal.flac": True})
        self.assertIn("silent.flac", errors)
        self.assertIn("broken.mp3", errors)
        self.assertNotRegex(errors + json.dumps(lines), r"(?i)\binf|nan\b")


if __name__ == "__main__":
    unittest.main()
