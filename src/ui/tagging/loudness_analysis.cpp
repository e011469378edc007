/*
 * Runs loudness analysis and applies its ReplayGain results. analyze_loudness takes the selected
 * rows, or every row, and analyze_tracks runs scan_loudness on its own QThread while the GUI
 * thread polls a shared ScanProgress every 100 ms to drive a window-modal progress dialog.
 * report_text summarizes the results; in Edit Mode enter_results turns measured values into row
 * edits, otherwise write_results writes them into the files, or only into the record for CUE
 * tracks.
 */
#include "ui/tagging/loudness_analysis.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "tags/replaygain_tags.h"
#include "ui/dialogs.h"
#include "ui/playback/playback_controller.h"
#include "ui/tagging/replaygain_settings_dialog.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Formats whole seconds for the time-left line: 45 gives "45 s", 125 gives "2 min 5 s".
QString time_left_text(qint64 seconds)
{
    if (seconds < 60)
        return vellora::tr("%1 s", "%1 秒").arg(seconds);
    return vellora::tr("%1 min %2 s", "%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
}

// What the scan thread last reported, read by the GUI thread's timer.
struct ScanProgress
{
    // Guards done, count and current, which the scan side writes and the GUI timer reads; cancel
    // and finished are atomics and are read without it.
    std::mutex lock;
    qsizetype done = 0;
    qsizetype count = 0;
    QString current;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
};

} // namespace

// Parented to the window; the one analyze action goes into both the tag and the playback menu, and
// any null menu is skipped.
LoudnessAnalysis::LoudnessAnalysis(MainWindow &window, QMenu *tags_menu, QMenu *playback_menu,
                                   QMenu *settings_menu)
    : QObject(&window), window_(window)
{
    analyze_ = new QAction(this);
    settings_ = new QAction(this);
    connect(analyze_, &QAction::triggered, this, &LoudnessAnalysis::analyze_loudness);
    connect(settings_, &QAction::triggered, this, &LoudnessAnalysis::configure_replaygain);
    // The same command in the tag menu (Edit Mode) and the playback menu (playback mode).
    if (tags_menu)
        tags_menu->addAction(analyze_);
    if (playback_menu) {
        playback_menu->addSeparator();
        playback_menu->addAction(analyze_);
    }
    if (settings_menu)
        settings_menu->addAction(settings_);
    retranslate();
}

void LoudnessAnalysis::retranslate()
{
    analyze_->setText(vellora::tr("Analyze Loudness…", "ラウドネスを解析…"));
    settings_->setText(vellora::tr("ReplayGain…", "リプレイゲイン…"));
}

void LoudnessAnalysis::configure_replaygain()
{
    PlaybackController &playback = window_.playback();
    ReplayGainSettingsDialog dialog(playback.replaygain().settings(), &window_);
    // The new settings reach playback only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        playback.apply_replaygain_settings(dialog.settings());
}

void LoudnessAnalysis::analyze_loudness()
{
    const std::vector<TrackPtr> &all = window_.model().tracks();
    std::vector<TrackPtr> tracks;
    const QList<int> rows = window_.selected_rows();
    // No selection means the whole playlist; selected rows outside the playlist are skipped, and
    // an empty result ends in a message.
    if (rows.isEmpty()) {
        tracks = all;
    } else {
        for (int row : rows)
            if (row >= 0 && row < int(all.size()))
                tracks.push_back(all[std::size_t(row)]);
    }
    if (tracks.empty()) {
        window_.dialogs().inform(
            &window_, vellora::tr("Analyze Loudness", "ラウドネスを解析"),
            vellora::tr("There are no tracks to analyze.", "解析するトラックがありません。"));
        return;
    }
    analyze_tracks(tracks);
}

