#pragma once

#include "audio/shared_player.h"
#include "core/lrc.h"
#include "core/track.h"

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vellora {

class Dialogs;
class SeekSlider;
class SharedPlayback;

// Times the LRC sidecar of one track by ear: lyric phrases pasted one per line become rows, the
// editor's own player plays the track, and Enter writes the playing time into the current row and
// moves on. Times can be cleared, nudged, typed by hand and undone one change at a time. All times
// are track times (a CUE track counts from its own start inside the image).
class SyncedLyricsEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr int STAMP_HISTORY_LIMIT = 100;

    // Loads the sidecar now; a file that cannot be read is reported through `dialogs` and the
    // editor starts empty.
    SyncedLyricsEditor(TrackPtr track, Dialogs &dialogs, QWidget *parent = nullptr);
    ~SyncedLyricsEditor() override;

    void prepare_lines();
    void stamp_current_line();
    void clear_selected_times();
    void shift_selected_times(qint64 shift_ms);
    void undo_last_stamp();
    void toggle_playback();
    void stop();
    void seek(int track_position_ms);
    // Writes the sidecar and closes as accepted; stays open when the table holds a bad time or
    // the write fails.
    void save();
    // Asks before throwing away changes; closes as rejected when there are none or the user agrees.
    void reject() override;

    // The playing time in track milliseconds.
    qint64 current_time() const;
    // Replaces where the playing time comes from (the player by default).
    void set_position_source(std::function<qint64()> source) { position_source_ = std::move(source); }

    const TrackPtr track;
    const QString lrc_path;

    // State and widgets, for the window and for tests.
    const std::vector<std::pair<int, QString>> &stamp_history() const { return _stamp_history; }
    const std::vector<std::pair<QString, QString>> &metadata() const { return _metadata; }
    SharedPlayer *player() const { return player_; }
    QPlainTextEdit *text_edit() const { return text_edit_; }
    QTableWidget *table() const { return table_; }
    QLabel *status_label() const { return status_label_; }
    QLabel *elapsed_label() const { return elapsed_label_; }
    QLabel *remaining_label() const { return remaining_label_; }
    SeekSlider *seek_slider() const { return slider_; }
    QPushButton *play_button() const { return play_button_; }
    QPushButton *stamp_button() const { return stamp_button_; }
    QDialogButtonBox *buttons() const { return buttons_; }
    // Each row's time text and lyric text.
    std::vector<std::pair<QString, QString>> rows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void load();
    bool handle_key(QKeyEvent *event);
    void set_rows(const std::vector<std::pair<QString, QString>> &rows);
    void set_time_text(int row, const QString &text);
    QString time_text(int row) const;
    QList<int> rows_concerned() const;
    void record(int row);
    std::optional<LrcDocument> build_document();
    QString snapshot() const;
    void release_player();
    void show_status(const QString &text);
    void update_time_labels(qint64 position_ms);
    void position_changed(qint64 position);
    void duration_changed(qint64 duration);

    Dialogs &dialogs_;
    std::vector<std::pair<QString, QString>> _metadata;
    std::vector<std::pair<int, QString>> _stamp_history;
    bool _slider_dragging = false;
    QString loaded_snapshot_;
    std::function<qint64()> position_source_;

    SharedPlayback *playback_ = nullptr;
    SharedPlayer *player_ = nullptr;
    QPlainTextEdit *text_edit_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *status_label_ = nullptr, *elapsed_label_ = nullptr, *remaining_label_ = nullptr;
    SeekSlider *slider_ = nullptr;
    QPushButton *play_button_ = nullptr, *stamp_button_ = nullptr;
    QDialogButtonBox *buttons_ = nullptr;
};

} // namespace vellora
