#include "support/fixtures.h"
#include "tags/artwork.h"
#include "tags/tag_reader.h"
#include "tags/taglib_bridge.h"

#include <gtest/gtest.h>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

struct ReadCase
{
    const char *fixture;
    const char *title, *artist, *track, *track_total, *disc, *disc_total, *codec;
    qint64 sample_rate, bits, channels;
};

TEST(TagReadTest, EveryContainer)
{
    const ReadCase cases[] = {
        {"media/id3v24.mp3", "Original Title", "Original Artist", "7", "12", "1", "2", "MP3", 22050, 0, 1},
        {"media/japanese.mp3", "夜明けの歌", "山田 花子", "", "", "", "", "MP3", 22050, 0, 1},
        {"media/plain.mp3", "plain", "", "", "", "", "", "MP3", 22050, 0, 1},
        {"media/id3.wav", "Chunk Title", "Chunk Artist", "", "", "", "", "WAV", 22050, 16, 1},
        {"media/id3.aiff", "Chunk Title", "Chunk Artist", "", "", "", "", "AIFF", 22050, 16, 1},
        {"media/picture.flac", "Flac Title", "", "07", "12", "", "", "FLAC", 22050, 16, 1},
        {"media/plain.ogg", "plain", "", "", "", "", "", "OGG", 22050, 0, 1},
        {"media/plain.opus", "plain", "", "", "", "", "", "OPUS", 48000, 0, 1},
        {"media/cover.m4a", "Mp4 Title", "", "3", "9", "", "", "AAC", 22050, 16, 2},
        {"media/alac.m4a", "alac", "", "", "", "", "", "ALAC", 22050, 16, 1},
        {"media/plain.wma", "plain", "", "", "", "", "", "Windows Media Audio V8", 22050, 16, 1},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.fixture);
        const Track track = from_path(fixture_path(QString::fromUtf8(c.fixture)));
        EXPECT_EQ(track.title, QString::fromUtf8(c.title));
        EXPECT_EQ(track.artist, QString::fromUtf8(c.artist));
        EXPECT_EQ(track.track_number, QString::fromUtf8(c.track));
        EXPECT_EQ(track.track_total, QString::fromUtf8(c.track_total));
        EXPECT_EQ(track.disc_number, QString::fromUtf8(c.disc));
        EXPECT_EQ(track.disc_total, QString::fromUtf8(c.disc_total));
        EXPECT_EQ(track.codec, QString::fromUtf8(c.codec));
        EXPECT_EQ(track.sample_rate, c.sample_rate);
        EXPECT_EQ(track.bits_per_sample, c.bits);
        EXPECT_EQ(track.channels, c.channels);
        EXPECT_GT(track.duration_ms, 200);
        EXPECT_GT(track.bitrate_bps, 0);
    }
    // Custom fields come from the name view.
    const Track flac = from_path(fixture_path(u"media/picture.flac"_s));
    EXPECT_EQ(flac.tag_value(u"albumartist"_s), QVariant(u"アルバム歌手"_s));
    const Track mp3 = from_path(fixture_path(u"media/id3v24.mp3"_s));
    EXPECT_EQ(mp3.tag_value(u"comment"_s), QVariant(u"a comment"_s));
    EXPECT_EQ(mp3.tag_value(u"unsycedlyrics"_s), QVariant(u"old lyrics"_s));
    EXPECT_EQ(mp3.tag_value(RATING_WMP_KEY), QVariant(0)); // another owner's POPM is not ours
}

TEST(TagReadTest, UnreadableFilesGiveThePathValues)
{
    FixtureCopies files;
    const QString garbage = files.path(u"Broken Song.flac"_s);
    write_bytes(garbage, "this is not audio");
    // A file that cannot be read is told apart from one without tags (raw AAC has no tag container).
    const std::pair<QString, QString> cases[] = {
        {garbage, u"The file is damaged or its format could not be recognised."_s},
        {fixture_path(u"media/raw.aac"_s), QString()},
        {files.path(u"missing.mp3"_s), u"No such file or directory"_s},
    };
    for (const auto &[path, reason] : cases) {
        QString failure = u"left from before"_s;
        const Track track = from_path(path, &failure);
        EXPECT_EQ(track.filename, QFileInfo(path).fileName());
        EXPECT_EQ(track.title, QFileInfo(path).completeBaseName());
        EXPECT_EQ(track.codec, QFileInfo(path).suffix().toUpper());
        EXPECT_EQ(track.duration_ms, 0);
        EXPECT_TRUE(track.custom_tags.empty());
        EXPECT_EQ(failure, reason) << path.toStdString();
        QString artwork_failure = u"left from before"_s;
        EXPECT_FALSE(read_artwork(path, &artwork_failure));
        EXPECT_EQ(artwork_failure, reason) << path.toStdString();
    }
    QString failure = u"left from before"_s;
    EXPECT_EQ(from_path(fixture_path(u"media/plain.mp3"_s), &failure).title, u"plain");
    EXPECT_EQ(failure, QString()); // read, though without artwork:
    EXPECT_FALSE(read_artwork(fixture_path(u"media/plain.mp3"_s), &failure));
    EXPECT_EQ(failure, QString());
}