std::vector<LoudnessResult> LoudnessAnalysis::analyze_tracks(const std::vector<TrackPtr> &tracks)
{
    const QString title = vellora::tr("Analyze Loudness", "ラウドネスを解析");
    std::vector<LoudnessItem> items;
    items.reserve(tracks.size());
    // Each track becomes a LoudnessItem here on the GUI thread, and the scan thread works from
    // these items.
    for (const TrackPtr &track : tracks)
        items.push_back(loudness_item(*track));

    // The scan runs on a thread of its own (which hands the files to its pool); this thread keeps
    // the window and the progress dialog alive.
    ScanProgress progress;
    std::vector<LoudnessResult> results;
    LoudnessScanOptions options;
    options.threads = threads_;
    // Called from the scan side with the counts so far; an empty current name keeps the last one
    // shown, and returning false asks the scan to stop once Cancel was pressed.
    options.progress = [&progress](qsizetype done, qsizetype count, const QString &current) {
        const std::lock_guard lock(progress.lock);
        progress.done = done;
        progress.count = count;
        if (!current.isEmpty())
            progress.current = current;
        return !progress.cancel.load();
    };
    // The lambda holds items, options, results and progress by reference; they live on this stack
    // frame, which does not return before the thread has been waited for.
    QThread *scan = QThread::create([&] {
        results = scan_loudness(items, options);
        progress.finished = true;
    });

    QProgressDialog dialog(&window_);
    dialog.setWindowTitle(title);
    dialog.setAccessibleName(title);
    auto *bar = new QProgressBar(&dialog);
    bar->setAccessibleName(vellora::tr("Files analyzed", "解析したファイル"));
    dialog.setBar(bar);
    auto *cancel = new QPushButton(vellora::tr("Cancel", "キャンセル"), &dialog);
    cancel->setAccessibleDescription(
        vellora::tr("Stops the analysis and keeps what finished", "解析を止め、終わった分は残します"));
    dialog.setCancelButton(cancel);
    dialog.setRange(0, int(items.size()));
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setWindowModality(Qt::WindowModal);
    // Cancel only raises the flag, which the scan sees through the progress callback's return
    // value.
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&progress] { progress.cancel = true; });

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // The shared values are copied under the lock and the label is built after it is released,
        // so the scan side waits as little as possible.
        qsizetype done = 0, count = 0;
        QString current;
        {
            const std::lock_guard lock(progress.lock);
            done = progress.done;
            count = progress.count;
            current = progress.current;
        }
        QString text = vellora::tr("%1 of %2 files analyzed", "%2 ファイル中 %1 ファイルを解析しました")
                           .arg(done)
                           .arg(count);
        if (!current.isEmpty())
            text += u'\n' + current;
        if (done > 0 && count > done) {
            // Time left scales the elapsed time by the files still to go: 4 of 10 done after 20000
            // ms gives 20000 × 6 / 4 / 1000 = 30 s.
            const qint64 left = clock.elapsed() * (count - done) / done / 1000;
            text += u'\n' + vellora::tr("Time left: %1", "残り時間: %1").arg(time_left_text(left));
        }
        // The maximum is at least 1, so the bar has a range before the first count arrives.
        dialog.setMaximum(int(std::max<qsizetype>(count, 1)));
        dialog.setValue(int(done));
        dialog.setLabelText(text);
        if (progress.finished)
            loop.quit();
    });
    // The thread's end also quits the loop, so it does not wait for the next poll.
    connect(scan, &QThread::finished, &loop, &QEventLoop::quit);
    dialog.show();
    poll.start();
    scan->start();
    // The loop is entered only if the scan has not already finished; once running, the poll's
    // finished check or the thread's end stops it.
    if (!progress.finished)
        loop.exec();
    // Waiting before delete ensures the thread has ended before the QThread object and the locals
    // it uses go away.
    scan->wait();
    delete scan;
    poll.stop();
    dialog.hide();

    const QString report = report_text(tracks, results);
    // Only measured results can be stored; with none, the report is all that is shown.
    const int measured = int(std::count_if(results.begin(), results.end(),
                                           [&](const LoudnessResult &result) { return result.measured(); }));
    if (measured == 0) {
        window_.dialogs().inform(&window_, title, report);
        return results;
    }
    if (window_.edit_mode()) {
        // In Edit Mode the values are edits of the rows like any other: unsaved until Save, one
        // step of Undo for the whole batch.
        const QString question =
            report + u"\n\n"_s +
            vellora::tr("Enter the ReplayGain values into %1 row(s)? Save writes them into the files.",
                        "%1 行にリプレイゲイン値を入力しますか？ファイルへは保存時に書き込まれます。")
                .arg(measured);
        if (window_.dialogs().ask_yes_no(&window_, title, question))
            enter_results(tracks, results);
        return results;
    }
    const QString question = report + u"\n\n"_s +
                             vellora::tr("Store the ReplayGain values of %1 track(s)?",
                                         "%1 トラックのリプレイゲイン値を保存しますか？")
                                 .arg(measured);
    if (!window_.dialogs().ask_yes_no(&window_, title, question))
        return results;
    QStringList failures;
    write_results(tracks, results, failures);
    // Files that could not be written are listed one per line in a warning, while the others stay
    // written.
    if (!failures.isEmpty())
        window_.dialogs().warn(&window_, title, failures.join(u'\n'));
    return results;
}

