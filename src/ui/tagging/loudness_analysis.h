#pragma once
// "Analyze Loudness…": measures the selected rows (or every row) on a pool of threads behind a
// progress dialog, reports what could not be measured, and after one confirmation stores the
// ReplayGain values: outside Edit Mode in the files through the safe save (a CUE track in its
// stored entry), in Edit Mode as unsaved edits of the rows. Also the "ReplayGain…" setting.

#include "audio/loudness.h"
#include "core/track.h"

#include <QObject>

#include <vector>

class QAction;
class QMenu;

namespace vellora {

class MainWindow;

class LoudnessAnalysis : public QObject
{
    Q_OBJECT

public:
    // Puts its commands into the tag workflow's menu, the playback menu and the settings menu.
    LoudnessAnalysis(MainWindow &window, QMenu *tags_menu, QMenu *playback_menu, QMenu *settings_menu);

    void retranslate();
    QAction *analyze_action() const { return analyze_; }
    QAction *settings_action() const { return settings_; }

    // The command: the rows to measure are the selected ones, or all rows.
    void analyze_loudness();
    // Measures and (after the confirmation) stores; the results, for the caller to look at.
    std::vector<LoudnessResult> analyze_tracks(const std::vector<TrackPtr> &tracks);
    void configure_replaygain();

    // The threads a scan uses (0: one per processor).
    void set_threads(int threads) { threads_ = threads; }

private:
    QString report_text(const std::vector<TrackPtr> &tracks,
                        const std::vector<LoudnessResult> &results) const;
    // Outside Edit Mode: the files (and the records with them) after the one confirmation.
    int write_results(const std::vector<TrackPtr> &tracks, const std::vector<LoudnessResult> &results,
                      QStringList &failures);
    // In Edit Mode: edits of the rows, one step of Undo.
    int enter_results(const std::vector<TrackPtr> &tracks, const std::vector<LoudnessResult> &results);

    MainWindow &window_;
    QAction *analyze_ = nullptr;
    QAction *settings_ = nullptr;
    int threads_ = 0;
};

} // namespace vellora