// The program's own places: payload overlay, POPM precedence, lyrics fallbacks.
TEST(TagReadTest, AppTagsOverrideTheNameView)
{
    FixtureCopies files;
    const QString mp3 = files.copy(u"media/plain.mp3"_s);
    {
        TagLib::MPEG::File file(mp3.toUtf8().constData());
        auto *tag = file.ID3v2Tag(true);
        auto *payload = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        payload->setDescription("Vellora Tags");
        payload->setText(to_taglib(uR"({"Comment":"from payload","rating wmp":2,"title":"ignored"})"_s));
        tag->addFrame(payload);
        auto *other = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        other->setDescription("vellora tags"); // another letter case is another program's frame
        other->setText("{\"mood\":\"no\"}");
        tag->addFrame(other);
        tag->setComment("from frame");
        ASSERT_TRUE(file.save());
    }
    Track track = from_path(mp3);
    EXPECT_EQ(track.tag_value(u"comment"_s), QVariant(u"from payload"_s));
    EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(2));
    EXPECT_FALSE(track.custom_tags.contains(u"mood"));
    EXPECT_EQ(track.title, u"plain");
    {
        TagLib::MPEG::File file(mp3.toUtf8().constData());
        auto *popm = new TagLib::ID3v2::PopularimeterFrame();
        popm->setEmail("Windows Media Player 9 Series");
        popm->setRating(196);
        file.ID3v2Tag()->addFrame(popm);
        ASSERT_TRUE(file.save());
    }
    EXPECT_EQ(from_path(mp3).tag_value(RATING_WMP_KEY), QVariant(4));

    const QString flac = files.copy(u"media/plain.flac"_s);
    {
        TagLib::FLAC::File file(flac.toUtf8().constData());
        auto *comment = file.xiphComment(true);
        comment->addField("UNSYNCEDLYRICS", "");
        comment->addField("LYRICS", "from lyrics field");
        comment->addField("RATING_WMP", "five");
        comment->addField("VELLORA_TAGS", "{\"rating wmp\":3}");
        ASSERT_TRUE(file.save());
    }
    track = from_path(flac);
    EXPECT_EQ(track.tag_value(u"unsycedlyrics"_s), QVariant(u"from lyrics field"_s));
    EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(3)); // letters in rating_wmp are ignored
    {
        TagLib::FLAC::File file(flac.toUtf8().constData());
        file.xiphComment()->addField("VELLORA_TAGS", "{\"unsycedlyrics\":\"from payload\"}", true);
        file.xiphComment()->addField("RATING_WMP", "1", true);
        ASSERT_TRUE(file.save());
    }
    track = from_path(flac);
    EXPECT_EQ(track.tag_value(u"unsycedlyrics"_s), QVariant(u"from payload"_s));
    EXPECT_EQ(track.tag_value(RATING_WMP_KEY), QVariant(1));

    // A payload nested thousands deep is treated as absent; the file's other tags still read.
    {
        TagLib::FLAC::File file(flac.toUtf8().constData());
        const std::string deep = "{\"mood\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
        file.xiphComment()->addField("VELLORA_TAGS", TagLib::String(deep), true);
        ASSERT_TRUE(file.save());
    }
    track = from_path(flac);
    EXPECT_FALSE(track.custom_tags.contains(u"mood"));
    EXPECT_EQ(track.tag_value(u"unsycedlyrics"_s), QVariant(u"from lyrics field"_s));
}

TEST(TagReadTest, SplitPair)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {u"3/12"_s, u"3"_s, u"12"_s},   {u"3"_s, u"3"_s, u""_s},        {u"/12"_s, u""_s, u"12"_s},
        {u"1/2/3"_s, u"1"_s, u"2/3"_s}, {u" 4 / 9 "_s, u"4"_s, u"9"_s}, {u""_s, u""_s, u""_s},
    };
    for (const auto &[text, number, total] : cases)
        EXPECT_EQ(split_pair(text), std::make_pair(number, total)) << text.toStdString();
}

