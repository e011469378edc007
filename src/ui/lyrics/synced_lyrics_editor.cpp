/*
 * Edits the .lrc file that belongs to a track. Lyric lines are typed on the left, turned by
 * prepare_lines into a two-column table of time and text, and stamped with the playback time while
 * the track plays in a player the dialog owns. load fills both sides from the file and records a
 * snapshot: reject compares against it before discarding, and save builds a document from the
 * table, writes it and releases the player before accepting. Stamps, clears and shifts push each
 * row's previous time text onto a history that Undo pops. All times are track time, which for a
 * CUE track is the player's position minus cue_start_ms.
 */
#include "ui/lyrics/synced_lyrics_editor.h"

#include "audio/media_backend.h"
#include "audio/shared_playback.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "ui/dialogs.h"
#include "ui/playback/seek_slider.h"
#include "ui/window/application_icon.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString MINUS = QString(QChar(0x2212));

QPushButton *plain_button(const QString &text)
{
    auto *button = new QPushButton(text);
    // With autoDefault off, no push button turns into the dialog's default on focus, so Enter is
    // left to the stamping key handler instead of clicking a button.
    button->setAutoDefault(false);
    return button;
}

QString editor_title(const Track &track)
{
    if (!track.title.isEmpty())
        return track.title;
    // Without a title, the caption falls back to the file name, or to the last part of the path
    // when there is no file name, minus its last extension.
    const QString name = track.filename.isEmpty() ? QFileInfo(track.path).fileName() : track.filename;
    return QFileInfo(name).completeBaseName();
}

} // namespace

SyncedLyricsEditor::SyncedLyricsEditor(TrackPtr track_, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), track(track_ ? std::move(track_) : std::make_shared<Track>()),
      lrc_path(lrc_path_for_track(*track)), dialogs_(dialogs)
{
    setWindowTitle(vellora::tr("Edit Synchronized Lyrics", "同期歌詞を編集"));
    setWindowIcon(application_icon());
    setMinimumSize(880, 620);
    resize(1050, 720);

    // The engine of the main window's shared mode (volume 0.8, the default device), of its own:
    // it is given the file when playback starts.
    playback_ = make_shared_playback(this);
    player_ = playback_->player();
    build();
    connect(player_, &SharedPlayer::positionChanged, this, &SyncedLyricsEditor::position_changed);
    connect(player_, &SharedPlayer::durationChanged, this, &SyncedLyricsEditor::duration_changed);
    connect(player_, &SharedPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        play_button_->setText(state == QMediaPlayer::PlayingState ? u"❚❚"_s : u"▶"_s);
    });
    connect(player_, &SharedPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) {
                if (error != QMediaPlayer::NoError)
                    show_status(vellora::tr("Playback error: %1", "再生エラー: %1").arg(text));
            });
    // load runs after build because it fills the text editor and table that build creates.
    load();
}

SyncedLyricsEditor::~SyncedLyricsEditor()
{
    player_->stop();
}