// results[i] is taken to belong to tracks[i], named by its title or by its file name when the
// title is empty. Measured and cancelled results are only counted; silent and failed ones are
// listed. E.g. 10 results with 7 measured, 2 cancelled and 1 failed give "7 of 10 track(s)
// measured.", a cancelled line and one problem line.
QString LoudnessAnalysis::report_text(const std::vector<TrackPtr> &tracks,
                                      const std::vector<LoudnessResult> &results) const
{
    int measured = 0, cancelled = 0;
    QStringList problems;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const LoudnessResult &result = results[i];
        const QString name =
            tracks[i]->title.isEmpty() ? QFileInfo(tracks[i]->path).fileName() : tracks[i]->title;
        switch (result.status) {
        case LoudnessResult::Status::Measured:
            ++measured;
            break;
        case LoudnessResult::Status::Cancelled:
            ++cancelled;
            break;
        case LoudnessResult::Status::Silent:
            problems << name + u": "_s +
                            vellora::tr("silent, no gain can be given", "無音のためゲインを決められません");
            break;
        case LoudnessResult::Status::Failed:
            problems << name + u": "_s + result.message;
            break;
        }
    }
    QString text = vellora::tr("%1 of %2 track(s) measured.", "%2 トラック中 %1 トラックを測定しました。")
                       .arg(measured)
                       .arg(results.size());
    if (cancelled > 0)
        text += u'\n' + vellora::tr("%1 track(s) were not measured (cancelled).",
                                    "%1 トラックは未測定です（キャンセル）。")
                            .arg(cancelled);
    if (!problems.isEmpty())
        text += u"\n\n"_s + problems.join(u'\n');
    return text;
}

namespace {

// Track gain and peak are always set; album gain and peak only when the result has both.
ReplayGainTags tags_of(const LoudnessResult &result)
{
    ReplayGainTags tags;
    tags.track_gain = replaygain_gain_text(result.track_gain_db);
    tags.track_peak = replaygain_peak_text(result.true_peak);
    if (result.album_gain_db && result.album_peak) {
        tags.album_gain = replaygain_gain_text(*result.album_gain_db);
        tags.album_peak = replaygain_peak_text(*result.album_peak);
    }
    return tags;
}

// The row that shows `track` now, or -1.
int row_of(const std::vector<TrackPtr> &rows, const TrackPtr &track)
{
    const auto found = std::find(rows.begin(), rows.end(), track);
    return found == rows.end() ? -1 : int(found - rows.begin());
}

} // namespace

// Builds one list of tag values for each measured track that still has a row and hands the whole
// list to apply_row_values in a single call; tracks no longer in the playlist are dropped. Returns
// what the model reports as changed.
int LoudnessAnalysis::enter_results(const std::vector<TrackPtr> &tracks,
                                    const std::vector<LoudnessResult> &results)
{
    PlaylistModel &model = window_.model();
    std::vector<std::pair<int, std::vector<std::pair<QString, QVariant>>>> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i].measured())
            continue;
        if (const int row = row_of(model.tracks(), tracks[i]); row >= 0)
            rows.emplace_back(row, replaygain_tag_values(tags_of(results[i])));
    }
    const int changed = model.apply_row_values(rows);
    window_.playback().replaygain_values_changed();
    return changed;
}

int LoudnessAnalysis::write_results(const std::vector<TrackPtr> &tracks,
                                    const std::vector<LoudnessResult> &results, QStringList &failures)
{
    // One save per file; the record of each track follows what its file now holds. A CUE track
    // has no tags of its own in the disc image: its values go into its stored playlist entry.
    PlaylistModel &model = window_.model();
    QList<int> changed_rows;
    bool cue_changed = false;
    int stored = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const LoudnessResult &result = results[i];
        if (!result.measured())
            continue;
        Track &track = *tracks[i];
        const ReplayGainTags tags = tags_of(result);
        if (!track.is_cue_track()) {
            // On a failed write, the file's name and error are collected and the record is left
            // unchanged, so it never shows values its file lacks.
            try {
                write_replaygain_tags(track.path, tags);
            } catch (const std::exception &error) {
                failures << QFileInfo(track.path).fileName() + u": "_s + error_message(error);
                continue;
            }
        }
        // Reached for each written file and for every CUE track, whose values go only into the
        // record.
        for (const auto &[key, value] : replaygain_tag_values(tags))
            track.set_tag_value(key, value);
        cue_changed |= track.is_cue_track();
        ++stored;
        // Only rows still in the playlist are announced, all in one call below; stored counts
        // every updated record, whether shown or not.
        if (const int row = row_of(model.tracks(), tracks[i]); row >= 0)
            changed_rows << row;
    }
    model.announce_rows_changed(changed_rows);
    if (cue_changed)
        Q_EMIT model.tracksChanged(); // the stored playlist is written again
    window_.playback().replaygain_values_changed();
    return stored;
}

} // namespace vellora
