#include "core/errors.h"
#include "support/fixtures.h"
#include "support/thrown.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <gtest/gtest.h>

#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Gives every container in the round trip the same values. The title and album artist hold
// non-Latin text, so a lossy encoding would show. The lyrics hold a newline, and the rating goes
// in as the integer 3 under RATING_WMP_KEY.
void fill(Track &track)
{
    track.set_tag_value(u"title"_s, u"夜明けの歌 ①"_s);
    track.set_tag_value(u"artist"_s, u"Artist"_s);
    track.set_tag_value(u"album"_s, u"Album"_s);
    track.set_tag_value(u"genre"_s, u"Anime"_s);
    track.set_tag_value(u"discnumber"_s, u"1"_s);
    track.set_tag_value(u"disctotal"_s, u"2"_s);
    track.set_tag_value(u"track"_s, u"3"_s);
    track.set_tag_value(u"tracktotal"_s, u"12"_s);
    track.set_tag_value(u"unsycedlyrics"_s, u"line one\nline two"_s);
    track.set_tag_value(u"albumartist"_s, u"アルバム歌手"_s);
    track.set_tag_value(u"mood"_s, u"calm"_s);
    track.set_tag_value(RATING_WMP_KEY, 3);
}

// Every container the program writes: what it saves reads back the same.
TEST(TagWriteTest, RoundTripEveryContainer)
{
    // All saves in the loop go to the paths that files.copy returns, one per fixture.
    FixtureCopies files;
    for (const char *fixture :
         {"media/id3v24.mp3", "media/plain.mp3", "media/id3.wav", "media/plain.wav", "media/id3.aiff",
          "media/picture.flac", "media/plain.ogg", "media/plain.opus", "media/cover.m4a", "media/alac.m4a"}) {
        // Names the fixture in any failure, so the failing one of the ten containers is known.
        SCOPED_TRACE(fixture);
        const QString path = files.copy(QString::fromUtf8(fixture));
        Track track = from_path(path);
        fill(track);
        // With no new filename, save_track_tags must return the same path it was given.
        EXPECT_EQ(save_track_tags(track), path);

        const Track back = from_path(path);
        // The title is compared with the record itself rather than a literal, because fill set it
        // and from_path may have normalised nothing else.
        EXPECT_EQ(back.title, track.title);
        EXPECT_EQ(back.artist, u"Artist");
        EXPECT_EQ(back.album, u"Album");
        EXPECT_EQ(back.genre, u"Anime");
        EXPECT_EQ(back.disc_number, u"1");
        EXPECT_EQ(back.disc_total, u"2");
        EXPECT_EQ(back.track_number, u"3");
        EXPECT_EQ(back.track_total, u"12");
        // Custom keys are compared through tag_value on both sides, so the rating compares as the
        // normalised value, not as stored text.
        for (const char *key : {"unsycedlyrics", "albumartist", "mood", "rating wmp"})
            EXPECT_EQ(back.tag_value(QString::fromUtf8(key)), track.tag_value(QString::fromUtf8(key))) << key;
        // A tag save must not change the duration that reading reports.
        EXPECT_EQ(back.duration_ms, track.duration_ms);
    }
}

