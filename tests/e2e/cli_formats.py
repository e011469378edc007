#!/usr/bin/python3
"""vellora-cli's cue, lrc, m3u, read and artwork commands on the format fixtures and on files a
hostile or unlucky user gives them, as a batch user runs them."""
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1)
FORMATS = os.path.join(sys.argv.pop(1), "formats")


def cli(*args):
    # A command that blocks on a FIFO or reads a device forever fails here instead of hanging CI.
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=30)


class CliFormats(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_cue_prints_playlist_entries(self):
        out = cli("cue", os.path.join(FORMATS, "album_cp932.cue"))
        self.assertEqual(out.returncode, 0, out.stderr)
        entries = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual([e["title"] for e in entries], ["一曲目", "二曲目", "Track 03"])
        self.assertEqual(list(entries[0])[:3], ["kind", "path", "filename"])
        self.assertEqual(entries[1]["cue_start_ms"], 1493)
        failed = cli("cue", os.path.join(FORMATS, "missing_image.cue"))
        self.assertEqual(failed.returncode, 1)
        self.assertEqual(failed.stderr.strip(), "Referenced audio file was not found: nothere.flac")

    def test_lrc_reads_and_writes(self):
        target = os.path.join(self.dir, "out.lrc")
        out = cli("lrc", os.path.join(FORMATS, "lyrics_cp932.lrc"), "--at", "2400", "--write", target)
        self.assertEqual(out.returncode, 0, out.stderr)
        result = json.loads(out.stdout)
        self.assertEqual(result["metadata"], [["ti", "夜明けの歌"], ["ar", "山田 花子"]])
        self.assertEqual(result["entries"][0], {"time_ms": 500, "text": "一行目"})
        self.assertEqual(result["active"], 2)
        with open(target, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf[ti:"))
        self.assertIn(b"\r\n[00:02.40]", data)

    def test_m3u_round_trip(self):
        out = cli("m3u", "import", os.path.join(FORMATS, "relative_utf8bom.m3u8"))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual([os.path.basename(p) for p in out.stdout.splitlines()], ["Album.flac", "Album.flac"])
        playlist = os.path.join(self.dir, "Mix.m3u")
        exported = cli("m3u", "export", playlist, os.path.join(FORMATS, "album_utf8bom.cue"))
        self.assertEqual(exported.returncode, 0, exported.stderr)
        with open(playlist, "rb") as f:
            text = f.read().decode("cp932")
        lines = text.split("\n")
        self.assertEqual(lines[0], "#EXTM3U")
        self.assertEqual(lines[1], "#EXTINF:1,ディスク歌手 - 一曲目")
        self.assertEqual(os.path.basename(lines[2]), "Album.flac")
        self.assertEqual(len(lines), 8)  # three tracks, then the final line break

    def test_read_expands_sheets_and_reports_broken_ones(self):
        for name in ("Album.flac", "album_utf8bom.cue", "missing_image.cue"):
            shutil.copy(os.path.join(FORMATS, name), self.dir)
        out = cli("read", self.dir)
        self.assertEqual(out.returncode, 1)
        rows = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual([r["title"] for r in rows], ["一曲目", "二曲目", "Track 03"])
        self.assertTrue(all(r["cue_path"].endswith("album_utf8bom.cue") for r in rows))
        self.assertEqual(out.stderr.strip(), "missing_image.cue: Referenced audio file was not found: nothere.flac")

    def test_read_filter_keeps_the_matching_records(self):
        for name in ("Album.flac", "album_utf8bom.cue"):
            shutil.copy(os.path.join(FORMATS, name), self.dir)
        cases = [
            ("アーティスト:ﾃﾞｨｽｸ", ["一曲目", "Track 03"]),  # half-width kana find full-width ones
            ('track>=2 -"歌手 b"', ["Track 03"]),
            ("genre=ROCK | title:一", ["一曲目", "二曲目"]),
            ("", ["一曲目", "二曲目", "Track 03"]),
        ]
        for query, titles in cases:
            out = cli("read", "--filter", query, self.dir)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual([json.loads(line)["title"] for line in out.stdout.splitlines()], titles, query)
        bad = cli("read", "--filter", "rating>=four", self.dir)
        self.assertEqual(bad.returncode, 2)
        self.assertEqual(bad.stdout, "")
        self.assertEqual(bad.stderr.splitlines()[0], "“four” is not a number for rating.")

    def test_special_files_and_odd_names_are_reported_not_hung_on_or_skipped(self):
        media = os.path.join(os.path.dirname(FORMATS), "media")
        shutil.copy(os.path.join(media, "plain.mp3"), os.path.join(self.dir, "good.mp3"))
        os.mkfifo(os.path.join(self.dir, "pipe.mp3"))
        os.symlink("/dev/zero", os.path.join(self.dir, "zero.flac"))
        bad = os.path.join(os.fsencode(self.dir), b"bad\xff.mp3")
        shutil.copy(os.path.join(media, "plain.mp3"), bad)
        # A folder deeper than the system's path limit, made a step at a time.
        deep = os.open(self.dir, os.O_RDONLY)
        for _ in range(18):
            os.mkdir("d" * 250, dir_fd=deep)
            inner = os.open("d" * 250, os.O_RDONLY, dir_fd=deep)
            os.close(deep)
            deep = inner
        os.close(os.open("x.mp3", os.O_CREAT | os.O_WRONLY, dir_fd=deep))
        os.close(deep)

        pipe, zero = os.path.join(self.dir, "pipe.mp3"), os.path.join(self.dir, "zero.flac")
        out = subprocess.run([CLI, "read", self.dir, pipe, zero], capture_output=True, timeout=30)
        self.assertEqual(out.returncode, 1)
        rows = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual([r["filename"] for r in rows], ["good.mp3"])
        errors = out.stderr.decode().splitlines()
        self.assertIn("pipe.mp3: This is not a regular file.", errors)
        self.assertIn("zero.flac: This is not a regular file.", errors)
        self.assertIn("bad\ufffd.mp3: The file name is not valid in the system's encoding (UTF-8), "
                      "so the file cannot be opened.", errors)
        self.assertIn("d" * 250 + ": File name too long", errors)

        self.assertEqual(cli("artwork", "show", pipe).returncode, 1)
        for args in (("artwork", "remove", pipe), ("artwork", "embed", pipe, os.path.join(media, "cover.png")),
                     ("artwork", "embed", os.path.join(self.dir, "good.mp3"), pipe),
                     ("write", pipe, "--set", "title=x")):
            result = cli(*args)
            self.assertEqual(result.returncode, 1, args)
            self.assertIn("not a regular file", result.stderr, args)
        # A missing file is the system's own error, not "none".
        gone = cli("artwork", "remove", os.path.join(self.dir, "gone.mp3"))
        self.assertEqual((gone.returncode, gone.stderr.strip()), (1, "No such file or directory"))

    def test_a_damaged_file_is_told_apart_from_one_without_tags_or_artwork(self):
        media = os.path.join(os.path.dirname(FORMATS), "media")
        plain = os.path.join(self.dir, "plain.mp3")
        shutil.copy(os.path.join(media, "plain.mp3"), plain)
        damaged = os.path.join(self.dir, "damaged.flac")
        with open(damaged, "wb") as f:
            f.write(b"this is not audio at all")
        reason = "The file is damaged or its format could not be recognised."
        cases = [  # command, status, standard output, standard error
            (("read", damaged), 1, None, "damaged.flac: " + reason),
            (("read", plain), 0, None, ""),
            (("artwork", "show", damaged), 1, "", reason),
            (("artwork", "show", plain), 1, "", ""),
            (("artwork", "remove", damaged), 1, "", "Removing artwork from .flac is not supported."),
            (("artwork", "remove", plain), 0, "none", ""),
        ]
        for args, status, out, error in cases:
            result = cli(*args)
            self.assertEqual((result.returncode, result.stderr.strip()), (status, error), args)
            if out is not None:
                self.assertEqual(result.stdout.strip(), out, args)
        # A damaged file is still listed, with what its path tells.
        rows = [json.loads(line) for line in cli("read", damaged).stdout.splitlines()]
        self.assertEqual([(r["filename"], r["title"], r["duration_ms"]) for r in rows], [("damaged.flac", "damaged", 0)])

    def test_m3u_export_never_splits_an_entry(self):
        media = os.path.join(os.path.dirname(FORMATS), "media")
        odd = os.path.join(self.dir, "two\nlines.mp3")
        shutil.copy(os.path.join(media, "plain.mp3"), odd)
        shutil.copy(os.path.join(media, "plain.mp3"), os.path.join(self.dir, "fine.mp3"))
        playlist = os.path.join(self.dir, "out.m3u8")
        exported = cli("m3u", "export", playlist, self.dir)
        self.assertEqual(exported.returncode, 1)
        self.assertIn("Its path holds a line break", exported.stderr)
        imported = cli("m3u", "import", playlist)
        self.assertEqual([os.path.basename(p) for p in imported.stdout.splitlines()], ["fine.mp3"])

    def test_missing_paths_fail_with_the_system_message(self):
        media = os.path.join(os.path.dirname(FORMATS), "media")
        shutil.copy(os.path.join(media, "plain.mp3"), os.path.join(self.dir, "here.mp3"))
        for names, rows in ((["gone.mp3"], []), (["gone"], []), (["here.mp3", "gone.flac"], ["here.mp3"])):
            with self.subTest(names=names):
                out = cli("read", *[os.path.join(self.dir, n) for n in names])
                self.assertEqual(out.returncode, 1)
                self.assertEqual([json.loads(line)["filename"] for line in out.stdout.splitlines()], rows)
                missing = os.path.join(self.dir, names[-1])
                self.assertEqual(out.stderr.strip(), missing + ": No such file or directory")

    def test_a_write_past_the_file_size_limit_is_an_error_and_changes_nothing(self):
        media = os.path.join(os.path.dirname(FORMATS), "media")
        song = os.path.join(self.dir, "song.flac")
        shutil.copy(os.path.join(media, "plain.flac"), song)
        with open(song, "rb") as f:
            before = f.read()
        limit = len(before) + 64  # room for the working copy, not for the lyrics added to it

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        out = subprocess.run([CLI, "write", song, "--set", "unsycedlyrics=" + "la " * 20000],
                             capture_output=True, text=True, timeout=30, preexec_fn=limited)
        self.assertEqual(out.returncode, 1, out.stderr)
        self.assertIn("File too large", out.stderr)
        with open(song, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(self.dir), ["song.flac"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