void SyncedLyricsEditor::build()
{
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(editor_title(*track));
    title->setObjectName(u"titleLabel"_s);
    layout->addWidget(title);
    auto *path = new QLabel(lrc_path);
    path->setObjectName(u"mutedLabel"_s);
    path->setWordWrap(true);
    layout->addWidget(path);
    auto *instruction =
        new QLabel(vellora::tr("1. Enter or paste one lyric phrase per line.  2. Prepare the lines.  3. Play "
                               "the track and press Enter "
                               "or Stamp at each phrase.",
                               "1. 1行に1つの歌詞を入力・貼り付け\u30002. 行を準備\u30003. "
                               "楽曲を再生し、各フレーズの位置でEnterまたは打刻ボタンを押します。"));
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    auto *splitter = new QSplitter(Qt::Horizontal);
    auto *left = new QWidget();
    auto *left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(new QLabel(vellora::tr("Lyrics Text", "歌詞テキスト")));
    text_edit_ = new QPlainTextEdit();
    text_edit_->setObjectName(u"lyricsEditor"_s);
    text_edit_->setPlaceholderText(vellora::tr("Enter one phrase per line…", "1行に1つのフレーズを入力…"));
    left_layout->addWidget(text_edit_, 1);
    auto *prepare = plain_button(vellora::tr("Prepare Lines for Stamping →", "打刻用の行を準備 →"));
    connect(prepare, &QPushButton::clicked, this, &SyncedLyricsEditor::prepare_lines);
    left_layout->addWidget(prepare);
    splitter->addWidget(left);

    auto *right = new QWidget();
    auto *right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(new QLabel(vellora::tr("Timestamped Lines", "タイムスタンプ一覧")));
    // Column 0 holds the time text and column 1 the lyric. Every helper below reads and writes by
    // these two indices.
    table_ = new QTableWidget(0, 2);
    table_->setHorizontalHeaderLabels({vellora::tr("Time", "時刻"), vellora::tr("Lyrics", "歌詞")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With AnyKeyPressed, typing on a cell starts editing it. Enter and Space reach the dialog's
    // event filter first, so they stamp and toggle playback instead.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    right_layout->addWidget(table_, 1);
    auto *row_buttons = new QHBoxLayout();
    auto *clear = plain_button(vellora::tr("Clear Time", "時刻を消去"));
    auto *earlier = plain_button(MINUS + u"0.10 s"_s);
    auto *later = plain_button(u"＋0.10 s"_s);
    auto *undo = plain_button(vellora::tr("Undo Stamp", "打刻を戻す"));
    connect(clear, &QPushButton::clicked, this, &SyncedLyricsEditor::clear_selected_times);
    connect(earlier, &QPushButton::clicked, this, [this] { shift_selected_times(-100); });
    connect(later, &QPushButton::clicked, this, [this] { shift_selected_times(100); });
    connect(undo, &QPushButton::clicked, this, &SyncedLyricsEditor::undo_last_stamp);
    for (QPushButton *button : {clear, earlier, later, undo})
        row_buttons->addWidget(button);
    row_buttons->addStretch(1);
    right_layout->addLayout(row_buttons);
    splitter->addWidget(right);
    splitter->setSizes({390, 620});
    layout->addWidget(splitter, 1);

    auto *transport = new QHBoxLayout();
    play_button_ = plain_button(u"▶"_s);
    play_button_->setObjectName(u"playButton"_s);
    play_button_->setFixedSize(38, 38);
    auto *stop_button = plain_button(u"■"_s);
    stop_button->setObjectName(u"skipButton"_s);
    stop_button->setFixedSize(34, 34);
    connect(play_button_, &QPushButton::clicked, this, &SyncedLyricsEditor::toggle_playback);
    connect(stop_button, &QPushButton::clicked, this, &SyncedLyricsEditor::stop);
    elapsed_label_ = new QLabel(u"0:00"_s);
    slider_ = new SeekSlider();
    slider_->setOrientation(Qt::Horizontal);
    slider_->set_visualizer_mode(u"off"_s);
    // The slider counts milliseconds of track time. Its maximum is the record's duration, clamped
    // at 0, until the player reports a duration.
    slider_->setRange(0, int(std::max<qint64>(0, track->duration_ms)));
    // While the slider is dragged, position reports leave it alone; the seek happens once, on
    // release.
    connect(slider_, &QSlider::sliderPressed, this, [this] { _slider_dragging = true; });
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) { update_time_labels(value); });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        _slider_dragging = false;
        seek(slider_->value());
    });
    connect(slider_, &SeekSlider::seekRequested, this, &SyncedLyricsEditor::seek);
    remaining_label_ = new QLabel(MINUS + format_duration(std::max<qint64>(0, track->duration_ms)));
    transport->addWidget(play_button_);
    transport->addWidget(stop_button);
    transport->addWidget(elapsed_label_);
    transport->addWidget(slider_, 1);
    transport->addWidget(remaining_label_);
    layout->addLayout(transport);

    auto *stamp_row = new QHBoxLayout();
    status_label_ = new QLabel();
    status_label_->setObjectName(u"mutedLabel"_s);
    status_label_->setWordWrap(true);
    stamp_button_ = plain_button(vellora::tr("Stamp Current Time  Enter", "現在時刻を打刻  Enter"));
    stamp_button_->setMinimumHeight(38);
    connect(stamp_button_, &QPushButton::clicked, this, &SyncedLyricsEditor::stamp_current_line);
    stamp_row->addWidget(status_label_, 1);
    stamp_row->addWidget(stamp_button_);
    layout->addLayout(stamp_row);

    buttons_ = new QDialogButtonBox();
    QPushButton *save_button = buttons_->addButton(QDialogButtonBox::Save);
    save_button->setText(vellora::tr("Save .lrc", ".lrcを保存"));
    QPushButton *cancel_button = buttons_->addButton(QDialogButtonBox::Cancel);
    cancel_button->setText(vellora::tr("Cancel", "キャンセル"));
    // Neither dialog button may become the default, so Enter stamps instead of saving.
    for (QPushButton *button : {save_button, cancel_button}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(buttons_, &QDialogButtonBox::accepted, this, &SyncedLyricsEditor::save);
    connect(buttons_, &QDialogButtonBox::rejected, this, &SyncedLyricsEditor::reject);
    layout->addWidget(buttons_);

    // Enter, Space and Undo act on the editor from every control except the text fields, which
    // keep their ordinary meaning (a cell being typed into is a line edit of its own).
    for (QWidget *child : findChildren<QWidget *>()) {
        // Only widgets present at this point get the filter. The table's cell editors are made
        // later when editing starts, so they keep Enter and Space. Children of the text edit, such
        // as its viewport, are skipped along with it.
        if (!qobject_cast<QPlainTextEdit *>(child) && !qobject_cast<QLineEdit *>(child) &&
            !qobject_cast<QPlainTextEdit *>(child->parentWidget()))
            child->installEventFilter(this);
    }
}

