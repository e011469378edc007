#!/usr/bin/env bash
# Regenerates the tiny audio and image fixtures under tests/fixtures with ffmpeg, ImageMagick and
# python3-mutagen. The files are committed; run this only to change them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/fixtures/media"
mkdir -p "$out"
cd "$out"
tone=(-f lavfi -i "sine=frequency=440:duration=0.25:sample_rate=22050")
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

convert -size 8x8 xc:'#3a8fd0' cover.png
convert -size 8x8 xc:'#ffd36e' -quality 80 back.jpg
convert -size 8x8 xc:'#75c9ff' cover.gif

ff "${tone[@]}" -ac 1 -c:a libmp3lame -b:a 32k -id3v2_version 0 -write_xing 0 plain.mp3
ff "${tone[@]}" -ac 1 -c:a pcm_s16le plain.wav
ff "${tone[@]}" -ac 1 -c:a pcm_s16be plain.aiff
ff "${tone[@]}" -ac 1 -c:a flac plain.flac
ff "${tone[@]}" -ac 1 -c:a libvorbis plain.ogg
ff -f lavfi -i "sine=frequency=440:duration=0.25:sample_rate=48000" -ac 1 -c:a libopus -b:a 24k plain.opus
ff "${tone[@]}" -ac 1 -c:a aac -b:a 32k plain.m4a
ff "${tone[@]}" -ac 1 -c:a alac alac.m4a
ff "${tone[@]}" -ac 1 -c:a wmav2 -b:a 32k plain.wma
ff "${tone[@]}" -ac 1 -c:a aac -b:a 32k -f adts raw.aac
# Sample formats of the exclusive engine's probe: 24-bit, 32-bit and float PCM.
ff "${tone[@]}" -ac 1 -c:a pcm_s24le pcm24.wav
ff "${tone[@]}" -ac 1 -c:a pcm_s32le pcm32.wav
ff "${tone[@]}" -ac 1 -c:a pcm_f32le float.wav
ff "${tone[@]}" -ac 1 -c:a flac -sample_fmt s32 pcm24.flac

/usr/bin/python3 - <<'PY'
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TRCK, TPOS, APIC, POPM, TXXX, USLT, COMM
from mutagen.flac import FLAC, Picture
from mutagen.mp4 import MP4
import shutil

png = open("cover.png", "rb").read()
jpg = open("back.jpg", "rb").read()

# MP3 with an ID3v2.4 tag: front and back covers, another program's POPM and TXXX frames.
shutil.copy("plain.mp3", "id3v24.mp3")
tag = ID3()
tag.add(TIT2(encoding=3, text="Original Title"))
tag.add(TPE1(encoding=3, text="Original Artist"))
tag.add(TALB(encoding=3, text="Original Album"))
tag.add(TCON(encoding=3, text="Rock"))
tag.add(TRCK(encoding=3, text="7/12"))
tag.add(TPOS(encoding=3, text="1/2"))
tag.add(USLT(encoding=3, lang="eng", desc="", text="old lyrics"))
tag.add(COMM(encoding=3, lang="eng", desc="", text="a comment"))
tag.add(APIC(encoding=3, mime="image/png", type=3, desc="front", data=png))
tag.add(APIC(encoding=3, mime="image/jpeg", type=4, desc="back", data=jpg))
tag.add(POPM(email="someone@example.com", rating=100, count=7))
tag.add(TXXX(encoding=3, desc="OtherApp", text="keep me"))
tag.save("id3v24.mp3", v2_version=4)

# Japanese text in an MP3 (ID3v2.4, UTF-8) and a FLAC file.
shutil.copy("plain.mp3", "japanese.mp3")
tag = ID3()
tag.add(TIT2(encoding=3, text="夜明けの歌"))
tag.add(TPE1(encoding=3, text="山田 花子"))
tag.save("japanese.mp3", v2_version=4)

# FLAC with a picture block and Vorbis fields.
shutil.copy("plain.flac", "picture.flac")
f = FLAC("picture.flac")
f["TITLE"] = "Flac Title"
f["TRACKNUMBER"] = "07"
f["TOTALTRACKS"] = "12"
f["ALBUMARTIST"] = "アルバム歌手"
p = Picture()
p.type = 3
p.mime = "image/png"
p.desc = "front"
p.data = png
f.add_picture(p)
f.save()

# WAVE and AIFF with an ID3 chunk.
from mutagen.wave import WAVE
from mutagen.aiff import AIFF
for cls, src, dst in ((WAVE, "plain.wav", "id3.wav"), (AIFF, "plain.aiff", "id3.aiff")):
    shutil.copy(src, dst)
    f = cls(dst)
    f.add_tags()
    f.tags.add(TIT2(encoding=3, text="Chunk Title"))
    f.tags.add(TPE1(encoding=3, text="Chunk Artist"))
    f.tags.add(TXXX(encoding=3, desc="OtherApp", text="keep me"))
    f.save(v2_version=3)

