#include "ui/filter/track_filter.h"

#include "core/i18n.h"
#include "core/playlist_model.h"
#include "ui/table/spreadsheet_table_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Rows copied for the folding thread per turn of the event loop, one batch: a few milliseconds,
// so that keys and paints between the slices are answered at once.
constexpr size_t BATCH_ROWS = 4000;
// Rows whose numbers are read again per turn of the event loop.
constexpr size_t NUMBERS_SLICE_ROWS = 20000;
// At a keystroke, rows not folded yet are folded on the spot when there are no more than these
// (a few milliseconds); more are left to the folding thread and shown as their batches come back.
constexpr size_t FOLD_NOW_ROWS = 2000;
// At a keystroke, this many rows to test or more are shared with a second thread (a few
// milliseconds of work, worth the thread it takes), in chunks of TEST_CHUNK_ROWS.
constexpr int PARALLEL_ROWS = 20000;
constexpr int TEST_CHUNK_ROWS = 4096;

QString query_help()
{
    return vellora::tr(
        "Words: every word must appear in a column or the file name.\n"
        "\"a phrase\" finds the words together; -word leaves rows out; a | b finds either.\n"
        "field:text contains, field=text is exactly: artist:beatles, アーティスト:ｶﾀ, title=\"let it be\".\n"
        "Numbers for track, disc, year, rating, bitrate (kbps), samplerate (Hz) and duration (m:ss):\n"
        "rating>=4, year:1990..1999, duration>5:00.\n"
        "missing:album and has:album find empty and filled fields.\n"
        "Letter case, accents, full and half width and hiragana/katakana are ignored.\n"
        "Esc clears the filter, Down moves into the table.",
        "単語: すべての単語が、いずれかの列かファイル名に含まれる行を表示します。\n"
        "\"語句\" は語句のまま探します。-単語 は除外、a | b はどちらか一方です。\n"
        "項目:文字 は部分一致、項目=文字 は完全一致です（artist:beatles、アーティスト:ｶﾀ、title=\"let it "
        "be\"）。\n"
        "track・disc・year・rating・bitrate（kbps）・samplerate（Hz）・duration（分:秒）は数値で比べられます:"
        "\n"
        "rating>=4、year:1990..1999、duration>5:00。\n"
        "missing:album は空欄、has:album は入力済みの項目を探します。\n"
        "大文字と小文字、アクセント、全角と半角、ひらがなとカタカナは区別しません。\n"
        "Esc で解除、↓ で表へ移動します。");
}

} // namespace

TrackFilter::TrackFilter(PlaylistModel &model, SpreadsheetTableView &table, QObject *parent)
    : QObject(parent), model_(model), table_(table), field_(new QLineEdit()), count_label_(new QLabel())
{
    field_->setObjectName(u"filterField"_s);
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    count_label_->setObjectName(u"filterCount"_s);
    count_label_->hide();
    fold_timer_ = new QTimer(this);
    fold_timer_->setInterval(0);
    connect(fold_timer_, &QTimer::timeout, this, &TrackFilter::fold_slice);
    folder_ = new TrackFolder([this](FoldBatch &batch) { receive(batch); }, this);
    shown_.assign(model_.tracks().size(), 1);
    shown_count_ = int(shown_.size());
    refresh_search_keys();

    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) { set_query(text); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        folded_.assign(model_.tracks().size());
        new_generation();
        refresh_search_keys();
        reapply_from_view();
        fold_ahead();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rows_inserted(first, last); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rows_removed(first, last); });
    // After a sort the rows hold other tracks; their folded texts go with them.
    connect(&model_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        moving_.clear();
        moving_.reserve(qsizetype(folded_.size()));
        for (size_t row = 0; row < folded_.size(); ++row) {
            if (folded_.track(row))
                moving_.insert(folded_.track(row), qint64(row));
        }
    });
    connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] {
        const std::vector<TrackPtr> &tracks = model_.tracks();
        std::vector<qint64> from(tracks.size(), -1);
        for (size_t row = 0; row < tracks.size(); ++row)
            from[row] = moving_.value(tracks[row].get(), -1);
        folded_.reorder(from);
        moving_.clear();
        sorted_ = true;
        new_generation();
        reapply_from_view();
        fold_ahead();
    });
    connect(&model_, &PlaylistModel::tracksChanged, this, [this] {
        // A sort announces its new order this way too; it changes no value, and the records went
        // with their tracks.
        if (std::exchange(sorted_, false))
            return;
        ++numbers_epoch_;
        new_generation();
        fold_ahead();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top_left, const QModelIndex &bottom_right) {
                for (int row = top_left.row(); row <= bottom_right.row() && row < int(folded_.size()); ++row)
                    folded_.forget(size_t(row));
                new_generation();
                fold_ahead();
            });
    retranslate();
}

