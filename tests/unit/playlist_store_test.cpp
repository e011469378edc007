/*
 * Checks PlaylistStore, which keeps named JSON playlists in playlists.json inside an application
 * data folder and always includes the playback queue. The fixture writes files under a temporary
 * root by relative path, so each test can lay out the current folder and older ones beside it. The
 * tests cover a fresh store, the exact saved format, tolerant loading of bad content, keeping a
 * damaged file aside, and reading older locations. They also cover the default folder and
 * renaming.
 */
#include "core/playlist_store.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class PlaylistStoreTest : public ::testing::Test
{
protected:
    // The store's own folder under the temporary root; the older folders used in LegacyLocations
    // sit beside it.
    QString app_dir() const { return root.filePath(u"Kestrelwood Consulting/Vellora"_s); }
    void put(const QString &relative, const QByteArray &bytes)
    {
        // Parent folders are created first so that files can be placed in nested folders that do
        // not exist yet.
        QDir().mkpath(QFileInfo(root.filePath(relative)).absolutePath());
        write_bytes(root.filePath(relative), bytes);
    }
    QStringList names(const PlaylistStore &store) const { return store.names(); }
    QTemporaryDir root;
};

TEST_F(PlaylistStoreTest, FreshStoreHoldsTheQueueAndWritesNothing)
{
    PlaylistStore store(app_dir());
    // A new store holds only the queue and writes nothing until save.
    EXPECT_EQ(names(store), QStringList{PLAYBACK_QUEUE});
    EXPECT_FALSE(QFile::exists(store.path()));
}

TEST_F(PlaylistStoreTest, WritesTheExactFormat)
{
    PlaylistStore store(app_dir());
    store.playlists.set(u"夜のうた"_s,
                        Json::array({"/music/曲.flac", Json{{"kind", "cue_track"}, {"path", "/d.flac"}}}));
    store.playlists.set(u"Empty"_s, Json::array());
    store.save();
    // The output is version 2 with the queue first, other playlists in insertion order, two-space
    // indent, and non-ASCII text written as is.
    EXPECT_EQ(read_bytes(store.path()), QString(uR"({
  "version": 2,
  "playlists": {
    "再生キュー": [],
    "夜のうた": [
      "/music/曲.flac",
      {
        "kind": "cue_track",
        "path": "/d.flac"
      }
    ],
    "Empty": []
  }
})"_s)
                                            .toUtf8());
    // The temporary file must be gone after saving, and reloading must serialise identically.
    EXPECT_FALSE(QFile::exists(QDir(app_dir()).filePath(u"playlists.tmp"_s)));
    PlaylistStore again(app_dir());
    EXPECT_EQ(again.serialize(), store.serialize());
}

TEST_F(PlaylistStoreTest, HostileFilesNeverStopTheStart)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"not json", {PLAYBACK_QUEUE}},
        {"[1, 2]", {PLAYBACK_QUEUE}},
        {R"({"playlists": {}})", {PLAYBACK_QUEUE}},
        {R"({"playlists": "no"})", {PLAYBACK_QUEUE}},
        {R"({"playlists": {"A": {"x": 1}, "B": ["/b", 3, null, [], {"kind": "cue_track", "path": 5},
                                        {"kind": "other", "path": "/x"}, {"kind": "cue_track", "path": "/c"}]}})",
         {PLAYBACK_QUEUE, u"B"_s}},
        {R"({"version": 1, "playlists": {"A": [], "B": [], "再生キュー": ["/q"], "C": []}})",
         {u"A"_s, u"B"_s, PLAYBACK_QUEUE, u"C"_s}},
    };
    for (const auto &[text, expected] : cases) {
        put(u"Kestrelwood Consulting/Vellora/playlists.json"_s, text);
        PlaylistStore store(app_dir());
        EXPECT_EQ(names(store), expected) << text;
    }
    PlaylistStore store(app_dir());
    // The store reads the last case left on disk, whose queue holds "/q".
    EXPECT_EQ(store.playlists.find(PLAYBACK_QUEUE)->size(), 1u);

    put(u"Kestrelwood Consulting/Vellora/playlists.json"_s,
        R"({"playlists": {"B": ["/b", 3, {"kind": "cue_track", "path": 5}, {"kind": "cue_track", "path": "/c", "n": 1}]}})");
    PlaylistStore cleaned(app_dir());
    // Cleaning keeps extra keys such as "n" on a valid cue_track entry.
    EXPECT_EQ(cleaned.playlists.find(u"B")->dump(), R"(["/b",{"kind":"cue_track","path":"/c","n":1}])");
}

