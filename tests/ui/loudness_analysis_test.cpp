// "Analyze Loudness…" in the real window: outside Edit Mode it measures the rows, asks once, stores
// the values in the files (read back with mutagen) and playback takes them up; in Edit Mode they are
// undoable edits that Save writes; CUE tracks keep theirs in their stored entries. The gain columns.
#include "audio/replaygain_policy.h"
#include "core/playlist_model.h"
#include "support/tone_files.h"
#include "ui/mutagen_reader.h"
#include "ui/playback/playback_controller.h"
#include "ui/tagging/loudness_analysis.h"
#include "ui/tagging/replaygain_settings_dialog.h"
#include "ui/tagging/tag_saving.h"
#include "window_fixture.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <map>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// The four fields as mutagen finds them in a FLAC file: name → the value's number.
std::map<QString, double> stored_values(const QString &path)
{
    std::map<QString, double> values;
    const QJsonObject tags = read_with_mutagen(path)[u"tags"_s].toObject();
    for (const QString &name : {u"REPLAYGAIN_TRACK_GAIN"_s, u"REPLAYGAIN_TRACK_PEAK"_s,
                                u"REPLAYGAIN_ALBUM_GAIN"_s, u"REPLAYGAIN_ALBUM_PEAK"_s})
        if (tags.contains(name))
            values[name] = tags[name].toArray().first().toString().split(u' ').first().toDouble();
    return values;
}

// The level of a 1 kHz tone in dBFS as a linear amplitude.
double amplitude(double level)
{
    return std::pow(10.0, level / 20.0);
}

class LoudnessAnalysisTest : public WindowFixture
{
protected:
    // Track mode without the peak limit, so that the gain heard is the stored one.
    void play_track_gain()
    {
        ReplayGainSettings settings;
        settings.mode = ReplayGainMode::Track;
        settings.prevent_clipping = false;
        window->playback().apply_replaygain_settings(settings);
    }
    double gain_of(int row)
    {
        return window->playback().replaygain_for(window->model().tracks()[row]).gain_db;
    }
    QString cell(int row, const QString &key) { return window->model().value_for_key(row, key).toString(); }

    // Two tracks of one album, 1 kHz tones at -20 and -10 dBFS (their loudness in LUFS).
    QStringList add_album()
    {
        QStringList paths;
        for (const double level : {-20.0, -10.0}) {
            // Named so that the quiet track is the first row.
            const QString path = files.path(u"tone%1.flac"_s.arg(paths.size() + 1));
            EXPECT_TRUE(write_tone_file(path, {44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1000.0, 3.0,
                                               std::pow(10.0, level / 20.0)}));
            paths << path;
        }
        window->add_paths(paths);
        return paths;
    }
};

TEST_F(LoudnessAnalysisTest, OutsideEditModeTheFilesGetTheValuesAfterOneConfirmation)
{
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(testing::Message() << "confirmed " << confirm);
        window->model().clear_tracks();
        const QStringList paths = add_album();
        ASSERT_EQ(window->model().tracks().size(), 2u);
        dialogs->answers.enqueue(confirm);
        const qsizetype notices = dialogs->notices.size();
        window->loudness_analysis().analyze_action()->trigger();
        // One question with the report, and no warning after it: every file took its
        // values.
        EXPECT_TRUE(dialogs->answers.isEmpty());
        ASSERT_EQ(dialogs->notices.size(), notices + 1);
        EXPECT_TRUE(dialogs->notices.last().contains(u"2 of 2 track(s) measured."_s))
            << dialogs->notices.last().toStdString();
        EXPECT_TRUE(window->model().dirty_rows().isEmpty());
        EXPECT_EQ(window->model().undo_count(), 0);

        const double album = 10.0 * std::log10((0.01 + 0.1) / 2.0);
        for (int i = 0; i < 2; ++i) {
            const std::map<QString, double> values = stored_values(paths[i]);
            if (!confirm) {
                EXPECT_TRUE(values.empty());
                EXPECT_EQ(cell(i, REPLAYGAIN_TRACK_GAIN_KEY), QString());
                continue;
            }
            const double level = i == 0 ? -20.0 : -10.0;
            ASSERT_EQ(values.size(), 4u);
            EXPECT_NEAR(values.at(u"REPLAYGAIN_TRACK_GAIN"_s), -18.0 - level, 0.06);
            EXPECT_NEAR(values.at(u"REPLAYGAIN_TRACK_PEAK"_s), amplitude(level), 0.005);
            EXPECT_NEAR(values.at(u"REPLAYGAIN_ALBUM_GAIN"_s), -18.0 - album, 0.06);
            EXPECT_NEAR(values.at(u"REPLAYGAIN_ALBUM_PEAK"_s), amplitude(-10.0), 0.005);
            // The row shows what its file now holds.
            EXPECT_EQ(cell(i, REPLAYGAIN_TRACK_GAIN_KEY),
                      read_with_mutagen(paths[i])[u"tags"_s][u"REPLAYGAIN_TRACK_GAIN"_s]
                          .toArray()
                          .first()
                          .toString());
        }
        if (confirm) {
            // Playback takes the stored values at once: Track mode plays the quiet
            // track 2 dB up.
            play_track_gain();
            EXPECT_NEAR(gain_of(0), 2.0, 0.06);
            ReplayGainSettings off;
            window->playback().apply_replaygain_settings(off);
            EXPECT_EQ(window->playback().replaygain_for(window->model().tracks()[0]).factor, 1.0f);
        }
    }
}