# M4A with a cover.
shutil.copy("plain.m4a", "cover.m4a")
m = MP4("cover.m4a")
m["\xa9nam"] = ["Mp4 Title"]
m["trkn"] = [(3, 9)]
from mutagen.mp4 import MP4Cover
m["covr"] = [MP4Cover(png, imageformat=MP4Cover.FORMAT_PNG)]
m.save()
PY
rm -f plain.m4a.tmp
ls -la "$out"

# CUE sheets, LRC files and M3U playlists in the encodings Japanese users meet.
formats="$root/tests/fixtures/formats"
mkdir -p "$formats"
cd "$formats"
ff -f lavfi -i "sine=frequency=330:duration=3:sample_rate=8000" -ac 1 -c:a flac -sample_fmt s16 Album.flac
/usr/bin/python3 - <<'PY'
sheet = """REM GENRE アニメ
REM DATE 2001
PERFORMER "ディスク歌手"
TITLE "夜明けのアルバム"
FILE "{image}" WAVE
  TRACK 01 AUDIO
    TITLE "一曲目"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "二曲目"
    PERFORMER "歌手 B"
    REM GENRE Rock
    INDEX 00 00:01:00
    INDEX 01 00:01:37
  TRACK 03 AUDIO
    INDEX 01 00:02:74
"""
text = sheet.format(image="Album.flac").replace("\n", "\r\n")
open("album_utf8bom.cue", "wb").write(b"\xef\xbb\xbf" + text.encode("utf-8"))
open("album_utf16.cue", "wb").write(text.encode("utf-16"))  # with a byte-order mark
open("album_cp932.cue", "wb").write(text.encode("cp932"))
open("case_backslash.cue", "wb").write(sheet.format(image="discs\\ALBUM.FLAC").encode("utf-8"))
open("missing_image.cue", "wb").write(sheet.format(image="nothere.flac").encode("utf-8"))

lyrics = "[ti:夜明けの歌]\r\n[ar:山田 花子]\r\n[00:00.50]一行目\r\n[00:01.20][00:02.40]くりかえし\r\n\r\n"
open("lyrics_utf8bom.lrc", "wb").write(b"\xef\xbb\xbf" + lyrics.encode("utf-8"))
open("lyrics_utf16.lrc", "wb").write(lyrics.encode("utf-16"))
open("lyrics_cp932.lrc", "wb").write(lyrics.encode("cp932"))

playlist = "#EXTM3U\n#EXTINF:3,ignored title\nAlbum.flac\n# a comment\nhttp://example.invalid/stream.mp3\nmissing.flac\nalbum_cp932.cue\n\n{abs}\nAlbum.flac\n"
open("relative_utf8.m3u8", "wb").write(playlist.format(abs="").encode("utf-8"))
open("relative_utf8bom.m3u8", "wb").write(b"\xef\xbb\xbf" + playlist.format(abs="").encode("utf-8"))
open("曲リスト_cp932.m3u", "wb").write("#EXTM3U\n#EXTINF:-1,曲\n夜明け.flac\n".encode("cp932"))
PY
cp Album.flac 夜明け.flac
ls -la "$formats"

# Tones for playback tests: each file its own frequency, so a recording of the sink tells which
# one played. A disc image of three segments (440, 880 and 1320 Hz, 1.6 s each) with its sheet,
# and two files cut from one continuous 1000 Hz tone at a sample boundary (a gapless pair).
playback="$root/tests/fixtures/playback"
mkdir -p "$playback"
cd "$playback"
ff -f lavfi -i "sine=frequency=440:duration=7:sample_rate=8000" -ac 1 -c:a flac long_440.flac
ff -f lavfi -i "sine=frequency=660:duration=1.2:sample_rate=8000" -ac 1 -c:a flac tone_660.flac
ff -f lavfi -i "sine=frequency=990:duration=1.2:sample_rate=8000" -ac 1 -c:a flac tone_990.flac
ff -f lavfi -i "sine=frequency=440:duration=1.6:sample_rate=8000" \
   -f lavfi -i "sine=frequency=880:duration=1.6:sample_rate=8000" \
   -f lavfi -i "sine=frequency=1320:duration=1.6:sample_rate=8000" \
   -filter_complex "[0][1][2]concat=n=3:v=0:a=1" -ac 1 -c:a flac disc.flac
printf 'TITLE "Tone Disc"\r\nPERFORMER "Tone Maker"\r\nFILE "disc.flac" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE "Low"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE "Middle"\r\n    INDEX 01 00:01:45\r\n  TRACK 03 AUDIO\r\n    TITLE "High"\r\n    INDEX 01 00:03:15\r\n' > disc.cue
ff -f lavfi -i "sine=frequency=1000:duration=3:sample_rate=22050" -ac 1 -af "atrim=end_sample=26460" -c:a flac gapless_1.flac
ff -f lavfi -i "sine=frequency=1000:duration=2.4:sample_rate=22050" -ac 1 -af "atrim=start_sample=26460,asetpts=PTS-STARTPTS" -c:a flac gapless_2.flac
ls -la "$playback"