QString TrackFilter::text() const
{
    return field_->text();
}

bool TrackFilter::is_shown(int row) const
{
    return row >= 0 && size_t(row) < shown_.size() && shown_[size_t(row)];
}

QList<int> TrackFilter::shown_rows() const
{
    QList<int> rows;
    rows.reserve(shown_count_);
    for (size_t row = 0; row < shown_.size(); ++row) {
        if (shown_[row])
            rows << int(row);
    }
    return rows;
}

std::vector<TrackPtr> TrackFilter::shown_tracks() const
{
    const std::vector<TrackPtr> &tracks = model_.tracks();
    if (!active_)
        return tracks;
    std::vector<TrackPtr> shown;
    shown.reserve(size_t(shown_count_));
    for (size_t row = 0; row < shown_.size() && row < tracks.size(); ++row) {
        if (shown_[row])
            shown.push_back(tracks[row]);
    }
    return shown;
}

bool TrackFilter::set_query(const QString &text)
{
    if (field_->text() != text) {
        field_->setText(text); // comes back here through textChanged
        return error_.isEmpty();
    }
    QString error;
    std::optional<TrackQuery> query = TrackQuery::parse(text, &error);
    if (!query) {
        error_ = error;
        update_field_marks();
        return false;
    }
    error_.clear();
    query->bind(search_keys_);
    const bool narrowing = active_ && query_ && query->narrows(*query_);
    query_ = std::move(query);
    if (query_->empty()) {
        active_ = false;
        show_every_row();
    } else {
        active_ = true;
        apply(*query_, narrowing);
    }
    update_field_marks();
    update_count_label();
    return true;
}

void TrackFilter::reapply_from_view()
{
    // The header keeps the hidden rows it had through a reset or a layout change when the number
    // of rows stays: start from what the table hides now, whatever track each row holds.
    shown_.assign(model_.tracks().size(), 1);
    shown_count_ = 0;
    for (size_t row = 0; row < shown_.size(); ++row) {
        shown_[row] = table_.isRowHidden(int(row)) ? 0 : 1;
        shown_count_ += shown_[row];
    }
    if (active_ && query_)
        apply(*query_, false);
    else
        show_every_row();
    update_count_label();
}

void TrackFilter::fold(int row)
{
    const Track *track = model_.tracks()[size_t(row)].get();
    if (folded_.size() != model_.tracks().size())
        folded_.resize(model_.tracks().size());
    if (folded_.track(size_t(row)) != track)
        folded_.set(size_t(row), track, folded_search_text(*track, search_keys_), TrackNumbers::of(*track),
                    numbers_epoch_);
    else if (folded_.numbers_of(size_t(row)) != numbers_epoch_)
        folded_.set_numbers(size_t(row), TrackNumbers::of(*track), numbers_epoch_);
}

bool TrackFilter::row_matches(const TrackQuery &query, int row)
{
    fold(row);
    return query.matches(*model_.tracks()[size_t(row)], folded_.text(size_t(row)), folded_.numbers(),
                         size_t(row));
}

bool TrackFilter::folding() const
{
    return fold_timer_->isActive() || folder_->in_flight() > 0;
}

bool TrackFilter::ready(size_t row, bool numbers) const
{
    return folded_.track(row) == model_.tracks()[row].get() &&
           (!numbers || folded_.numbers_of(row) == numbers_epoch_);
}

void TrackFilter::new_generation()
{
    // Rows waiting in a batch of an earlier generation are no longer waiting for anything.
    ++generation_;
    folder_->skip_before(generation_);
}

void TrackFilter::fold_ahead()
{
    fold_next_ = 0;
    if (!model_.tracks().empty())
        fold_timer_->start();
}

