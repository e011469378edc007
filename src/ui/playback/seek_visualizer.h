#pragma once

#include "audio/shared_sample_tap.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

namespace vellora {

class ExclusivePlayer;
class SeekSlider;
class SharedPlayback;

// Feeds the seek bar's trace while audio plays: every 65 ms it takes the latest samples of the
// engine in use (the exclusive player's block, or the shared player's file at its position through
// a sample tap) and hands the slider the values of the current mode. The tap follows the shared
// player's file and lets go of it with the player's sources.
class SeekVisualizer : public QObject
{
    Q_OBJECT

public:
    static constexpr int INTERVAL_MS = 65;
    // Frames read from the shared player's file per update (about 46 ms at 44.1 kHz).
    static constexpr int SHARED_BLOCK_FRAMES = 2048;

    SeekVisualizer(SeekSlider &slider, ExclusivePlayer &exclusive, SharedPlayback &shared,
                   std::function<bool()> exclusive_mode, QObject *parent = nullptr);

    void set_mode(const QString &mode);
    // Starts the timer and updates at once, or stops it and empties the slider's values.
    void set_active(bool active);
    bool active() const { return timer_.isActive(); }
    // Drops the values drawn from the shared player's samples (a new row, released sources).
    void clear_shared_samples();
    // Closes the shared tap's file.
    void release();
    const SharedSampleTap &shared_tap() const { return tap_; }

    void _update_visualizer();

Q_SIGNALS:
    // The values just given to the seek bar (empty when nothing is drawn), for other seek bars
    // that show the same trace.
    void valuesUpdated(const std::vector<double> &values);

private:
    void show_values(std::vector<double> values);
    void _shared_source_changed(const QUrl &source);

    SeekSlider &slider_;
    ExclusivePlayer &exclusive_;
    SharedPlayback &shared_;
    std::function<bool()> exclusive_mode_;
    SharedSampleTap tap_;
    QTimer timer_;
};

} // namespace vellora
