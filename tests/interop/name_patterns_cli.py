#!/usr/bin/python3
"""vellora-cli's tags from file names and names from tags: values read back with mutagen, renames
that move sidecars into folders, and runs refused as a whole."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import mutagen

CLI = sys.argv.pop(1)
MEDIA = os.path.join(sys.argv.pop(1), "media")


def cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree(root):
    found = []
    for folder, _, files in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in files]
    return sorted(found)


class NamePatterns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def copy(self, fixture, relative):
        target = os.path.join(self.dir, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(os.path.join(MEDIA, fixture), target)
        return target

    def test_tags_from_names_read_back(self):
        mp3 = self.copy("plain.mp3", "山田 花子/03 - 夜明けの歌.mp3")
        flac = self.copy("plain.flac", "Band/4 - Ｓｏｎｇ (Live).flac")
        odd = self.copy("plain.ogg", "Band/Intro.ogg")
        before = {path: digest(path) for path in (mp3, flac, odd)}
        pattern = "%artist%/%track% - %title%"

        dry = cli("write", mp3, flac, odd, "--tags-from-name", pattern, "--dry-run")
        self.assertEqual(dry.returncode, 1)  # one file does not match
        self.assertIn("Intro.ogg", dry.stderr)
        self.assertEqual(len(dry.stdout.splitlines()), 2)
        self.assertEqual({path: digest(path) for path in before}, before)

        out = cli("write", mp3, flac, odd, "--tags-from-name", pattern)
        self.assertEqual(out.returncode, 1)
        tags = mutagen.File(mp3)
        self.assertEqual(str(tags["TIT2"]), "夜明けの歌")
        self.assertEqual(str(tags["TPE1"]), "山田 花子")
        self.assertEqual(str(tags["TRCK"]), "03")
        tags = mutagen.File(flac)
        self.assertEqual(tags["title"], ["Ｓｏｎｇ (Live)"])
        self.assertEqual(tags["artist"], ["Band"])
        self.assertEqual(tags["tracknumber"], ["4"])
        self.assertEqual(digest(odd), before[odd])  # the name that did not match is left alone

        usage = cli("write", mp3, "--tags-from-name", "%nosuchfield%")
        self.assertEqual(usage.returncode, 1)
        self.assertIn("nosuchfield", usage.stderr)

    def test_rename_into_folders_with_sidecars(self):
        one = self.copy("plain.mp3", "a.mp3")
        two = self.copy("plain.flac", "b.flac")
        with open(os.path.join(self.dir, "a.lrc"), "w", encoding="utf-8") as f:
            f.write("[00:01.00]one\n")
        for path, title, track in ((one, "Song: One?", "1"), (two, "Two...", "2")):
            out = cli("write", path, "--set", "title=" + title, "--set", "track=" + track,
                      "--set", "artist=Band", "--set", "album=Live")
            self.assertEqual(out.returncode, 0, out.stderr)
        before = tree(self.dir)
        pattern = "%artist%/%album%/%track:2% %title%"

        dry = cli("rename", one, two, "--pattern", pattern, "--dry-run")
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertEqual(tree(self.dir), before)
        lines = dry.stdout.splitlines()
        self.assertIn("→ " + os.path.join(self.dir, "Band/Live/01 Song One.mp3"), lines[0])
        self.assertIn("Band/Live/02 Two.flac", lines[1])

        out = cli("rename", one, two, "--pattern", pattern)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(tree(self.dir), ["Band/Live/01 Song One.lrc", "Band/Live/01 Song One.mp3",
                                          "Band/Live/02 Two.flac"])
        moved = mutagen.File(os.path.join(self.dir, "Band/Live/01 Song One.mp3"))
        self.assertEqual(str(moved["TIT2"]), "Song: One?")  # names change, tags do not

    def test_collisions_refuse_the_whole_run(self):
        one = self.copy("plain.mp3", "a.mp3")
        two = self.copy("plain.mp3", "b.mp3")
        three = self.copy("plain.mp3", "c.mp3")
        self.copy("plain.mp3", "Other.mp3")
        for path, title in ((one, "Same"), (two, "same"), (three, "Fine")):
            self.assertEqual(cli("write", path, "--set", "title=" + title).returncode, 0)
        before = tree(self.dir)
        out = cli("rename", one, two, three, "--pattern", "%title%")
        self.assertEqual(out.returncode, 1)
        self.assertEqual(tree(self.dir), before)

        self.assertEqual(cli("write", three, "--set", "title=Other").returncode, 0)
        taken = cli("rename", three, "--pattern", "%title%")
        self.assertEqual(taken.returncode, 1)
        self.assertEqual(tree(self.dir), before)


if __name__ == "__main__":
    unittest.main()