void TrackFilter::fold_slice()
{
    const std::vector<TrackPtr> &tracks = model_.tracks();
    if (folded_.size() != tracks.size())
        folded_.resize(tracks.size());
    FoldBatch batch;
    batch.generation = generation_;
    batch.keys = search_keys_;
    std::vector<int> to_show;
    size_t numbers_read = 0;
    // Rows folded or waiting already (those a keystroke folded meanwhile) cost only a look.
    for (; fold_next_ < tracks.size() && batch.rows.size() < BATCH_ROWS && numbers_read < NUMBERS_SLICE_ROWS;
         ++fold_next_) {
        const Track *track = tracks[fold_next_].get();
        if (folded_.track(fold_next_) != track) {
            if (folded_.waiting_in(fold_next_) != generation_) {
                folded_.set_waiting_in(fold_next_, generation_);
                batch.rows.push_back({int(fold_next_), track, 0, 0, {}});
                batch.copies.push_back(*track);
            }
        } else if (folded_.numbers_of(fold_next_) != numbers_epoch_) {
            folded_.set_numbers(fold_next_, TrackNumbers::of(*track), numbers_epoch_);
            ++numbers_read;
            offer(int(fold_next_), to_show);
        }
    }
    if (!batch.rows.empty())
        folder_->fold(std::move(batch));
    if (fold_next_ >= tracks.size()) {
        fold_timer_->stop();
        compact_texts();
    }
    show_offered(to_show);
}

void TrackFilter::compact_texts()
{
    if (!folding() && folded_.wants_compacting())
        folded_.compact();
}

void TrackFilter::receive(FoldBatch &batch)
{
    if (batch.generation != generation_)
        return; // the rows moved or changed since: taken again by the slices that followed
    const std::vector<TrackPtr> &tracks = model_.tracks();
    std::vector<int> to_show;
    for (FoldBatch::Row &row : batch.rows) {
        const size_t at = size_t(row.row);
        if (at >= folded_.size() || at >= tracks.size() || tracks[at].get() != row.track)
            continue;
        folded_.set(at, row.track, batch.text(row), row.numbers, numbers_epoch_);
        offer(row.row, to_show);
    }
    show_offered(to_show);
    compact_texts();
}

void TrackFilter::offer(int row, std::vector<int> &to_show)
{
    // Under a filter a row is left out until it is ready to be tested; a row shown meanwhile (one
    // edited under the filter) stays shown until the query changes.
    if (active_ && query_ && !shown_[size_t(row)] && row_matches(*query_, row))
        to_show.push_back(row);
}

void TrackFilter::show_offered(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    set_rows_hidden(rows, false);
    update_count_label();
    Q_EMIT shownRowsChanged();
}