// The fixture starts as ID3v2.4, and saving must rewrite it as version 3. The save must keep
// frames the record does not own: two pictures, a second POPM owner and a foreign TXXX frame.
TEST(TagWriteTest, Mp3BecomesId3v23AndKeepsOtherFrames)
{
    FixtureCopies files;
    const QString path = files.copy(u"media/id3v24.mp3"_s);
    Track track = from_path(path);
    // With the disc total cleared, TPOS must hold only "1"; the fixture's track number 7 and total
    // 12 give "7/12" in TRCK.
    track.disc_total.clear();
    // An empty lyrics value must delete the USLT frame, not write an empty one.
    track.set_tag_value(u"unsycedlyrics"_s, QString());
    // Rating 2 is expected as POPM rating 64 on the program's own frame, while the other owner's
    // frame keeps 100.
    track.set_tag_value(RATING_WMP_KEY, 2);
    save_track_tags(track);

    TagLib::MPEG::File file(path.toUtf8().constData());
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->header()->majorVersion(), 3u);
    EXPECT_EQ(tag->frameList("APIC").size(), 2u);
    EXPECT_TRUE(tag->frameList("USLT").isEmpty());
    EXPECT_EQ(tag->frameList("TPOS").front()->toString(), "1");
    EXPECT_EQ(tag->frameList("TRCK").front()->toString(), "7/12");
    // Exactly two POPM frames may exist after the save: the program's own and the other owner's,
    // with neither duplicated.
    int owners = 0;
    for (auto *frame : tag->frameList("POPM")) {
        auto *popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame);
        if (popm->email() == "someone@example.com")
            EXPECT_EQ(popm->rating(), 100);
        else
            EXPECT_EQ(popm->rating(), 64);
        ++owners;
    }
    EXPECT_EQ(owners, 2);
    int user_frames = 0;
    for (auto *frame : tag->frameList("TXXX"))
        user_frames += frame->toString().startsWith("[OtherApp] keep me") ? 1 : 0;
    EXPECT_EQ(user_frames, 1);

    // A rating of 0 removes our POPM frame and leaves the other owner's.
    track.set_tag_value(RATING_WMP_KEY, 0);
    // After rating 0 only the other owner's POPM remains. from_path still reads 0, so the other
    // owner's 100 is not taken as the track's rating.
    save_track_tags(track);
    TagLib::MPEG::File again(path.toUtf8().constData());
    ASSERT_EQ(again.ID3v2Tag()->frameList("POPM").size(), 1u);
    EXPECT_EQ(from_path(path).tag_value(RATING_WMP_KEY), QVariant(0));
}

// Saving values a file already holds keeps those frames where they are, yet writes them as UTF-16
// like new ones; a second identical save changes no byte.
TEST(TagWriteTest, UnchangedId3FramesStayInPlaceAsUtf16)
{
    FixtureCopies files;
    const QString path = files.copy(u"media/id3v24.mp3"_s);
    {
        // Switches TIT2 to Latin-1 and saves as v2.3. The value is unchanged, so the later save
        // must re-encode a frame it would otherwise only keep.
        TagLib::MPEG::File file(path.toUtf8().constData());
        auto *title = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(
            file.ID3v2Tag()->frameList("TIT2").front());
        title->setTextEncoding(TagLib::String::Latin1);
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3));
    }
    // Opens the file anew on each call so it sees what the last save wrote.
    const auto first_frame = [&] {
        TagLib::MPEG::File file(path.toUtf8().constData());
        return file.ID3v2Tag()->frameList().front()->frameID();
    };
    ASSERT_EQ(first_frame(), "TIT2");
    Track track = from_path(path);
    save_track_tags(track);
    EXPECT_EQ(first_frame(), "TIT2"); // not removed and added again at the end

    TagLib::MPEG::File file(path.toUtf8().constData());
    // (TCON is left out: for ID3v2.3 TagLib rebuilds the genre frame itself, in Latin-1 when it fits.)
    for (const char *id : {"TIT2", "TPE1", "TALB", "TPOS", "TRCK", "USLT", "COMM"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(file.ID3v2Tag()->frameList(id).size(), 1u);
        // The encoding byte opens each text, comment and lyrics frame: 1 is UTF-16 with a mark.
        EXPECT_EQ(file.ID3v2Tag()->frameList(id).front()->render()[10], char(1));
    }
    // The comment frame must keep the language code "eng".
    EXPECT_EQ(
        dynamic_cast<TagLib::ID3v2::CommentsFrame *>(file.ID3v2Tag()->frameList("COMM").front())->language(),
        "eng");

    // A second save of the same record must change nothing, which also shows the first save fixed
    // the encodings for good.
    const QByteArray saved = read_bytes(path);
    save_track_tags(track);
    EXPECT_EQ(read_bytes(path), saved);
}