void SyncedLyricsEditor::load()
{
    LrcDocument document;
    try {
        // A file that fails to load gives a warning and an empty editor, so the dialog still
        // opens.
        document = load_lrc(lrc_path);
    } catch (const std::exception &error) {
        dialogs_.warn(this, vellora::tr("LRC Read Error", "LRC読込エラー"), error_message(error));
        document = LrcDocument();
    }
    // Metadata is kept as loaded and written back unchanged by build_document.
    _metadata = document.metadata;
    QStringList lines;
    std::vector<std::pair<QString, QString>> rows;
    for (const LrcEntry &entry : document.entries) {
        lines << entry.text;
        // An entry without a timestamp gets an empty time cell, which save writes back as an
        // untimed line.
        rows.emplace_back(entry.timestamp_ms ? format_timestamp(*entry.timestamp_ms, false) : QString(),
                          entry.text);
    }
    text_edit_->setPlainText(lines.join(u'\n'));
    set_rows(rows);
    if (table_->rowCount() > 0)
        table_->selectRow(0);
    // The snapshot is taken after both sides are filled, so an untouched dialog compares equal and
    // Cancel asks nothing.
    loaded_snapshot_ = snapshot();
}

void SyncedLyricsEditor::set_rows(const std::vector<std::pair<QString, QString>> &rows)
{
    // clearContents deletes the old items, and then every row gets fresh items in both columns.
    table_->clearContents();
    table_->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        table_->setItem(row, 0, new QTableWidgetItem(rows[row].first));
        table_->setItem(row, 1, new QTableWidgetItem(rows[row].second));
    }
}

std::vector<std::pair<QString, QString>> SyncedLyricsEditor::rows() const
{
    std::vector<std::pair<QString, QString>> result;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem *text = table_->item(row, 1);
        result.emplace_back(time_text(row), text ? text->text() : QString());
    }
    return result;
}

QString SyncedLyricsEditor::time_text(int row) const
{
    const QTableWidgetItem *item = table_->item(row, 0);
    return item ? item->text() : QString();
}

void SyncedLyricsEditor::set_time_text(int row, const QString &text)
{
    // Creates the time item when the cell has none, for example after it was cleared by a
    // delegate.
    if (QTableWidgetItem *item = table_->item(row, 0))
        item->setText(text);
    else
        table_->setItem(row, 0, new QTableWidgetItem(text));
}

