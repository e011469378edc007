/*
 * Drives the seek bar's trace from a timer. On each tick the exclusive_mode callback picks the
 * engine in use: either the exclusive player's latest block, mixed to mono, or a block the shared
 * tap reads at the shared player's position. The samples are turned into values for the slider's
 * mode and width. Every result goes through show_values, which stores it in the slider and
 * re-emits the stored copy. The tap follows the shared player's source as it changes.
 */
#include "ui/playback/seek_visualizer.h"

#include "audio/exclusive_player.h"
#include "audio/shared_playback.h"
#include "audio/visualizer.h"
#include "ui/playback/seek_slider.h"

#include <QMediaPlayer>

namespace vellora {

SeekVisualizer::SeekVisualizer(SeekSlider &slider, ExclusivePlayer &exclusive, SharedPlayback &shared,
                               std::function<bool()> exclusive_mode, QObject *parent)
    : QObject(parent), slider_(slider), exclusive_(exclusive), shared_(shared),
      exclusive_mode_(std::move(exclusive_mode))
{
    timer_.setInterval(INTERVAL_MS);
    connect(&timer_, &QTimer::timeout, this, &SeekVisualizer::_update_visualizer);
    connect(&shared_, &SharedPlayback::currentSourceChanged, this, &SeekVisualizer::_shared_source_changed);
}

void SeekVisualizer::set_mode(const QString &mode)
{
    slider_.set_visualizer_mode(mode);
    // The new mode's trace is drawn at once, not at the next tick.
    if (timer_.isActive())
        _update_visualizer();
}

void SeekVisualizer::set_active(bool active)
{
    slider_.set_visualizer_active(active);
    if (!active) {
        timer_.stop();
        return;
    }
    timer_.start();
    _update_visualizer();
}

void SeekVisualizer::clear_shared_samples()
{
    if (!exclusive_mode_())
        show_values({});
}

void SeekVisualizer::show_values(std::vector<double> values)
{
    slider_.set_visualizer_values(std::move(values));
    // Emits the slider's stored copy, because the argument has been moved from.
    Q_EMIT valuesUpdated(slider_.visualizer_values());
}

void SeekVisualizer::release()
{
    tap_.close();
}

void SeekVisualizer::_shared_source_changed(const QUrl &source)
{
    const QString path = source.isLocalFile() ? source.toLocalFile() : QString();
    if (path.isEmpty()) {
        tap_.close();
        return;
    }
    // The same local file, already open, is kept, so repeated source changes don't reopen it.
    if (tap_.is_open() && tap_.path() == path)
        return;
    // A file the tap cannot decode simply draws no trace.
    tap_.open(path);
}

void SeekVisualizer::_update_visualizer()
{
    // Here the ticks stop themselves: set_active(false) also stops the timer and drops the
    // slider's values.
    if (!slider_.visualizer_active() || slider_.visualizer_mode() == u"off") {
        set_active(false);
        return;
    }
    std::vector<float> samples;
    int rate = 0;
    if (exclusive_mode_()) {
        samples = native_samples_to_mono(exclusive_.latest_visualizer_samples());
        rate = exclusive_.sample_rate();
    } else {
        TapBlock block = tap_.block_at(shared_.player()->position(), SHARED_BLOCK_FRAMES);
        samples = std::move(block.samples);
        rate = block.sample_rate;
    }
    // When no samples come back, the trace is cleared rather than left frozen on the last values.
    if (samples.empty()) {
        show_values({});
        return;
    }
    show_values(
        visualizer_values(samples, slider_.visualizer_mode(), rate, visualizer_point_count(slider_.width())));
}

} // namespace vellora