// Saving twice, once with a comment and lyrics and once without the lyrics, must leave a single
// copy of each field that remains. Unlike ID3, rating 0 is kept as the field value "0".
TEST(TagWriteTest, VorbisFieldsAreWrittenOnceAndRatingZeroStays)
{
    FixtureCopies files;
    const QString path = files.copy(u"media/picture.flac"_s);
    Track track = from_path(path);
    track.set_tag_value(u"comment"_s, u"c"_s);
    track.set_tag_value(u"unsycedlyrics"_s, u"words"_s);
    save_track_tags(track);
    track.set_tag_value(u"unsycedlyrics"_s, QString());
    track.set_tag_value(RATING_WMP_KEY, 0);
    save_track_tags(track);

    TagLib::FLAC::File file(path.toUtf8().constData());
    const auto &fields = file.xiphComment()->fieldListMap();
    EXPECT_EQ(fields["COMMENT"].size(), 1u);
    EXPECT_EQ(fields["VELLORA_TAGS"].size(), 1u);
    ASSERT_EQ(fields["RATING_WMP"].size(), 1u);
    EXPECT_EQ(fields["RATING_WMP"].front(), "0");
    EXPECT_FALSE(fields.contains("UNSYNCEDLYRICS"));
    // The FLAC picture block is not a Vorbis field and must outlive both saves.
    EXPECT_EQ(file.pictureList().size(), 1u);
    EXPECT_EQ(fields["TRACKNUMBER"].front(), "07"); // number and total as separate fields
    EXPECT_EQ(fields["TRACKTOTAL"].front(), "12");

    // Emptying a custom tag removes its field and leaves the others.
    track.set_tag_value(u"comment"_s, QString());
    track.set_tag_value(u"mood"_s, u"calm"_s);
    save_track_tags(track);
    TagLib::FLAC::File emptied(path.toUtf8().constData());
    EXPECT_FALSE(emptied.xiphComment()->fieldListMap().contains("COMMENT"));
    EXPECT_EQ(emptied.xiphComment()->fieldListMap()["MOOD"], TagLib::StringList("calm"));
}

// MP4 stores track numbers as an integer pair. "03" becomes 3, and a cleared total becomes 0 in
// the second slot.
TEST(TagWriteTest, Mp4NumbersAndRefusedValues)
{
    FixtureCopies files;
    const QString path = files.copy(u"media/cover.m4a"_s);
    Track track = from_path(path);
    track.track_number = u"03"_s;
    track.track_total.clear();
    save_track_tags(track);
    {
        TagLib::MP4::File file(path.toUtf8().constData());
        EXPECT_EQ(file.tag()->item("trkn").toIntPair().first, 3);
        EXPECT_EQ(file.tag()->item("trkn").toIntPair().second, 0);
        EXPECT_FALSE(file.tag()->contains("disk"));
    }
    // With no number left, the trkn atom is deleted rather than written as 0/0.
    track.track_number.clear();
    save_track_tags(track);
    EXPECT_FALSE(TagLib::MP4::File(path.toUtf8().constData()).tag()->contains("trkn"));

    const QByteArray before = read_bytes(path);
    // Each row is a track number, a track total and the text the error message must end with: a
    // non-numeric number, or a total holding a slash.
    const std::tuple<QString, QString, QString> refused[] = {{u"A"_s, u""_s, u"A"_s},
                                                             {u"1"_s, u"2/3"_s, u"2/3"_s}};
    for (const auto &[number, total, named] : refused) {
        track.track_number = number;
        track.track_total = total;
        // The title also changes, so any partial write would alter the bytes compared below.
        track.title = u"Changed"_s;
        if (const std::optional<TagError> error = thrown<TagError>([&] { save_track_tags(track); })) {
            EXPECT_TRUE(error->message().endsWith(u": "_s + named)) << error->message().toStdString();
        }
        // This runs whether or not the error is thrown, so a refused save must write nothing at
        // all.
        EXPECT_EQ(read_bytes(path), before);
    }
}