TEST(TagReadTest, DiscoverAudioFiles)
{
    FixtureCopies files;
    files.copy(u"media/plain.mp3"_s, u"drop/Song.MP3"_s);
    files.copy(u"media/plain.flac"_s, u"drop/sub/deeper/b.flac"_s);
    write_bytes(files.path(u"drop/notes.txt"_s), "x");
    write_bytes(files.path(u"drop/sheet.cue"_s), "x");
    const QString drop = files.path(u"drop"_s);

    QStringList found = discover_audio_files({drop});
    found.sort();
    EXPECT_EQ(found, (QStringList{resolved_path(files.path(u"drop/Song.MP3"_s)),
                                  resolved_path(files.path(u"drop/sub/deeper/b.flac"_s))}));
    // The same file twice, or through another letter case, counts once; a file path is taken
    // without a check that it exists.
    const QStringList twice = discover_audio_files(
        {files.path(u"drop/Song.MP3"_s), files.path(u"drop/song.mp3"_s), drop, files.path(u"gone.ogg"_s)});
    EXPECT_EQ(twice.size(), 3);

    // A link inside a dropped folder counts as the file it points to.
    ASSERT_TRUE(QFile::link(files.path(u"drop/Song.MP3"_s), files.path(u"drop/alias.mp3"_s)));
    EXPECT_EQ(discover_audio_files({drop}).size(), 2);
    EXPECT_EQ(twice.first(), resolved_path(files.path(u"drop/Song.MP3"_s)));
    EXPECT_TRUE(twice.last().endsWith(u"gone.ogg"));
}

} // namespace

namespace {

// Truncated and garbage files of every extension: reading tags and pictures returns what the
// path tells and what could be read, never more than the whole file holds (the sanitizer build
// runs this too).
TEST(TagReadTest, DamagedFilesOfEveryKind)
{
    FixtureCopies files;
    const QStringList fixtures = QDir(fixture_path(u"media"_s)).entryList(QDir::Files);
    int checked = 0;
    for (const QString &name : fixtures) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = read_bytes(fixture_path(u"media/"_s + name));
        const Track whole = from_path(fixture_path(u"media/"_s + name));
        const std::optional<Artwork> whole_artwork = read_artwork(fixture_path(u"media/"_s + name));
        // Whether a cut copy is known to be damaged: the tag library checks the content of these
        // containers, while it takes an MPEG, WAVE or AIFF file holding nothing for one without
        // tags, the start of an Ogg page may begin a stream of a codec without tags, and raw AAC
        // and the pictures have no tags to read at all.
        const bool checked_container =
            QStringList{u".flac"_s, u".m4a"_s, u".wma"_s}.contains(name.mid(name.lastIndexOf(u'.')));
        for (const qsizetype length :
             {qsizetype(0), qsizetype(7), bytes.size() / 5, bytes.size() / 2, bytes.size() - 3}) {
            SCOPED_TRACE(length);
            const QString damaged = files.path(u"cut-%1-"_s.arg(length) + name);
            write_bytes(damaged, bytes.left(std::max<qsizetype>(0, length)));
            QString failure;
            const Track track = from_path(damaged, &failure);
            EXPECT_EQ(track.filename, QFileInfo(damaged).fileName());
            EXPECT_LE(track.duration_ms, whole.duration_ms);
            QString artwork_failure;
            const std::optional<Artwork> artwork = read_artwork(damaged, &artwork_failure);
            if (artwork && whole_artwork)
                EXPECT_EQ(artwork->data, whole_artwork->data); // a picture is whole or not there
            else
                EXPECT_FALSE(artwork);
            if (length <= 7) {
                // Nothing but the path: empty fields, no length, no picture, and said so.
                EXPECT_EQ(track.title, QFileInfo(damaged).completeBaseName());
                EXPECT_EQ(track.artist, QString());
                EXPECT_EQ(track.album, QString());
                EXPECT_EQ(track.track_number, QString());
                EXPECT_EQ(track.duration_ms, 0);
                EXPECT_EQ(track.sample_rate, 0);
                EXPECT_TRUE(track.custom_tags.empty());
                if (checked_container) {
                    EXPECT_EQ(failure, u"The file is damaged or its format could not be recognised.");
                }
                EXPECT_EQ(artwork_failure, failure);
            }
            ++checked;
        }
        QByteArray garbage = bytes;
        for (qsizetype i = 64; i < garbage.size(); i += 97)
            garbage[i] = char(garbage[i] ^ 0x5A); // flip bytes through headers, frames and data
        const QString scrambled = files.path(u"scrambled-"_s + name);
        write_bytes(scrambled, garbage);
        const Track track = from_path(scrambled);
        EXPECT_EQ(track.filename, QFileInfo(scrambled).fileName());
        EXPECT_GE(track.duration_ms, 0);
        read_artwork(scrambled);
        ++checked;
    }
    EXPECT_GE(checked, 6 * 15);
}

} // namespace