TEST_F(LoudnessAnalysisTest, InEditModeTheValuesAreEditsOfTheRowsThatSaveWrites)
{
    const QStringList paths = add_album();
    window->editing().set_enabled(true, false);
    const int undo_before = window->model().undo_count();
    dialogs->answers.enqueue(true);
    window->loudness_analysis().analyze_action()->trigger();
    EXPECT_TRUE(dialogs->answers.isEmpty());

    // Rows dirty and showing the values, one step of Undo, the files untouched.
    EXPECT_EQ(window->model().dirty_rows(), (QSet<int>{0, 1}));
    EXPECT_EQ(window->model().undo_count(), undo_before + 1);
    for (const QString &path : paths)
        EXPECT_TRUE(stored_values(path).empty()) << path.toStdString();
    const QString quiet_gain = cell(0, REPLAYGAIN_TRACK_GAIN_KEY);
    EXPECT_TRUE(quiet_gain.startsWith(u"2.0"_s) || quiet_gain.startsWith(u"1.9"_s))
        << quiet_gain.toStdString();
    EXPECT_TRUE(quiet_gain.endsWith(u" dB"_s));
    EXPECT_FALSE(cell(1, REPLAYGAIN_ALBUM_PEAK_KEY).isEmpty());
    play_track_gain();
    EXPECT_NEAR(gain_of(0), 2.0, 0.06); // playback follows the edited rows

    // Undo takes the whole batch back; Redo puts it again.
    window->editing().undo();
    for (int row = 0; row < 2; ++row)
        for (const QString &key : {REPLAYGAIN_TRACK_GAIN_KEY, REPLAYGAIN_TRACK_PEAK_KEY,
                                   REPLAYGAIN_ALBUM_GAIN_KEY, REPLAYGAIN_ALBUM_PEAK_KEY})
            EXPECT_EQ(cell(row, key), QString()) << row << " " << key.toStdString();
    window->editing().redo();
    EXPECT_EQ(cell(0, REPLAYGAIN_TRACK_GAIN_KEY), quiet_gain);

    // Save writes them through the normal save: mutagen reads the four values the
    // rows show.
    ASSERT_TRUE(window->tag_saving().save_tag_rows({0, 1}, false));
    EXPECT_TRUE(window->model().dirty_rows().isEmpty());
    for (int row = 0; row < 2; ++row) {
        const std::map<QString, double> values = stored_values(paths[row]);
        ASSERT_EQ(values.size(), 4u) << row;
        EXPECT_DOUBLE_EQ(values.at(u"REPLAYGAIN_TRACK_GAIN"_s),
                         cell(row, REPLAYGAIN_TRACK_GAIN_KEY).split(u' ')[0].toDouble());
        EXPECT_DOUBLE_EQ(values.at(u"REPLAYGAIN_ALBUM_PEAK"_s),
                         cell(row, REPLAYGAIN_ALBUM_PEAK_KEY).toDouble());
    }
    // The values live in their own fields, not in the program's payload.
    EXPECT_FALSE(
        read_with_mutagen(paths[0])[u"tags"_s][u"VELLORA_TAGS"_s].toArray().first().toString().contains(
            u"replaygain"_s));

    // A cleared cell removes the field at the next save.
    ASSERT_EQ(window->model().apply_row_values({{0, {{REPLAYGAIN_TRACK_GAIN_KEY, QString()}}}}), 1);
    ASSERT_TRUE(window->tag_saving().save_tag_rows({0}, false));
    EXPECT_EQ(stored_values(paths[0]).count(u"REPLAYGAIN_TRACK_GAIN"_s), 0u);
    EXPECT_EQ(stored_values(paths[0]).size(), 3u);
    window->editing().set_enabled(false, false);
}

