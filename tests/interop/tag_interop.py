#!/usr/bin/python3
"""What vellora-cli writes must read back in independent readers (mutagen, metaflac, ffprobe),
and a tag save must never change the audio data (decoded audio hashed by ffmpeg before and after)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import mutagen
from mutagen.id3 import ID3, Encoding

CLI = sys.argv.pop(1)
FIXTURES = sys.argv.pop(1)

TITLE = "夜明けの歌 ①"
SETS = ["title=" + TITLE, "artist=山田 花子", "album=Album", "genre=アニメ", "discnumber=1",
        "disctotal=2", "track=3", "tracktotal=12", "albumartist=Various", "composer=作曲者",
        "unsycedlyrics=line one\nline two", "rating wmp=4"]


def audio_md5(path):
    out = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a",
                          "-f", "md5", "-"], check=True, capture_output=True, text=True)
    return out.stdout.strip()


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True)


class TagInterop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, fixture, *extra):
        path = os.path.join(self.dir, os.path.basename(fixture))
        shutil.copy(os.path.join(FIXTURES, fixture), path)
        before = audio_md5(path)
        args = ["write", path]
        for item in SETS:
            args += ["--set", item]
        # Several saves in a row: the audio data must stay bit-identical through all of them.
        for _ in range(3):
            result = cli(*args, *extra)
            self.assertEqual(result.returncode, 0, result.stderr)
            args[1] = result.stdout.strip()
        written = args[1]
        self.assertEqual(audio_md5(written), before, "the audio data changed")
        return written

    def test_mp3_is_id3v23_with_utf16_and_other_frames_kept(self):
        path = self.write("media/id3v24.mp3")
        tag = ID3(path)
        self.assertEqual(tag.version[:2], (2, 3))
        self.assertEqual(str(tag["TIT2"]), TITLE)
        self.assertEqual(tag["TIT2"].encoding, Encoding.UTF16)
        self.assertEqual(str(tag["TRCK"]), "3/12")
        self.assertEqual(str(tag["TPOS"]), "1/2")
        self.assertEqual(str(tag["TPE2"]), "Various")
        self.assertEqual(len(tag.getall("USLT")), 1)
        self.assertEqual(tag.getall("USLT")[0].text, "line one\nline two")
        self.assertEqual(tag.getall("USLT")[0].lang, "und")
        self.assertEqual(len(tag.getall("TXXX:Vellora Tags")), 1)
        self.assertEqual(len(tag.getall("APIC")), 2)
        owners = {p.email: p.rating for p in tag.getall("POPM")}
        self.assertEqual(owners, {"someone@example.com": 100, "Windows Media Player 9 Series": 196})
        self.assertEqual(str(tag["TXXX:OtherApp"]), "keep me")
        raw = str(tag["TXXX:Vellora Tags"])
        payload = json.loads(raw)
        # Compact, in the record's map order, non-ASCII written as itself.
        self.assertEqual(raw, json.dumps(payload, ensure_ascii=False, separators=(",", ":")))
        self.assertIn("作曲者", raw)
        self.assertEqual(list(payload), ["albumartist", "comment", "composer", "unsycedlyrics", "rating wmp"])
        self.assertEqual(payload["rating wmp"], 4)
        self.assertEqual(payload["composer"], "作曲者")

    def test_v24_only_frames_survive_the_v23_save(self):
        # Frames that ID3v2.3 lacks become the TXXX frames of the same meaning; a field left
        # unchanged keeps all its values.
        from mutagen.id3 import RVA2, TMOO, TSST, TPRO, TDRL, TDTG, TPE1
        path = os.path.join(self.dir, "v24.mp3")
        shutil.copy(os.path.join(FIXTURES, "media/plain.mp3"), path)
        tag = ID3()
        tag.add(RVA2(desc="track", channel=1, gain=-6.5, peak=0.5))
        tag.add(RVA2(desc="album", channel=1, gain=-7.25, peak=0.75))
        for frame, value in ((TMOO, "calm"), (TSST, "Disc one"), (TPRO, "2020 Label"),
                             (TDRL, "2021-05-01"), (TDTG, "2022-01-02T03:04:05")):
            tag.add(frame(encoding=3, text=[value]))
        tag.add(TPE1(encoding=3, text=["A", "B"]))
        tag.save(path, v2_version=4)
        before = audio_md5(path)
        result = cli("write", path, "--set", "title=Only the title")
        self.assertEqual(result.returncode, 0, result.stderr)

        saved = ID3(path, translate=False)
        self.assertEqual(saved.version[:2], (2, 3))
        for frame in ("RVA2", "TMOO", "TSST", "TPRO", "TDRL", "TDTG"):
            self.assertNotIn(frame, saved)
        self.assertEqual(saved["TPE1"].text, ["A", "B"])
        expected = {"MOOD": "calm", "DISCSUBTITLE": "Disc one", "PRODUCEDNOTICE": "2020 Label",
                    "RELEASEDATE": "2021-05-01", "TAGGINGDATE": "2022-01-02T03:04:05",
                    "REPLAYGAIN_TRACK_GAIN": "-6.50 dB", "REPLAYGAIN_TRACK_PEAK": "0.500000",
                    "REPLAYGAIN_ALBUM_GAIN": "-7.25 dB", "REPLAYGAIN_ALBUM_PEAK": "0.750000"}
        for description, value in expected.items():
            self.assertEqual(saved["TXXX:" + description].text, [value], description)
        self.assertEqual(str(saved["TIT2"]), "Only the title")
        self.assertEqual(audio_md5(path), before)
        # A second save neither repeats nor loses them.
        self.assertEqual(cli("write", path, "--set", "title=Again").returncode, 0)
        self.assertEqual(len(ID3(path).getall("TXXX:MOOD")), 1)
        self.assertEqual(ID3(path)["TXXX:MOOD"].text, ["calm"])

    def test_mp3_dates_keep_their_precision_in_v23(self):
        # ID3v2.3 holds the recording time in TYER + TDAT + TIME and the original release year in
        # TORY; a fuller original date goes into TXXX:ORIGINALDATE. Read back by mutagen, also after
        # a second save that starts from the version 2.3 tag.
        from mutagen.id3 import TDRC, TDOR
        cases = (("1999-12-31T23:59", "1999-01-02",
                  {"TYER": "1999", "TDAT": "3112", "TIME": "2359", "TORY": "1999", "TXXX:ORIGINALDATE": "1999-01-02"}),
                 ("2004-05-06", "2001",
                  {"TYER": "2004", "TDAT": "0605", "TIME": None, "TORY": "2001", "TXXX:ORIGINALDATE": None}),
                 ("2004", None, {"TYER": "2004", "TDAT": None, "TIME": None, "TORY": None, "TXXX:ORIGINALDATE": None}))
        for recorded, original, frames in cases:
            with self.subTest(recorded=recorded):
                path = os.path.join(self.dir, "dates.mp3")
                shutil.copy(os.path.join(FIXTURES, "media/plain.mp3"), path)
                tag = ID3()
                tag.add(TDRC(encoding=3, text=[recorded]))
                if original:
                    tag.add(TDOR(encoding=3, text=[original]))
                tag.save(path, v2_version=4)
                for title in ("First", "Second"):
                    result = cli("write", path, "--set", "title=" + title)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    raw = ID3(path, translate=False)
                    self.assertEqual(raw.version[:2], (2, 3))
                    for frame, value in frames.items():
                        if value is None:
                            self.assertNotIn(frame, raw, title)
                        else:
                            self.assertEqual(raw.getall(frame)[0].text, [value], (title, frame))
                            self.assertEqual(len(raw.getall(frame)), 1, (title, frame))
                    self.assertEqual(str(ID3(path)["TDRC"]).replace(" ", "T")[:len(recorded)], recorded, title)

    def test_concurrent_saves_last_one_wins_whole(self):
        # Two processes saving the same file at once: the file always decodes and holds one of the
        # two complete tag sets, never a mixture or a damaged file.
        for fixture in ("media/plain.flac", "media/id3v24.mp3", "media/cover.m4a"):
            with self.subTest(fixture=fixture):
                path = os.path.join(self.dir, os.path.basename(fixture))
                shutil.copy(os.path.join(FIXTURES, fixture), path)
                before = audio_md5(path)
                sets = {name: ["--set", "title=" + name, "--set", "artist=" + name + " artist",
                               "--set", "album=" + name + " album", "--set", "unsycedlyrics=" + name * 2000]
                        for name in ("First", "Second")}
                for _ in range(10):
                    writers = [subprocess.Popen([CLI, "write", path, *args], stdout=subprocess.DEVNULL,
                                                stderr=subprocess.PIPE, text=True) for args in sets.values()]
                    for writer in writers:
                        self.assertEqual(writer.wait(), 0, writer.stderr.read())
                    tags = mutagen.File(path, easy=True)
                    winner = tags["title"][0]
                    self.assertIn(winner, sets)
                    self.assertEqual(tags["artist"], [winner + " artist"])
                    self.assertEqual(tags["album"], [winner + " album"])
                self.assertEqual(audio_md5(path), before)
                self.assertEqual([n for n in os.listdir(self.dir) if "vlr-save" in n], [])

    def test_wave_and_aiff_chunks(self):
        for fixture in ("media/id3.wav", "media/id3.aiff"):
            with self.subTest(fixture=fixture):
                tags = mutagen.File(self.write(fixture)).tags
                self.assertEqual(str(tags["TIT2"]), TITLE)
                self.assertEqual(str(tags["TXXX:OtherApp"]), "keep me")
                self.assertNotIn("TPE2", tags)  # custom tags by name are not written into chunks

    def test_flac_fields_in_metaflac(self):
        path = self.write("media/picture.flac")
        out = subprocess.run(["metaflac", "--export-tags-to=-", path], check=True, capture_output=True,
                             text=True).stdout.splitlines()
        self.assertIn("TITLE=" + TITLE, out)
        self.assertIn("TRACKNUMBER=3", out)
        self.assertIn("TRACKTOTAL=12", out)
        self.assertIn("RATING_WMP=4", out)
        self.assertIn("ALBUMARTIST=Various", out)
        self.assertEqual(sum(line.startswith("VELLORA_TAGS=") for line in out), 1)
        pictures = subprocess.run(["metaflac", "--list", "--block-type=PICTURE", path], check=True,
                                  capture_output=True, text=True).stdout
        self.assertIn("MIME type: image/png", pictures)

    def test_ogg_opus_and_mp4_in_ffprobe(self):
        for fixture in ("media/plain.ogg", "media/plain.opus", "media/cover.m4a", "media/alac.m4a"):
            with self.subTest(fixture=fixture):
                path = self.write(fixture)
                probe = json.loads(subprocess.run(
                    ["ffprobe", "-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "json", path],
                    check=True, capture_output=True, text=True).stdout)
                tags = dict(probe.get("format", {}).get("tags", {}))
                for stream in probe.get("streams", []):
                    tags.update(stream.get("tags", {}))
                tags = {k.lower(): v for k, v in tags.items()}
                self.assertEqual(tags["title"], TITLE)
                self.assertEqual(tags["artist"], "山田 花子")
        mp4 = mutagen.File(os.path.join(self.dir, "cover.m4a"))
        self.assertEqual(mp4["trkn"], [(3, 12)])
        self.assertEqual(mp4["disk"], [(1, 2)])
        self.assertEqual(mp4["\xa9lyr"], ["line one\nline two"])
        self.assertEqual(len(mp4["covr"]), 1)

    def test_rename_by_pattern_with_sidecar(self):
        path = os.path.join(self.dir, "track.mp3")
        shutil.copy(os.path.join(FIXTURES, "media/plain.mp3"), path)
        with open(os.path.join(self.dir, "track.lrc"), "w") as f:
            f.write("[00:00.50]hi\n")
        result = cli("write", path, "--set", "title=Love: Me?", "--pattern", "track_title", "--row", "4")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.path.basename(result.stdout.strip()), "05_Love Me.mp3")
        self.assertEqual(sorted(os.listdir(self.dir)), ["05_Love Me.lrc", "05_Love Me.mp3"])
        self.assertEqual(str(ID3(result.stdout.strip())["TRCK"]), "05")

    def test_cli_errors(self):
        path = os.path.join(self.dir, "plain.wma")
        shutil.copy(os.path.join(FIXTURES, "media/plain.wma"), path)
        result = cli("write", path, "--set", "title=x")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.strip(), "Saving tags to .wma is not supported.")
        self.assertEqual(cli("write", path, "--set", "nokey=x").returncode, 2)
        self.assertEqual(cli("frobnicate").returncode, 2)

    def test_artwork_commands(self):
        path = os.path.join(self.dir, "01_Song.mp3")
        shutil.copy(os.path.join(FIXTURES, "media/id3v24.mp3"), path)
        shown = cli("artwork", "show", path, "--extract", self.dir)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(json.loads(shown.stdout), {"mime": "image/png", "size": 276, "extension": ".png"})
        with open(os.path.join(self.dir, "01_Song.png"), "rb") as f, \
                open(os.path.join(FIXTURES, "media/cover.png"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(cli("artwork", "remove", path).stdout.strip(), "removed")
        self.assertEqual(cli("artwork", "remove", path).stdout.strip(), "none")
        self.assertEqual(cli("artwork", "show", path).returncode, 1)
        embedded = cli("artwork", "embed", path, os.path.join(FIXTURES, "media/back.jpg"))
        self.assertEqual(embedded.returncode, 0, embedded.stderr)
        apic = ID3(path).getall("APIC")
        self.assertEqual([(p.type, p.desc, p.mime) for p in apic], [(3, "Cover", "image/jpeg")])

    def test_read_lists_folders_in_natural_order(self):
        for name in ("Track 10.mp3", "Track 2.flac", "notes.txt"):
            src = "media/plain.mp3" if name.endswith(".mp3") else "media/plain.flac"
            shutil.copy(os.path.join(FIXTURES, src), os.path.join(self.dir, name))
        out = cli("read", self.dir, os.path.join(self.dir, "Track 2.flac"))
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual([r["filename"] for r in rows], ["Track 2.flac", "Track 10.mp3"])
        self.assertEqual(list(rows[0])[:2], ["path", "filename"])
        self.assertEqual(list(rows[0])[-4:], ["identity", "duration_text", "quality_text", "bitrate_frequency_text"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