void SyncedLyricsEditor::show_status(const QString &text)
{
    status_label_->setText(text);
}

// Each non-blank, trimmed line becomes a row. Old times carry over by position among non-blank
// lines, not by matching text: with old rows timed 1000 ms and 5000 ms, and new text "a", blank,
// "b", row "a" keeps 1000 and row "b" keeps 5000. An old time that does not parse is dropped.
void SyncedLyricsEditor::prepare_lines()
{
    QStringList old_times;
    for (int row = 0; row < table_->rowCount(); ++row)
        old_times << time_text(row);
    std::vector<std::pair<QString, QString>> rows;
    const QStringList lines = text_edit_->toPlainText().split(u'\n');
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        const int row = int(rows.size());
        // Rows beyond the old row count have no old time text to keep.
        const std::optional<qint64> time = parse_timestamp(old_times.value(row));
        rows.emplace_back(time ? format_timestamp(*time, false) : QString(), text);
    }
    set_rows(rows);
    if (!rows.empty())
        table_->selectRow(0);
    // The history names rows by number, and prepared rows may no longer line up with them, so it
    // is emptied.
    _stamp_history.clear();
    show_status(vellora::tr("Prepared %1 lines. Start playback and stamp the first line.",
                            "%1 行を準備しました。再生して先頭行から打刻してください。")
                    .arg(rows.size()));
}

// A set position_source_ replaces the player's position and skips the stopped-or-starting
// shortcut. For a CUE track at file position 65000 with cue_start_ms 60000, the time is 5000; a
// result below 0 is clamped to 0.
qint64 SyncedLyricsEditor::current_time() const
{
    // Before the player stands where it starts, the time is where it is going.
    if (!position_source_ &&
        (playback_->starting() || player_->playback_state() == QMediaPlayer::StoppedState))
        return slider_->value();
    const qint64 position = position_source_ ? position_source_() : player_->position();
    const qint64 start = track->is_cue_track() ? track->cue_start_ms : 0;
    return std::max<qint64>(0, position - start);
}

void SyncedLyricsEditor::record(int row)
{
    _stamp_history.emplace_back(row, time_text(row));
}

void SyncedLyricsEditor::stamp_current_line()
{
    // Stamping with no rows prepares the typed text first. If that still gives no rows, there is
    // nothing to stamp.
    if (table_->rowCount() == 0)
        prepare_lines();
    if (table_->rowCount() == 0) {
        show_status(vellora::tr("Enter lyrics first.", "先に歌詞を入力してください。"));
        return;
    }
    int row = table_->currentRow();
    // Without a current row, the first row with a blank time is stamped, or row 0 when every row
    // has a time.
    if (row < 0) {
        row = 0;
        for (int candidate = 0; candidate < table_->rowCount(); ++candidate) {
            if (time_text(candidate).trimmed().isEmpty()) {
                row = candidate;
                break;
            }
        }
    }
    // The old time text is recorded before it is overwritten, so Undo can put it back.
    record(row);
    // Only the newest STAMP_HISTORY_LIMIT entries are kept, dropped from the front. Only stamping
    // trims the history here.
    if (_stamp_history.size() > std::size_t(STAMP_HISTORY_LIMIT))
        _stamp_history.erase(_stamp_history.begin(), _stamp_history.end() - STAMP_HISTORY_LIMIT);
    set_time_text(row, format_timestamp(current_time(), false));
    // On the last row the selection stays put, so a further Enter re-stamps that row after
    // recording its old time.
    const int next = std::min(row + 1, table_->rowCount() - 1);
    table_->selectRow(next);
    if (QTableWidgetItem *item = table_->item(next, 1))
        table_->scrollToItem(item);
    show_status(vellora::tr("Stamped line %1. Press Enter at the next phrase.",
                            "%1 行目を打刻しました。次のフレーズでEnterを押してください。")
                    .arg(row + 1));
}

QList<int> SyncedLyricsEditor::rows_concerned() const
{
    // The selected rows in ascending order, the current row alone when nothing is selected, and an
    // empty list when there is neither.
    QList<int> rows;
    for (const QModelIndex &index : table_->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && table_->currentRow() >= 0)
        rows << table_->currentRow();
    return rows;
}