TEST_F(LoudnessAnalysisTest, CueTracksKeepTheirValuesInTheirStoredEntries)
{
    // One FLAC image: 3 s at -20 dBFS, then 3 s at -10 dBFS, cut into two tracks by a
    // sheet.
    const QString image = files.path(u"disc/live.flac"_s);
    QDir().mkpath(QFileInfo(image).absolutePath());
    std::vector<float> samples = tone_samples({44100, 2, 0, 1000.0, 3.0, amplitude(-20.0)});
    const std::vector<float> loud = tone_samples({44100, 2, 0, 1000.0, 3.0, amplitude(-10.0)});
    samples.insert(samples.end(), loud.begin(), loud.end());
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *out = sf_open(image.toLocal8Bit().constData(), SFM_WRITE, &info);
    ASSERT_TRUE(out);
    sf_writef_float(out, samples.data(), sf_count_t(samples.size() / 2));
    sf_close(out);
    QFile sheet(files.path(u"disc/live.cue"_s));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("PERFORMER \"Band\"\nTITLE \"Live\"\nFILE \"live.flac\" WAVE\n"
                "  TRACK 01 AUDIO\n    TITLE \"Quiet\"\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    TITLE \"Loud\"\n    INDEX 01 00:03:00\n");
    sheet.close();
    window->add_paths({sheet.fileName()});
    ASSERT_EQ(window->model().tracks().size(), 2u);
    ASSERT_TRUE(window->model().tracks()[0]->is_cue_track());
    const QByteArray image_before = read_bytes(image);

    dialogs->answers.enqueue(true);
    window->loudness_analysis().analyze_action()->trigger();
    EXPECT_TRUE(dialogs->answers.isEmpty());
    EXPECT_EQ(read_bytes(image), image_before); // the disc image is not written

    // Each segment its own values; the stored playlist keeps them, and a reload gives
    // them back.
    window->save_active_playlist();
    const QString playlist = window->active_playlist();
    window->load_playlist(playlist);
    ASSERT_EQ(window->model().tracks().size(), 2u);
    const Json &entries = *window->store().playlists.find(playlist);
    EXPECT_TRUE(entries[0]["custom_tags"].contains("replaygain_track_gain")) << entries[0].dump();
    play_track_gain();
    EXPECT_NEAR(gain_of(0), 2.0, 0.06);
    EXPECT_NEAR(gain_of(1), -8.0, 0.06);
    EXPECT_NEAR(window->model().value_for_key(1, REPLAYGAIN_TRACK_PEAK_KEY).toDouble(), amplitude(-10.0),
                0.005);
    EXPECT_FALSE(cell(0, REPLAYGAIN_ALBUM_GAIN_KEY).isEmpty());
    EXPECT_EQ(cell(0, REPLAYGAIN_ALBUM_GAIN_KEY), cell(1, REPLAYGAIN_ALBUM_GAIN_KEY));
}

