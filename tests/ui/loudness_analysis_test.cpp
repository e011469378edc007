// "Analyze Loudness…" in the real window: it measures the rows, asks once, stores the values in
// the files (read back with mutagen) and playback takes them up; declined, nothing is written.
#include "audio/replaygain_policy.h"
#include "core/playlist_model.h"
#include "support/tone_files.h"
#include "ui/mutagen_reader.h"
#include "ui/playback/playback_controller.h"
#include "ui/tagging/loudness_analysis.h"
#include "window_fixture.h"

#include <QAction>
#include <QJsonArray>

#include <cmath>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

class LoudnessAnalysisTest : public WindowFixture
{
protected:
    // Two tracks of one album, 1 kHz tones at -20 and -10 dBFS (their loudness in LUFS).
    QStringList add_album()
    {
        QStringList paths;
        for (const double level : {-20.0, -10.0}) {
            const QString path = files.path(u"tone%1.flac"_s.arg(-level));
            EXPECT_TRUE(write_tone_file(path, {44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1000.0, 3.0,
                                               std::pow(10.0, level / 20.0)}));
            paths << path;
        }
        window->add_paths(paths);
        return paths;
    }
};

TEST_F(LoudnessAnalysisTest, StoresTheValuesAfterOneConfirmationInEitherMode)
{
    struct Case
    {
        bool edit_mode;
        bool confirm;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "edit mode " << c.edit_mode << ", confirmed " << c.confirm);
        window->model().clear_tracks();
        const QStringList paths = add_album();
        ASSERT_EQ(window->model().tracks().size(), 2u);
        window->set_edit_mode(c.edit_mode, false);
        dialogs->answers.enqueue(c.confirm);
        const qsizetype notices = dialogs->notices.size();
        window->loudness_analysis().analyze_action()->trigger();
        // One question with the report, and no warning after it: every file took its values.
        EXPECT_TRUE(dialogs->answers.isEmpty());
        ASSERT_EQ(dialogs->notices.size(), notices + 1);
        EXPECT_TRUE(dialogs->notices.last().contains(u"2 of 2 track(s) measured."_s))
            << dialogs->notices.last().toStdString();

        const double album = 10.0 * std::log10((0.01 + 0.1) / 2.0);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject tags = read_with_mutagen(paths[i])[u"tags"_s].toObject();
            if (!c.confirm) {
                EXPECT_FALSE(tags.contains(u"REPLAYGAIN_TRACK_GAIN"_s));
                continue;
            }
            const double level = i == 0 ? -20.0 : -10.0;
            const auto number = [&](const QString &name) {
                return tags[name].toArray().first().toString().split(u' ').first().toDouble();
            };
            EXPECT_NEAR(number(u"REPLAYGAIN_TRACK_GAIN"_s), -18.0 - level, 0.06);
            EXPECT_NEAR(number(u"REPLAYGAIN_TRACK_PEAK"_s), std::pow(10.0, level / 20.0), 0.005);
            EXPECT_NEAR(number(u"REPLAYGAIN_ALBUM_GAIN"_s), -18.0 - album, 0.06);
            EXPECT_NEAR(number(u"REPLAYGAIN_ALBUM_PEAK"_s), std::pow(10.0, -10.0 / 20.0), 0.005);
        }
        if (c.confirm) {
            // Playback takes the stored values at once: Track mode plays the quiet track 2 dB up.
            PlaybackController &playback = window->playback();
            ReplayGainSettings settings;
            settings.mode = ReplayGainMode::Track;
            settings.prevent_clipping = false;
            playback.apply_replaygain_settings(settings);
            const auto tracks = window->model().tracks();
            const auto quiet = std::find_if(tracks.begin(), tracks.end(),
                                            [&](const TrackPtr &track) { return track->path == paths[0]; });
            ASSERT_NE(quiet, tracks.end());
            EXPECT_NEAR(playback._replaygain_for(*quiet).gain_db, 2.0, 0.06);
            settings.mode = ReplayGainMode::Off;
            playback.apply_replaygain_settings(settings);
            EXPECT_EQ(playback._replaygain_for(*quiet).factor, 1.0f);
        }
        window->set_edit_mode(false, false);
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