void TrackFilter::apply(const TrackQuery &query, bool narrowing)
{
    const std::vector<TrackPtr> &tracks = model_.tracks();
    const int count = int(tracks.size());
    shown_.resize(size_t(count), 1);
    if (folded_.size() != tracks.size())
        folded_.resize(tracks.size());
    const bool numbers = query.reads_numbers();
    // The rows whose shown state changes, and those not ready to be tested, ascending.
    struct Tested
    {
        std::vector<int> to_hide, to_show, waiting;
    };
    const NumberColumns::Fields numbers_at = folded_.numbers().fields();
    const auto test = [&](int row, Tested &out) {
        const bool shown = shown_[size_t(row)];
        const bool match =
            query.matches(*tracks[size_t(row)], folded_.text(size_t(row)), numbers_at, size_t(row));
        if (match && !shown)
            out.to_show.push_back(row);
        else if (!match && shown)
            out.to_hide.push_back(row);
    };
    const auto test_rows = [&](int begin, int end, Tested &out) {
        for (int row = begin; row < end; ++row) {
            // A narrowing query can only take rows away: hidden rows need no test.
            if (narrowing && !shown_[size_t(row)])
                continue;
            if (ready(size_t(row), numbers))
                test(row, out);
            else
                out.waiting.push_back(row);
        }
    };
    // The rows are tested a chunk at a time, in order of the chunks taken. With many rows a helper
    // thread takes chunks too; one that has not started by the time this thread has taken the
    // last chunk is told to do nothing, so that a busy machine never makes a keystroke wait for it.
    // Both threads only read: nothing changes a track or a folded row until both are done.
    const int chunks = (count + TEST_CHUNK_ROWS - 1) / TEST_CHUNK_ROWS;
    std::vector<Tested> results(size_t(std::max(chunks, 1)));
    struct Shared
    {
        std::atomic<int> next_chunk{0};
        std::atomic<int> helper{0}; // HELPER_*
        std::mutex mutex;
        std::condition_variable done;
    };
    enum { HELPER_WAITING, HELPER_RUNNING, HELPER_DONE, HELPER_CALLED_OFF };
    const auto shared = std::make_shared<Shared>();
    const auto take_chunks = [&] {
        for (int chunk = shared->next_chunk++; chunk < chunks; chunk = shared->next_chunk++)
            test_rows(chunk * TEST_CHUNK_ROWS, std::min(count, (chunk + 1) * TEST_CHUNK_ROWS),
                      results[size_t(chunk)]);
    };
    // Calls the helper off, or waits until it is done, however this function is left.
    struct Join
    {
        Shared *shared = nullptr; // while a helper may run
        void operator()()
        {
            int waiting = HELPER_WAITING;
            if (shared && !shared->helper.compare_exchange_strong(waiting, HELPER_CALLED_OFF)) {
                std::unique_lock lock(shared->mutex);
                shared->done.wait(lock, [this] { return shared->helper == HELPER_DONE; });
            }
            shared = nullptr;
        }
        ~Join() { (*this)(); }
    } join;
    const int candidates = narrowing ? shown_count_ : count;
    if (candidates >= PARALLEL_ROWS && QThread::idealThreadCount() > 1) {
        std::thread([shared, &take_chunks] {
            int waiting = HELPER_WAITING;
            if (!shared->helper.compare_exchange_strong(waiting, HELPER_RUNNING))
                return; // called off: this keystroke is over, and what take_chunks reads with it
            take_chunks();
            const std::lock_guard lock(shared->mutex);
            shared->helper = HELPER_DONE;
            shared->done.notify_all();
        }).detach();
        join.shared = shared.get();
    }
    take_chunks();
    join();
    Tested tested = std::move(results.front());
    for (size_t chunk = 1; chunk < results.size(); ++chunk) {
        const auto append = [](std::vector<int> &to, const std::vector<int> &from) {
            to.insert(to.end(), from.begin(), from.end());
        };
        append(tested.to_hide, results[chunk].to_hide);
        append(tested.to_show, results[chunk].to_show);
        append(tested.waiting, results[chunk].waiting);
    }
    // Rows not folded yet (or whose numbers an edit may have changed) are made ready now when they
    // are few; many (just after a load or an edit) are left to the folding thread and the slices,
    // out of sight until they are ready and match.
    const bool now = tested.waiting.size() <= FOLD_NOW_ROWS;
    for (const int row : tested.waiting) {
        if (now) {
            fold(row);
            test(row, tested);
        } else if (shown_[size_t(row)]) {
            tested.to_hide.push_back(row);
        }
    }
    if (!now && !fold_timer_->isActive())
        fold_ahead(); // rows a generation left behind are taken again
    std::vector<int> &to_hide = tested.to_hide, &to_show = tested.to_show;
    if (!tested.waiting.empty()) { // the rows tested in order, then those waiting
        std::sort(to_hide.begin(), to_hide.end());
        std::sort(to_show.begin(), to_show.end());
    }
    set_rows_hidden(to_hide, true);
    set_rows_hidden(to_show, false);
    if (!to_hide.empty() || !to_show.empty())
        Q_EMIT shownRowsChanged();
}

void TrackFilter::show_every_row()
{
    std::vector<int> hidden;
    for (size_t row = 0; row < shown_.size(); ++row) {
        if (!shown_[row])
            hidden.push_back(int(row));
    }
    set_rows_hidden(hidden, false);
    if (!hidden.empty())
        Q_EMIT shownRowsChanged();
}

