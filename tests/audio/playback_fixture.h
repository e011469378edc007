#pragma once
// A real main window that plays through a private PulseAudio daemon: the daemon starts before the
// window (its players connect to it), a recorder listens to the sink's monitor, and a few waits and
// shortcuts keep the tests short.

#include "audio/shared_playback.h"
#include "core/playlist_model.h"
#include "support/pulse_server.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_slider.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window_fixture.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

namespace vellora::test {

// The first argument of every signal a spy caught, as rows.
inline QList<int> rows_of(const QSignalSpy &spy)
{
    QList<int> rows;
    for (const QList<QVariant> &arguments : spy)
        rows << arguments.at(0).toInt();
    return rows;
}

// Started before the window so that its players and device list find the daemon.
struct SoundServer
{
    SoundServer() { server.use_in_this_process(); }
    PulseServer server;
};

class PlaybackFixture : public SoundServer, public WindowFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(server.available()) << server.reason().toStdString(); }

    PlaybackController &playback() { return window->playback(); }
    const PlaybackWidgets &widgets() { return playback().widgets(); }
    SharedPlayer *player() { return playback().shared().player(); }
    QString status() { return window->statusBar()->currentMessage(); }

    // Copies of fixtures under tests/fixtures/playback, added to the table as a user would.
    void add(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << files.copy(QStringLiteral("playback/") + name);
        window->add_paths(paths);
    }

    static bool wait_for(const std::function<bool()> &condition, int timeout_ms = 8000)
    {
        return QTest::qWaitFor(condition, timeout_ms);
    }
    bool wait_playing_past(qint64 source_ms, int timeout_ms = 8000)
    {
        return wait_for(
            [&] {
                return player()->playback_state() == QMediaPlayer::PlayingState &&
                       player()->position() > source_ms;
            },
            timeout_ms);
    }
    // The current player's state, for the message of a failed wait.
    std::string player_state()
    {
        return "state " + std::to_string(int(player()->playback_state())) + ", status " +
               std::to_string(int(player()->media_status())) + ", position " +
               std::to_string(player()->position()) + ", row " + std::to_string(playback().current_row()) +
               ", status bar \"" + status().toStdString() + "\"";
    }
    // Lets the event loop run for a while.
    static void run_for(int ms) { QTest::qWait(ms); }

    static constexpr int RATE = MonitorRecorder::RATE;
    static double level(const std::vector<float> &heard, double frequency, std::size_t begin, std::size_t end)
    {
        return tone_amplitude(heard, RATE, frequency, begin, end);
    }
    // Loudness per tenth of a second, as "rms×1000" figures, to show what was heard when a check fails.
    static std::string profile(const std::vector<float> &heard)
    {
        std::string text = "heard (rms x1000 per 100 ms):";
        for (std::size_t at = 0; at + RATE / 10 <= heard.size(); at += RATE / 10)
            text += ' ' + std::to_string(int(1000 * rms(heard, at, at + RATE / 10)));
        return text;
    }
    // The loudest the tone gets in any tenth of a second of `heard[begin, end)`.
    static double peak_level(const std::vector<float> &heard, double frequency, std::size_t begin = 0,
                             std::size_t end = SIZE_MAX)
    {
        end = std::min(end, heard.size());
        double peak = 0.0;
        for (std::size_t at = begin; at + RATE / 10 <= end; at += RATE / 20)
            peak = std::max(peak, level(heard, frequency, at, at + RATE / 10));
        return peak;
    }
};

} // namespace vellora::test