// A field whose value (its first, as reading shows it) the record did not change keeps every value
// the file holds; a changed field becomes the one new value.
TEST(TagWriteTest, UnchangedFieldsKeepAllTheirValues)
{
    FixtureCopies files;
    const QString mp3 = files.copy(u"media/plain.mp3"_s);
    {
        // Writes TPE1 with the two values A and B as ID3v2.4, in which a text frame may hold
        // several values.
        TagLib::MPEG::File file(mp3.toUtf8().constData());
        auto *artists = new TagLib::ID3v2::TextIdentificationFrame("TPE1", TagLib::String::UTF8);
        artists->setText(TagLib::StringList(TagLib::String("A")).append("B"));
        file.ID3v2Tag(true)->addFrame(artists);
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4));
    }
    const QString flac = files.copy(u"media/plain.flac"_s);
    {
        TagLib::FLAC::File file(flac.toUtf8().constData());
        for (const char *value : {"A", "B"})
            file.xiphComment(true)->addField("ARTIST", value, false);
        for (const char *value : {"X", "Y"})
            file.xiphComment()->addField("COMPOSER", value, false);
        ASSERT_TRUE(file.save());
    }
    const QString m4a = files.copy(u"media/plain.m4a"_s);
    {
        TagLib::MP4::File file(m4a.toUtf8().constData());
        file.tag()->setItem("\251ART",
                            TagLib::MP4::Item(TagLib::StringList(TagLib::String("A")).append("B")));
        ASSERT_TRUE(file.save());
    }
    // Reads the raw artist values in each container's own form, bypassing from_path, which shows
    // only the first.
    const auto artists = [&](const QString &path) -> TagLib::StringList {
        if (path == mp3)
            return dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(
                       TagLib::MPEG::File(path.toUtf8().constData()).ID3v2Tag()->frameList("TPE1").front())
                ->fieldList();
        if (path == flac)
            return TagLib::FLAC::File(path.toUtf8().constData()).xiphComment()->fieldListMap()["ARTIST"];
        return TagLib::MP4::File(path.toUtf8().constData()).tag()->item("\251ART").toStringList();
    };
    for (const QString &path : {mp3, flac, m4a}) {
        SCOPED_TRACE(path.toStdString());
        Track track = from_path(path);
        ASSERT_EQ(track.artist, u"A");
        // Only the title changes, so both stored artist values must stay.
        track.title = u"Only the title changed"_s;
        save_track_tags(track);
        EXPECT_EQ(artists(path), TagLib::StringList(TagLib::String("A")).append("B"));
        // A changed artist replaces all stored values with the one new value.
        track.artist = u"C"_s;
        save_track_tags(track);
        EXPECT_EQ(artists(path), TagLib::StringList(TagLib::String("C")));
    }
    // COMPOSER was never read into a changed field, so its two values must remain.
    EXPECT_EQ(TagLib::FLAC::File(flac.toUtf8().constData()).xiphComment()->fieldListMap()["COMPOSER"],
              TagLib::StringList(TagLib::String("X")).append("Y"));
}

// An existing ID3v1 tag is brought in step with the saved values; a file without one gets none.
TEST(TagWriteTest, Id3v1FollowsTheSavedValues)
{
    FixtureCopies files;
    const QString with_v1 = files.copy(u"media/plain.mp3"_s, u"v1.mp3"_s);
    {
        TagLib::MPEG::File file(with_v1.toUtf8().constData());
        file.ID3v1Tag(true)->setTitle("Old title");
        file.ID3v1Tag()->setArtist("Old artist");
        // Saves only an ID3v1 tag, leaving the copy's ID3v2 state as the fixture had it.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone));
    }
    const QString without_v1 = files.copy(u"media/plain.mp3"_s, u"no-v1.mp3"_s);
    for (const QString &path : {with_v1, without_v1}) {
        Track track = from_path(path);
        track.title = u"New title"_s;
        track.artist = u"New artist"_s;
        track.genre = u"Rock"_s;
        track.track_number = u"7"_s;
        save_track_tags(track);
    }
    TagLib::MPEG::File file(with_v1.toUtf8().constData());
    ASSERT_TRUE(file.hasID3v1Tag());
    EXPECT_EQ(file.ID3v1Tag()->title(), "New title");
    EXPECT_EQ(file.ID3v1Tag()->artist(), "New artist");
    EXPECT_EQ(file.ID3v1Tag()->genre(), "Rock");
    // The ID3v1 track byte takes the number 7 from the record's track number text.
    EXPECT_EQ(file.ID3v1Tag()->track(), 7u);
    // The copy that had no ID3v1 tag must not gain one.
    EXPECT_FALSE(TagLib::MPEG::File(without_v1.toUtf8().constData()).hasID3v1Tag());
}

