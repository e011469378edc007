#pragma once
// What an independent reader (mutagen) finds in an audio file: its pictures and its text tags.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace vellora::test {

// {"pictures": [{"type", "mime", "desc", "sha256"}...], "tags": {name: text}}. ID3 text frames are
// named by frame ID (TXXX by its description), POPM by "POPM" with its rating byte; Vorbis
// comments by their upper-case names, each with the list of its values; MP4 covers have type -1
// and the atom's image format.
inline QJsonObject read_with_mutagen(const QString &path)
{
    static const char *script = R"(
import hashlib, json, sys, mutagen
from mutagen.flac import FLAC
from mutagen.mp4 import MP4, MP4Cover
f = mutagen.File(sys.argv[1])
sha = lambda data: hashlib.sha256(bytes(data)).hexdigest()
out = {"pictures": [], "tags": {}}
if isinstance(f, FLAC):
    out["pictures"] = [{"type": p.type, "mime": p.mime, "desc": p.desc, "sha256": sha(p.data)} for p in f.pictures]
    for key, value in (f.tags or []):
        out["tags"].setdefault(key.upper(), []).append(value)
elif isinstance(f, MP4):
    for cover in (f.tags or {}).get("covr", []):
        mime = "image/png" if cover.imageformat == MP4Cover.FORMAT_PNG else "image/jpeg"
        out["pictures"].append({"type": -1, "mime": mime, "desc": "", "sha256": sha(cover)})
elif f is not None and f.tags is not None:
    for frame in f.tags.values():
        if frame.FrameID == "APIC":
            out["pictures"].append({"type": int(frame.type), "mime": frame.mime, "desc": frame.desc, "sha256": sha(frame.data)})
        elif frame.FrameID == "POPM":
            out["tags"]["POPM"] = str(frame.rating)
        elif frame.FrameID == "TXXX":
            out["tags"]["TXXX:" + frame.desc] = str(frame.text[0])
        elif frame.FrameID.startswith("T"):
            out["tags"][frame.FrameID] = str(frame.text[0])
print(json.dumps(out))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    EXPECT_TRUE(python.waitForFinished(30000));
    const QByteArray output = python.readAllStandardOutput();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(output).object();
}

inline QString sha256_hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace vellora::test