void TrackFilter::set_rows_hidden(const std::vector<int> &rows, bool hidden)
{
    if (rows.empty())
        return;
    table_.set_rows_hidden(rows, hidden);
    for (const int row : rows)
        shown_[size_t(row)] = hidden ? 0 : 1;
    shown_count_ += hidden ? -int(rows.size()) : int(rows.size());
    // The current cell moves off a row that is no longer shown, so that typing reaches a shown row.
    const QModelIndex current = table_.currentIndex();
    if (hidden && current.isValid() && !is_shown(current.row()))
        table_.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void TrackFilter::rows_inserted(int first, int last)
{
    shown_.insert(shown_.begin() + first, size_t(last - first + 1), 1);
    if (size_t(first) <= folded_.size())
        folded_.insert(size_t(first), size_t(last - first + 1));
    shown_count_ += last - first + 1;
    new_generation();
    fold_ahead();
    if (!active_ || !query_) {
        update_count_label();
        return;
    }
    std::vector<int> to_hide;
    for (int row = first; row <= last; ++row) {
        if (!row_matches(*query_, row))
            to_hide.push_back(row);
    }
    set_rows_hidden(to_hide, true);
    update_count_label();
    if (!to_hide.empty()) {
        const int n = int(to_hide.size());
        Q_EMIT message(
            vellora::tr(u"Added %1 that the filter does not show."_s.arg(tracks(n)),
                        u"追加した %1 曲は絞り込みの条件に合わないため表示していません。"_s.arg(n)));
        Q_EMIT shownRowsChanged();
    }
}

void TrackFilter::rows_removed(int first, int last)
{
    if (first < 0 || size_t(last) >= shown_.size())
        return;
    for (int row = first; row <= last; ++row)
        shown_count_ -= shown_[size_t(row)];
    shown_.erase(shown_.begin() + first, shown_.begin() + last + 1);
    if (size_t(last) < folded_.size())
        folded_.erase(size_t(first), size_t(last) + 1);
    new_generation();
    fold_ahead();
    update_count_label();
}

void TrackFilter::refresh_search_keys()
{
    QStringList keys;
    for (const TableColumn &column : model_.columns()) {
        if (column.key != u"number")
            keys << column.key;
    }
    if (keys != search_keys_) {
        search_keys_ = keys;
        folded_.assign(model_.tracks().size());
        new_generation();
        if (query_)
            query_->bind(search_keys_);
        fold_ahead();
    }
}

void TrackFilter::update_count_label()
{
    if (!active_) {
        count_label_->hide();
        return;
    }
    const int total = int(model_.tracks().size());
    count_label_->setText(vellora::tr("%1 of %2 tracks", "%2曲中%1曲").arg(shown_count_).arg(total));
    count_label_->show();
}

void TrackFilter::update_field_marks()
{
    // Set only when they change: under the window's style sheet, setting the field's own again
    // polishes it anew at every keystroke.
    const bool bad = !error_.isEmpty();
    const QString sheet = bad ? u"QLineEdit#filterField { border: 2px solid #d9534f; }"_s : QString();
    if (field_->styleSheet() != sheet)
        field_->setStyleSheet(sheet);
    const QString tip = bad ? error_ + u"\n\n"_s + query_help() : query_help();
    if (field_->toolTip() != tip)
        field_->setToolTip(tip);
    const QString description = bad ? error_
                                    : vellora::tr("Shows only the tracks that match what you type.",
                                                  "入力した条件に合う曲だけを表示します。");
    if (field_->accessibleDescription() != description)
        field_->setAccessibleDescription(description);
}

void TrackFilter::focus_field()
{
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void TrackFilter::retranslate()
{
    field_->setPlaceholderText(vellora::tr("Filter", "絞り込み"));
    field_->setAccessibleName(vellora::tr("Filter", "絞り込み"));
    // The field's own clear button (an icon, no text of its own) gets a name a screen reader
    // speaks and a tooltip.
    for (QToolButton *clear : field_->findChildren<QToolButton *>()) {
        clear->setAccessibleName(vellora::tr("Clear Filter", "絞り込みを解除"));
        clear->setToolTip(vellora::tr("Clear the filter and show every track (Esc)",
                                      "絞り込みを解除してすべての曲を表示します（Esc）"));
    }
    // A reason given in the other language is read again in the new one.
    if (!error_.isEmpty())
        set_query(field_->text());
    update_field_marks();
    update_count_label();
}

bool TrackFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            field_->clear();
            table_.setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            table_.setFocus(Qt::OtherFocusReason);
            const QModelIndex current = table_.currentIndex();
            if (!current.isValid() || !is_shown(current.row())) {
                for (size_t row = 0; row < shown_.size(); ++row) {
                    if (shown_[row]) {
                        table_.setCurrentIndex(model_.index(int(row), std::min(1, model_.columnCount() - 1)));
                        break;
                    }
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vellora