TEST_F(LoudnessAnalysisTest, GainColumnsShowSortAndNameTheValues)
{
    add({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    PlaylistModel &model = window->model();
    const QStringList gains = {u"-10.50 dB"_s, u"+2.00 dB"_s, u"-6.52 dB"_s, QString()};
    for (int row = 0; row < 4; ++row)
        if (!gains[row].isEmpty())
            model.tracks()[std::size_t(row)]->set_tag_value(REPLAYGAIN_TRACK_GAIN_KEY, gains[row]);
    std::vector<TagColumn> columns = model.tag_columns();
    columns.push_back({REPLAYGAIN_TRACK_GAIN_KEY, default_japanese_tag_name(REPLAYGAIN_TRACK_GAIN_KEY)});
    columns.push_back({REPLAYGAIN_ALBUM_GAIN_KEY, default_japanese_tag_name(REPLAYGAIN_ALBUM_GAIN_KEY)});
    model.set_tag_columns(columns);
    const int track_gain = *model.column_for_key(REPLAYGAIN_TRACK_GAIN_KEY);
    const int album_gain = *model.column_for_key(REPLAYGAIN_ALBUM_GAIN_KEY);
    EXPECT_EQ(model.headerData(track_gain, Qt::Horizontal).toString(), u"Track Gain"_s);
    EXPECT_EQ(model.headerData(album_gain, Qt::Horizontal).toString(), u"Album Gain"_s);
    EXPECT_EQ(model.data(model.index(2, track_gain)).toString(), u"-6.52 dB"_s);

    // By value, not by digits; rows without a value after those with one.
    model.sort(track_gain, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < 4; ++row)
        order << model.data(model.index(row, track_gain)).toString();
    EXPECT_EQ(order, (QStringList{u"-10.50 dB"_s, u"-6.52 dB"_s, u"+2.00 dB"_s, QString()}));

    set_language(u"ja"_s);
    window->retranslate_ui();
    EXPECT_EQ(model.headerData(track_gain, Qt::Horizontal).toString(), u"トラックゲイン"_s);
    EXPECT_EQ(model.headerData(album_gain, Qt::Horizontal).toString(), u"アルバムゲイン"_s);
}

// The progress dialog as it runs: named for a screen reader, inside the smallest screen, and its
// Cancel keeps what finished. The settings dialog and the gain columns in both languages. With
// VELLORA_SHOT_DIR set, each is also saved there as a picture to look at.
TEST_F(LoudnessAnalysisTest, DialogsAndColumnsFitTheSmallestScreenAndCancelStops)
{
    const QString shots = qEnvironmentVariable("VELLORA_SHOT_DIR");
    const auto look = [&](QWidget &widget, const QString &name) {
        EXPECT_LE(widget.width(), 980) << name.toStdString();
        EXPECT_LE(widget.height(), 640) << name.toStdString();
        if (!shots.isEmpty())
            widget.grab().save(QDir(shots).filePath(name + u".png"_s));
    };
    // Long enough that the dialog is seen at work.
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << files.path(u"long%1.flac"_s.arg(i));
        ASSERT_TRUE(
            write_tone_file(paths.last(), {44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1000.0, 120.0, 0.1}));
    }
    window->add_paths(paths);
    window->resize(980, 640);
    window->show();
    for (const QString &language : {u"en"_s, u"ja"_s}) {
        SCOPED_TRACE(language.toStdString());
        set_language(language);
        window->retranslate_ui();
        ReplayGainSettingsDialog settings_dialog(ReplayGainSettings{}, window.get());
        settings_dialog.show();
        settings_dialog.adjustSize();
        for (QWidget *control : settings_dialog.findChildren<QWidget *>()) {
            if (qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractSpinBox *>(control)) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
            }
        }
        look(settings_dialog, u"27-replaygain-settings-"_s + language);

        bool seen = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(top);
                if (seen || !progress || !progress->isVisible() || progress->labelText().count(u'\n') < 1)
                    continue;
                seen = true;
                EXPECT_FALSE(progress->accessibleName().isEmpty());
                EXPECT_FALSE(progress->findChild<QProgressBar *>()->accessibleName().isEmpty());
                progress->adjustSize();
                look(*progress, u"27-analyze-progress-"_s + language);
                progress->findChild<QPushButton *>()->click();
            }
        });
        watch.start();
        dialogs->answers.enqueue(false); // should a file have finished before Cancel
        const std::vector<LoudnessResult> results =
            window->loudness_analysis().analyze_tracks(window->model().tracks());
        watch.stop();
        ASSERT_TRUE(seen);
        EXPECT_TRUE(std::any_of(results.begin(), results.end(), [](const LoudnessResult &result) {
            return result.status == LoudnessResult::Status::Cancelled;
        }));
        EXPECT_TRUE(dialogs->notices.last().contains(language == u"en" ? u"(cancelled)"_s : u"キャンセル"_s))
            << dialogs->notices.last().toStdString();
        dialogs->answers.clear();
    }

    // The window with the gain columns, values in them.
    PlaylistModel &model = window->model();
    for (int row = 0; row < 3; ++row) {
        model.tracks()[std::size_t(row)]->set_tag_value(REPLAYGAIN_TRACK_GAIN_KEY,
                                                        u"%1 dB"_s.arg(-6.52 + row, 0, 'f', 2));
        model.tracks()[std::size_t(row)]->set_tag_value(REPLAYGAIN_ALBUM_GAIN_KEY, u"-5.10 dB"_s);
    }
    std::vector<TagColumn> columns = {
        {u"title"_s, u"タイトル"_s},
        {REPLAYGAIN_TRACK_GAIN_KEY, default_japanese_tag_name(REPLAYGAIN_TRACK_GAIN_KEY)},
        {REPLAYGAIN_ALBUM_GAIN_KEY, default_japanese_tag_name(REPLAYGAIN_ALBUM_GAIN_KEY)}};
    model.set_tag_columns(columns);
    for (const QString &language : {u"en"_s, u"ja"_s}) {
        set_language(language);
        window->retranslate_ui();
        window->fit_all_columns_to_contents();
        look(*window, u"27-gain-columns-"_s + language);
    }
}

TEST_F(LoudnessAnalysisTest, NamesInBothLanguages)
{
    LoudnessAnalysis &analysis = window->loudness_analysis();
    EXPECT_EQ(analysis.analyze_action()->text(), u"Analyze Loudness…"_s);
    set_language(u"ja"_s);
    window->retranslate_ui();
    EXPECT_EQ(analysis.analyze_action()->text(), u"ラウドネスを解析…"_s);
    EXPECT_EQ(analysis.settings_action()->text(), u"リプレイゲイン…"_s);
}

} // namespace
} // namespace vellora::test