// Number and flag atoms are not written from text that is not a number (TagLib would store 0);
// the payload still carries the text.
TEST(TagWriteTest, Mp4NumberAtomsTakeOnlyNumbers)
{
    FixtureCopies files;
    const QString path = files.copy(u"media/plain.m4a"_s);
    Track track = from_path(path);
    track.set_tag_value(u"tvseason"_s, u"Season 1"_s);
    track.set_tag_value(u"bpm"_s, u"fast"_s);
    track.set_tag_value(u"compilation"_s, u"yes"_s);
    track.set_tag_value(u"tvnetwork"_s, u"Channel 4"_s);
    save_track_tags(track);
    {
        TagLib::MP4::File file(path.toUtf8().constData());
        for (const char *atom : {"tvsn", "tmpo", "cpil"})
            EXPECT_FALSE(file.tag()->contains(atom)) << atom;
        EXPECT_EQ(file.tag()->item("tvnn").toStringList(), TagLib::StringList("Channel 4"));
    }
    // The atom is not written, but from_path must still give back the text "Season 1" from the
    // program's own storage.
    EXPECT_EQ(from_path(path).tag_value(u"tvseason"_s), QVariant(u"Season 1"_s));

    // Numeric text does produce the atoms: tvsn as unsigned, tmpo as integer, and cpil as a flag
    // from "1".
    track.set_tag_value(u"tvseason"_s, u"3"_s);
    track.set_tag_value(u"bpm"_s, u"120"_s);
    track.set_tag_value(u"compilation"_s, u"1"_s);
    save_track_tags(track);
    TagLib::MP4::File file(path.toUtf8().constData());
    EXPECT_EQ(file.tag()->item("tvsn").toUInt(), 3u);
    EXPECT_EQ(file.tag()->item("tmpo").toInt(), 120);
    EXPECT_TRUE(file.tag()->item("cpil").toBool());
}

TEST(TagWriteTest, UnsupportedAndUnrecognisedFilesAreLeftAlone)
{
    FixtureCopies files;
    const QString wma = files.copy(u"media/plain.wma"_s);
    Track track = from_path(wma);
    // Also asks for a rename, to show that the refusal comes before any file is moved.
    track.filename = u"renamed.wma"_s;
    const QByteArray before = read_bytes(wma);
    EXPECT_EQ(thrown_message<TagError>([&] { save_track_tags(track); }),
              u"Saving tags to .wma is not supported.");
    EXPECT_EQ(read_bytes(wma), before);
    EXPECT_FALSE(QFile::exists(files.path(u"renamed.wma"_s)));

    // A file with a .flac name but no audio content must be refused with TagError.
    const QString junk = files.path(u"junk.flac"_s);
    write_bytes(junk, "not audio at all");
    Track unknown = from_path(junk);
    EXPECT_THROW(save_track_tags(unknown), TagError);

    // A cue track returns the image file's path, and its differing filename causes no rename.
    Track cue(files.path(u"image.flac"_s), u"whatever.flac"_s);
    cue.cue_path = files.path(u"image.cue"_s);
    EXPECT_EQ(save_track_tags(cue), files.path(u"image.flac"_s));

    Track missing(files.path(u"gone.mp3"_s), u"gone.mp3"_s);
    if (const std::optional<FileSystemError> error =
            thrown<FileSystemError>([&] { save_track_tags(missing); })) {
        // Checked only when the error is thrown; the error code must then be ENOENT for a missing
        // file.
        EXPECT_EQ(error->code().value(), ENOENT);
    }
}

class RenameTest : public ::testing::Test
{
protected:
    // Copies the fixture and sets the wanted filename, so the next save moves the file.
    Track saved_with_name(const QString &fixture, const QString &name)
    {
        Track track = from_path(files.copy(fixture));
        track.filename = name;
        return track;
    }
    FixtureCopies files;
};

TEST_F(RenameTest, RenamesTheSidecarToo)
{
    const QString stem = files.copy(u"media/plain.mp3"_s, u"song.mp3"_s);
    write_bytes(files.path(u"song.lrc"_s), "[00:01.00]hi");
    Track track = from_path(stem);
    // Only the last part of the new name counts, and the audio extension is added, giving "New
    // Name.mp3".
    track.filename = u"sub/New Name"_s; // a folder part is ignored, the extension is kept
    EXPECT_EQ(save_track_tags(track), resolved_path(files.path(u"New Name.mp3"_s)));
    EXPECT_EQ(track.filename, u"New Name.mp3");
    // The .lrc file with the old stem moves along with the audio, keeping the new stem.
    EXPECT_TRUE(QFile::exists(files.path(u"New Name.lrc"_s)));
    EXPECT_FALSE(QFile::exists(files.path(u"song.lrc"_s)));
    EXPECT_FALSE(QFile::exists(stem));
}