// A damaged file is moved aside under a dated name, byte for byte, and what could be read from it
// stays: whole playlists before the damage and, in the playlist it cut, the entries read to their end.
TEST_F(PlaylistStoreTest, DamagedFileIsKeptAsideWithWhatCouldBeRead)
{
    // deep nests 100000 arrays. Each case gives the damaged bytes, the names expected after
    // loading, and the compact JSON of every playlist except the queue.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const std::tuple<QByteArray, QStringList, QString> cases[] = {
        {R"({"version": 2, "playlists": {"A": ["/a1", "/a2"], "B": ["/b1", {"kind": "cue_track", "path": "/c", "cue_st)",
         {PLAYBACK_QUEUE, u"A"_s, u"B"_s},
         uR"({"A":["/a1","/a2"],"B":["/b1"]})"_s},
        {R"({"playlists": {"A": ["/a"], "C": [{"kind": "cue_track", "path": "/x", "z": )" + deep + "}]}}",
         {PLAYBACK_QUEUE, u"A"_s, u"C"_s},
         uR"({"A":["/a"],"C":[]})"_s},
        {deep, {PLAYBACK_QUEUE}, u"{}"_s},
        {"not json", {PLAYBACK_QUEUE}, u"{}"_s},
        {R"({"playlists": ["an", "array"]})", {PLAYBACK_QUEUE}, u"{}"_s},
    };
    for (const auto &[bytes, expected, kept] : cases) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        put(u"Kestrelwood Consulting/Vellora/playlists.json"_s, bytes);
        {
            PlaylistStore store(app_dir());
            EXPECT_EQ(names(store), expected);
            Json lists = Json::object();
            for (const auto &[name, entries] : store.playlists) {
                if (name != PLAYBACK_QUEUE)
                    lists[name.toStdString()] = entries;
            }
            EXPECT_EQ(to_qstring(lists.dump()), kept);

            ASSERT_TRUE(store.damage());
            const PlaylistStoreDamage &damage = *store.damage();
            // recovered_playlists counts only the playlists besides the queue.
            EXPECT_EQ(damage.recovered_playlists, expected.size() - 1);
            // The copy is named playlists.damaged- with eight date digits and six time digits,
            // plus an optional numeric suffix, and it keeps the original bytes exactly.
            EXPECT_TRUE(QRegularExpression(u"/playlists\\.damaged-\\d{8}-\\d{6}(-\\d+)?\\.json$"_s)
                            .match(damage.kept_path)
                            .hasMatch())
                << damage.kept_path.toStdString();
            EXPECT_EQ(read_bytes(damage.kept_path), bytes);
            QFile::remove(damage.kept_path);
        }
        // What was recovered was written at once; the next start finds nothing wrong.
        PlaylistStore again(app_dir());
        EXPECT_FALSE(again.damage());
        EXPECT_EQ(names(again), expected);
    }
}

TEST_F(PlaylistStoreTest, LegacyLocations)
{
    // With no file in its own folder, the store reads an older folder and copies that file into
    // its own folder right away.
    put(u"Lirabel/Lirabel Player/playlists.json"_s, R"({"playlists": {"Second": ["/2"]}})");
    EXPECT_EQ(names(PlaylistStore(app_dir())), (QStringList{PLAYBACK_QUEUE, u"Second"_s}));
    QFile::remove(QDir(app_dir()).filePath(u"playlists.json"_s));

    put(u"marrowfen/Vellora/playlists.json"_s, R"({"playlists": {"First": ["/1"]}})");
    PlaylistStore store(app_dir());
    EXPECT_EQ(names(store), (QStringList{PLAYBACK_QUEUE, u"First"_s}));
    EXPECT_TRUE(QFile::exists(store.path())); // copied over at once

    // From now on "playlists.json" is used; a damaged one does not fall back to the legacy files.
    put(u"marrowfen/Vellora/playlists.json"_s, R"({"playlists": {"Changed": []}})");
    // Once the store's own file exists, later changes in the older folder are ignored, and a
    // broken own file does not fall back to it.
    EXPECT_EQ(names(PlaylistStore(app_dir())), (QStringList{PLAYBACK_QUEUE, u"First"_s}));
    put(u"Kestrelwood Consulting/Vellora/playlists.json"_s, "{broken");
    EXPECT_EQ(names(PlaylistStore(app_dir())), QStringList{PLAYBACK_QUEUE});
}

TEST_F(PlaylistStoreTest, DefaultFolderAndRename)
{
    QCoreApplication::setOrganizationName(u"Kestrelwood Consulting"_s);
    QCoreApplication::setApplicationName(u"Vellora"_s);
    PlaylistStore store;
    // The default folder is XDG_DATA_HOME followed by the organisation and application names set
    // above.
    EXPECT_EQ(store.directory(),
              qEnvironmentVariable("XDG_DATA_HOME") + u"/Kestrelwood Consulting/Vellora"_s);
    store.playlists.set(u"A"_s, Json::array());
    store.playlists.set(u"B"_s, Json::array());
    EXPECT_TRUE(store.rename(u"A"_s, u"Z"_s));
    // Renaming onto a name already taken fails, and a successful rename keeps the playlist's place
    // in the order.
    EXPECT_FALSE(store.rename(u"Z"_s, u"B"_s));
    EXPECT_EQ(names(store), (QStringList{PLAYBACK_QUEUE, u"Z"_s, u"B"_s}));
}

} // namespace