void SyncedLyricsEditor::clear_selected_times()
{
    for (int row : rows_concerned()) {
        // Each cleared row is recorded first, so Undo restores its time.
        record(row);
        set_time_text(row, QString());
    }
}

void SyncedLyricsEditor::shift_selected_times(qint64 shift_ms)
{
    for (int row : rows_concerned()) {
        const std::optional<qint64> time = parse_timestamp(time_text(row));
        // A row without a time that parses is skipped and not recorded.
        if (!time)
            continue;
        record(row);
        // A result below zero is clamped, so 50 ms shifted by -100 gives 0.
        set_time_text(row, format_timestamp(std::max<qint64>(0, *time + shift_ms), false));
    }
}

void SyncedLyricsEditor::undo_last_stamp()
{
    if (_stamp_history.empty()) {
        show_status(vellora::tr("There is no timestamp change to undo.", "戻せる打刻操作はありません。"));
        return;
    }
    // An entry restores the row's earlier time text exactly, an empty one included.
    const auto [row, text] = _stamp_history.back();
    _stamp_history.pop_back();
    // An entry naming a row past the table's end is popped without effect.
    if (row < table_->rowCount()) {
        set_time_text(row, text);
        table_->selectRow(row);
    }
}

void SyncedLyricsEditor::toggle_playback()
{
    // There are three cases: playing pauses, paused with a source resumes in place, and anything
    // else starts afresh from the slider.
    if (player_->playback_state() == QMediaPlayer::PlayingState) {
        player_->pause();
        return;
    }
    if (player_->playback_state() == QMediaPlayer::PausedState && !player_->source().isEmpty()) {
        player_->play();
        return;
    }
    if (track->path.isEmpty())
        return;
    // A stopped player starts where the slider stands (the track's start after Stop), inside the
    // image for a CUE track.
    const qint64 start = track->is_cue_track() ? track->cue_start_ms : 0;
    // The start is in file time: a CUE track with cue_start_ms 60000 and the slider at 5000 starts
    // at 65000.
    playback_->play_from(SharedPlayback::file_url(track->path), start + slider_->value());
}

void SyncedLyricsEditor::stop()
{
    // Stopped, the player lets go of its file: the next start loads it again and is heard at once,
    // where a seek made while stopped would hold it back.
    playback_->release_current();
    // Resetting the slider makes the next start, and current_time while stopped, begin at the
    // track's start.
    slider_->setValue(0);
    update_time_labels(0);
}

void SyncedLyricsEditor::seek(int track_position_ms)
{
    // The value is clamped to the slider's range. While stopped, only the slider moves, and the
    // next start begins there through toggle_playback.
    const int value = std::clamp(track_position_ms, 0, slider_->maximum());
    slider_->setValue(value);
    if (player_->playback_state() != QMediaPlayer::StoppedState)
        playback_->seek((track->is_cue_track() ? track->cue_start_ms : 0) + value);
    update_time_labels(value);
}

void SyncedLyricsEditor::position_changed(qint64 position)
{
    // A start inside the file is not heard until it stands there; reports on its way are not the
    // time heard.
    if (playback_->starting() || player_->playback_state() == QMediaPlayer::StoppedState)
        return;
    // For a CUE track with a known end, reaching cue_end_ms stops playback at the end of this
    // track within the image.
    if (track->is_cue_track() && track->cue_end_ms > track->cue_start_ms && position >= track->cue_end_ms) {
        stop();
        return;
    }
    const qint64 time = std::max<qint64>(0, position - (track->is_cue_track() ? track->cue_start_ms : 0));
    if (!_slider_dragging)
        slider_->setValue(int(time));
    update_time_labels(time);
}

void SyncedLyricsEditor::duration_changed(qint64 duration)
{
    qint64 maximum = duration;
    // The player reports the whole file's length, so a CUE track uses the record's duration, as
    // does a file whose reported duration is not positive.
    if (track->is_cue_track() || duration <= 0)
        maximum = track->duration_ms;
    slider_->setMaximum(int(std::max<qint64>(0, maximum)));
    update_time_labels(slider_->value());
}