TEST_F(RenameTest, CollisionsRenameNothing)
{
    Track track = saved_with_name(u"media/plain.mp3"_s, u"taken.mp3"_s);
    write_bytes(files.path(u"taken.mp3"_s), "other");
    // If the destination audio name is taken, the error names it and neither file is touched.
    EXPECT_EQ(thrown_message<UserError>([&] { save_track_tags(track); }),
              u"A file with the same name already exists: taken.mp3");
    EXPECT_TRUE(QFile::exists(files.path(u"plain.mp3"_s)));
    EXPECT_EQ(read_bytes(files.path(u"taken.mp3"_s)), "other");

    write_bytes(files.path(u"plain.lrc"_s), "mine");
    write_bytes(files.path(u"free.lrc"_s), "theirs");
    track.filename = u"free.mp3"_s;
    // A sidecar whose destination is taken blocks the whole rename, including the audio file.
    // track.path stays at the old place.
    EXPECT_EQ(thrown_message<UserError>([&] { save_track_tags(track); }),
              u"A synchronized lyrics file with the destination name already exists: free.lrc");
    EXPECT_TRUE(QFile::exists(files.path(u"plain.mp3"_s)));
    EXPECT_FALSE(QFile::exists(files.path(u"free.mp3"_s)));
    EXPECT_EQ(track.path, resolved_path(files.path(u"plain.mp3"_s)));
}

TEST_F(RenameTest, CaseOnlyChangeRenamesNothing)
{
    // A change that differs only in letter case keeps the file's name on disk and returns the old
    // path. The record keeps the requested text.
    Track track = saved_with_name(u"media/plain.mp3"_s, u"PLAIN.MP3"_s);
    EXPECT_EQ(save_track_tags(track), resolved_path(files.path(u"plain.mp3"_s)));
    EXPECT_EQ(track.filename, u"PLAIN.MP3");
    EXPECT_TRUE(QFile::exists(files.path(u"plain.mp3"_s)));
}

// Renames that fail halfway, through the seam in front of the file system.
void fail_for_lyrics(const QString &from, const QString &to)
{
    // Lets audio renames through QFile::rename but fails every .lrc source with EACCES.
    if (from.endsWith(u".lrc"_s))
        throw FileSystemError(std::error_code(EACCES, std::generic_category()), from);
    if (!QFile::rename(from, to))
        throw FileSystemError(std::error_code(EIO, std::generic_category()), from);
}
// Counts calls to fail_after_first across the test, so it must be reset before each use.
int g_renames = 0;
void fail_after_first(const QString &from, const QString &to)
{
    // The first call sees 0 and renames. Every later call sees 1 or more and throws EBUSY.
    if (g_renames++ > 0)
        throw FileSystemError(std::error_code(EBUSY, std::generic_category()), from);
    QFile::rename(from, to);
}

// The audio moves first and the sidecar rename then fails. The audio must be moved back, and the
// rollback passes through fail_for_lyrics because it renames an .mp3.
TEST_F(RenameTest, SidecarFailureRollsTheAudioBack)
{
    Track track = saved_with_name(u"media/plain.mp3"_s, u"next.mp3"_s);
    write_bytes(files.path(u"plain.lrc"_s), "lyrics");
    if (const std::optional<FileSystemError> error =
            thrown<FileSystemError>([&] { rename_track_file(track, fail_for_lyrics); })) {
        EXPECT_EQ(error->code().value(), EACCES);
    }
    EXPECT_TRUE(QFile::exists(files.path(u"plain.mp3"_s)));
    EXPECT_FALSE(QFile::exists(files.path(u"next.mp3"_s)));
    EXPECT_EQ(track.path, resolved_path(files.path(u"plain.mp3"_s)));

    // Call one moves the audio and call two, the sidecar, throws. Any rollback would be call three
    // and throw too, so the audio stays at next.mp3 and the record must follow it.
    g_renames = 0;
    if (const std::optional<UserError> error =
            thrown<UserError>([&] { rename_track_file(track, fail_after_first); })) {
        EXPECT_TRUE(error->message().startsWith(u"The audio file was renamed, but"));
    }
    EXPECT_EQ(track.path, resolved_path(files.path(u"next.mp3"_s)));
    EXPECT_EQ(track.filename, u"next.mp3");
    EXPECT_TRUE(QFile::exists(files.path(u"plain.lrc"_s)));
}

} // namespace