void SyncedLyricsEditor::update_time_labels(qint64 position_ms)
{
    elapsed_label_->setText(format_duration(position_ms));
    // Remaining time is the slider's maximum minus the position, never below zero.
    remaining_label_->setText(MINUS + format_duration(std::max<qint64>(0, slider_->maximum() - position_ms)));
}

std::optional<LrcDocument> SyncedLyricsEditor::build_document()
{
    LrcDocument document;
    document.metadata = _metadata;
    for (int row = 0; row < table_->rowCount(); ++row) {
        // A blank time makes an untimed entry. A time that does not parse stops the build: it
        // warns, selects the row and returns nothing, so save writes no file.
        const QString time = time_text(row).trimmed();
        const QTableWidgetItem *text = table_->item(row, 1);
        LrcEntry entry{std::nullopt, text ? text->text() : QString()};
        if (!time.isEmpty()) {
            entry.timestamp_ms = parse_timestamp(time);
            if (!entry.timestamp_ms) {
                dialogs_.warn(this, vellora::tr("Invalid Timestamp", "タイムスタンプ形式エラー"),
                              vellora::tr("Line %1 has an invalid time. Use mm:ss.xx.",
                                          "%1 行目の時刻が不正です。mm:ss.xx形式で入力してください。")
                                  .arg(row + 1));
                table_->selectRow(row);
                return std::nullopt;
            }
        }
        document.entries.push_back(std::move(entry));
    }
    return document;
}

void SyncedLyricsEditor::save()
{
    // Text typed but never prepared is prepared first, so saving without pressing Prepare still
    // writes its lines, untimed.
    if (table_->rowCount() == 0 && !text_edit_->toPlainText().trimmed().isEmpty())
        prepare_lines();
    const std::optional<LrcDocument> document = build_document();
    if (!document)
        return;
    try {
        save_lrc(lrc_path, *document);
    } catch (const std::exception &error) {
        dialogs_.critical(this, vellora::tr("LRC Save Error", "LRC保存エラー"), error_message(error));
        return;
    }
    release_player();
    QDialog::accept();
}

QString SyncedLyricsEditor::snapshot() const
{
    QString text = text_edit_->toPlainText();
    for (const auto &[time, lyric] : rows())
        text += u'\x1f' + time + u'\x1e' + lyric;
    return text;
}

void SyncedLyricsEditor::reject()
{
    // With changes made since load, answering no keeps the dialog open and the player untouched.
    if (snapshot() != loaded_snapshot_ &&
        !dialogs_.ask_yes_no(this, vellora::tr("Edit Synchronized Lyrics", "同期歌詞を編集"),
                             vellora::tr("Discard the changes to these synchronized lyrics?",
                                         "同期歌詞の変更を破棄しますか？")))
        return;
    release_player();
    QDialog::reject();
}

void SyncedLyricsEditor::release_player()
{
    playback_->release_current();
    // Events queued up to this point are handled before the dialog finishes.
    QCoreApplication::processEvents();
}

bool SyncedLyricsEditor::handle_key(QKeyEvent *event)
{
    // Undo is matched with whatever modifiers its key sequence carries.
    if (event->matches(QKeySequence::Undo)) {
        undo_last_stamp();
        return true;
    }
    // The keypad flag is masked out, so keypad Enter stamps too. Any other modifier, such as Shift
    // with Enter, passes the key on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        stamp_current_line();
        return true;
    case Qt::Key_Space:
        toggle_playback();
        return true;
    default:
        return false;
    }
}

bool SyncedLyricsEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A key the handler takes is swallowed here and never reaches the watched control.
    if (event->type() == QEvent::KeyPress && handle_key(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void SyncedLyricsEditor::keyPressEvent(QKeyEvent *event)
{
    if (handle_key(event))
        return;
    // Keys the handler does not take go to QDialog, which keeps its own handling of keys such as
    // Escape.
    QDialog::keyPressEvent(event);
}

} // namespace vellora
