/*
 * A Qt table model over a list of track pointers, with configurable columns. Cell edits go through
 * apply_change, which records the old value and marks the row dirty; the old value goes into an
 * undo entry, or into an open group that keeps only the first old value per cell. Undo and redo
 * replay entries through apply_entry, and each replay yields its inverse for the opposite stack.
 * Structural changes (removing, clearing, sorting, dropping) instead push a snapshot of the whole
 * pointer list onto a separate playlist history and clear the cell history, whose entries name
 * cells by row number.
 */
#include "core/playlist_model.h"

#include "core/i18n.h"
#include "core/sort_key.h"
#include "json/bounded_json.h"

#include <QDir>
#include <QMimeData>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// The key of the row-number column, which is not a tag: its value is the row plus one.
const QString NUMBER_KEY = u"number"_s;
const QString FILENAME_KEY = u"filename"_s;
const QString LYRICS_KEY = u"unsycedlyrics"_s;

// Columns holding short numbers or counts, which are shown centred.
bool is_centred(const QString &key)
{
    return key == NUMBER_KEY || key == RATING_WMP_KEY || key == u"track" || key == u"discnumber" ||
           key == u"disctotal" || key == u"tracktotal" || key == u"duration_text";
}

// Expects 0 to 5: 3 gives "★★★☆☆".
QString stars(int rating)
{
    return QString(rating, QChar(u'★')) + QString(5 - rating, QChar(u'☆'));
}

// A rating written into a cell: text with stars counts the filled ones; anything else is read as
// a whole number.
int normalize_rating(const QVariant &value)
{
    const QString text = value.toString();
    // Only a text value holding star characters is counted: "★★☆☆☆" gives 2, capped at 5. A
    // number, or text such as "4", goes to rating_from_value.
    if (value.typeId() == QMetaType::QString && (text.contains(u'★') || text.contains(u'☆')))
        return int(std::min<qsizetype>(5, text.count(u'★')));
    return rating_from_value(value);
}

std::vector<TagColumn> normalized(const std::vector<TagColumn> &columns)
{
    // Round-trips the columns through their JSON form, so columns passed in get the same
    // normalization as stored ones.
    return normalize_tag_columns(tag_columns_to_json(columns));
}

} // namespace

// With no columns given, the defaults are used; columns_ is the visible table layout derived from
// tag_columns_.
PlaylistModel::PlaylistModel(const std::optional<std::vector<TagColumn>> &tag_columns, QObject *parent)
    : QAbstractTableModel(parent),
      tag_columns_(tag_columns ? normalized(*tag_columns) : default_tag_columns()),
      columns_(build_table_columns(tag_columns_))
{
}

void PlaylistModel::set_tag_columns(const std::vector<TagColumn> &tag_columns)
{
    std::vector<TagColumn> next = normalized(tag_columns);
    // An unchanged set of columns causes no reset, so views keep their selection and scroll
    // position.
    if (next == tag_columns_)
        return;
    beginResetModel();
    tag_columns_ = std::move(next);
    columns_ = build_table_columns(tag_columns_);
    endResetModel();
}

// Out-of-range columns give an empty key instead of failing.
QString PlaylistModel::column_key(int column) const
{
    return column >= 0 && column < int(columns_.size()) ? columns_[column].key : QString();
}

std::optional<int> PlaylistModel::column_for_key(const QString &key) const
{
    for (int i = 0; i < int(columns_.size()); ++i) {
        if (columns_[i].key == key)
            return i;
    }
    return std::nullopt;
}

// Values --------------------------------------------------------------------------------------

QVariant PlaylistModel::value_for_key(int row, const QString &key) const
{
    // Expects an existing row: tracks_ is indexed without a check.
    const Track &track = *tracks_[row];
    // Number, file name and computed texts are handled here; every other key is read as a tag.
    if (key == NUMBER_KEY)
        return row + 1;
    if (key == FILENAME_KEY)
        return track.filename;
    if (key == u"codec")
        return track.codec;
    if (key == u"quality_text")
        return track.quality_text();
    if (key == u"duration_text")
        return track.duration_text();
    return track.tag_value(key);
}

void PlaylistModel::write_value(Track &track, const QString &key, const QVariant &value)
{
    // Keys that are neither the file name nor a tag (the number and computed columns) are ignored,
    // so writing them has no effect.
    if (key == FILENAME_KEY)
        track.filename = value.toString();
    else if (is_tag_key(key))
        track.set_tag_value(key, value);
}

bool PlaylistModel::apply_change(int row, const QString &key, const QVariant &value)
{
    const QVariant current = value_for_key(row, key);
    // Writing the value a cell already holds records nothing and leaves the row clean.
    if (current == value)
        return false;
    // Inside a group a cell's old value is recorded only the first time, so undoing the group
    // restores what was there before it began. Editing a cell from "a" to "b" to "c" records "a"
    // once.
    if (group_depth_ > 0) {
        // The group keeps the oldest value of each cell.
        QSet<int> &recorded = open_group_cells_[key];
        if (!recorded.contains(row)) {
            recorded.insert(row);
            open_group_.push_back({row, key, current});
        }
    } else {
        // Outside a group each change is its own undo entry, and it clears the redo stack.
        add_edit_entry({{{row, key, current}}, nullptr, {}});
    }
    // The old value was captured above before this write, so the entry holds exactly what undo
    // must restore.
    write_value(*tracks_[row], key, value);
    dirty_rows_.insert(row);
    return true;
}

void PlaylistModel::announce_cell(int row, int column)
{
    // Outside a group the cell is announced at once. Inside one, cells are only collected into a
    // bounding rectangle that the outermost end_edit_group announces with a single signal.
    if (group_depth_ == 0) {
        const QModelIndex cell = index(row, column);
        Q_EMIT dataChanged(cell, cell, {Qt::EditRole, Qt::DisplayRole});
        Q_EMIT tracksChanged();
        return;
    }
    // A negative top marks an empty pending rectangle.
    if (pending_.top < 0) {
        pending_ = {row, row, column, column};
        return;
    }
    pending_.top = std::min(pending_.top, row);
    pending_.bottom = std::max(pending_.bottom, row);
    pending_.left = std::min(pending_.left, column);
    pending_.right = std::max(pending_.right, column);
}

void PlaylistModel::flush_pending_announcement()
{
    if (pending_.top < 0)
        return;
    // pending_ is emptied before emitting. The rectangle is clipped to the current rows and
    // columns.
    const PendingAnnouncement cells = std::exchange(pending_, {});
    // The list or the columns may have changed since (a reset announces everything anyway).
    const int bottom = std::min(cells.bottom, int(tracks_.size()) - 1);
    const int right = std::min(cells.right, int(columns_.size()) - 1);
    if (cells.top <= bottom && cells.left <= right)
        Q_EMIT dataChanged(index(cells.top, cells.left), index(bottom, right),
                           {Qt::EditRole, Qt::DisplayRole});
    // tracksChanged is sent even when clipping leaves no cells to announce.
    Q_EMIT tracksChanged();
}

// Announces one rectangle covering the given rows and the columns of those keys that are shown,
// from leftmost to rightmost. Keys without a column are skipped, and nothing is sent when none of
// them is shown.
void PlaylistModel::announce(int first_row, int last_row, const QStringList &keys)
{
    int left = -1;
    int right = -1;
    for (const QString &key : keys) {
        if (const auto column = column_for_key(key)) {
            left = left < 0 ? *column : std::min(left, *column);
            right = std::max(right, *column);
        }
    }
    if (left >= 0)
        Q_EMIT dataChanged(index(first_row, left), index(last_row, right), {Qt::EditRole, Qt::DisplayRole});
}

// Edit history --------------------------------------------------------------------------------

void PlaylistModel::add_edit_entry(EditEntry entry, bool clears_redo)
{
    // An empty entry is not recorded. Redo is cleared by every new entry except the inverse that
    // redo itself hands back.
    if (entry.empty())
        return;
    if (clears_redo)
        clear_redo_history();
    edit_history_.push_back(std::move(entry));
    // Drops the oldest entries beyond EDIT_HISTORY_LIMIT and keeps the newest.
    if (edit_history_.size() > EDIT_HISTORY_LIMIT)
        edit_history_.erase(edit_history_.begin(), edit_history_.end() - EDIT_HISTORY_LIMIT);
    Q_EMIT undoAvailabilityChanged(true);
}

void PlaylistModel::clear_redo_history()
{
    if (redo_history_.empty())
        return;
    redo_history_.clear();
    Q_EMIT redoAvailabilityChanged(false);
}

// Records an operation done outside the cells (such as on files), so that undo and redo call its
// undo and redo. The rows given are repainted each time; a null action records nothing.
void PlaylistModel::record_action(std::shared_ptr<ReversibleAction> action, const QList<int> &rows)
{
    if (!action)
        return;
    EditEntry entry;
    entry.action = std::move(action);
    entry.action_rows = rows;
    add_edit_entry(std::move(entry));
}

void PlaylistModel::begin_edit_group()
{
    // Groups nest. Only the outermost begin clears the collected changes, and only the matching
    // outermost end records them.
    if (group_depth_ == 0) {
        open_group_.clear();
        open_group_cells_.clear();
    }
    ++group_depth_;
}

void PlaylistModel::end_edit_group()
{
    // An end without a matching begin is ignored.
    if (group_depth_ == 0)
        return;
    if (--group_depth_ == 0) {
        open_group_cells_.clear();
        // Views get the group's cells in one dataChanged, then all its changes become a single
        // undo entry.
        flush_pending_announcement();
        add_edit_entry({std::exchange(open_group_, {}), nullptr, {}});
    }
}

void PlaylistModel::clear_undo_history()
{
    const bool had_entries = !edit_history_.empty();
    edit_history_.clear();
    open_group_.clear();
    open_group_cells_.clear();
    // Also ends any open group, so changes collected so far are discarded rather than recorded
    // later.
    group_depth_ = 0;
    // Cells already written inside a discarded group still changed.
    flush_pending_announcement();
    if (had_entries)
        Q_EMIT undoAvailabilityChanged(false);
    // Redo goes too, because its entries name cells by row number just like undo's.
    clear_redo_history();
}

PlaylistModel::EditEntry PlaylistModel::apply_entry(const EditEntry &entry, bool reverse, bool &restored)
{
    // The inverse keeps the same action and rows, so undo's inverse redoes the action and redo's
    // inverse undoes it. Its cell changes are filled in below with the values present before each
    // write.
    EditEntry inverse{{}, entry.action, entry.action_rows};
    // The written cells are announced as the rectangle they span (one notification, however many).
    PendingAnnouncement cells;
    const auto include = [&](int row, int col) {
        cells = cells.top < 0 ? PendingAnnouncement{row, row, col, col}
                              : PendingAnnouncement{std::min(cells.top, row), std::max(cells.bottom, row),
                                                    std::min(cells.left, col), std::max(cells.right, col)};
    };
    if (entry.action) {
        // The action runs before any cell is written; if it throws, no cell of the entry has
        // changed and the caller puts the entry back.
        reverse ? entry.action->undo() : entry.action->redo();
        // The action's own effect is complete (files on disk): its rows are announced, not dirty.
        for (const int row : entry.action_rows) {
            // Rows that no longer exist are skipped; each remaining one is announced across every
            // column.
            if (row < 0 || row >= int(tracks_.size()))
                continue;
            restored = true;
            include(row, 0);
            include(row, int(columns_.size()) - 1);
        }
    }
    QHash<QString, std::optional<int>> columns;
    const int count = int(entry.changes.size());
    for (int i = 0; i < count; ++i) {
        // Undo walks the changes from last to first, redo from first to last.
        const Change &change = entry.changes[reverse ? count - 1 - i : i];
        // Rows past the end are skipped, so an entry still applies after the list has shrunk.
        if (change.row >= int(tracks_.size()))
            continue;
        // Each change's inverse is the value the cell holds right now, read before old_value is
        // written back.
        inverse.changes.push_back({change.row, change.key, value_for_key(change.row, change.key)});
        write_value(*tracks_[change.row], change.key, change.old_value);
        dirty_rows_.insert(change.row);
        restored = true;
        // Column lookups are cached per key within one entry. A key with no visible column is
        // written but not announced.
        auto column = columns.find(change.key);
        if (column == columns.end())
            column = columns.insert(change.key, column_for_key(change.key));
        if (*column)
            include(change.row, **column);
    }
    // The inverse lists its cells in recording order, as every entry does.
    if (reverse)
        std::reverse(inverse.changes.begin(), inverse.changes.end());
    if (cells.top >= 0)
        Q_EMIT dataChanged(index(cells.top, cells.left), index(cells.bottom, cells.right),
                           {Qt::EditRole, Qt::DisplayRole});
    return inverse;
}

bool PlaylistModel::undo_last_edit()
{
    if (edit_history_.empty())
        return false;
    // The entry leaves the stack before it is applied and is pushed back if applying throws, so a
    // failed undo can be tried again.
    EditEntry entry = std::move(edit_history_.back());
    edit_history_.pop_back();
    bool restored = false;
    EditEntry inverse;
    try {
        inverse = apply_entry(entry, true, restored);
    } catch (...) {
        edit_history_.push_back(std::move(entry)); // an action that could not be taken back stays
        throw;
    }
    Q_EMIT undoAvailabilityChanged(!edit_history_.empty());
    // An empty inverse is not added to redo.
    if (!inverse.empty()) {
        redo_history_.push_back(std::move(inverse));
        if (redo_history_.size() > EDIT_HISTORY_LIMIT)
            redo_history_.erase(redo_history_.begin(), redo_history_.end() - EDIT_HISTORY_LIMIT);
        Q_EMIT redoAvailabilityChanged(true);
    }
    if (restored)
        Q_EMIT tracksChanged();
    // Returns whether any existing row was touched; it is false when every row of the entry is
    // gone.
    return restored;
}

bool PlaylistModel::redo_last_edit()
{
    if (redo_history_.empty())
        return false;
    EditEntry entry = std::move(redo_history_.back());
    redo_history_.pop_back();
    bool restored = false;
    EditEntry inverse;
    try {
        inverse = apply_entry(entry, false, restored);
    } catch (...) {
        redo_history_.push_back(std::move(entry));
        throw;
    }
    Q_EMIT redoAvailabilityChanged(!redo_history_.empty());
    // The inverse returns to the undo stack without clearing the rest of redo, so several redos
    // can follow one another.
    add_edit_entry(std::move(inverse), false);
    if (restored)
        Q_EMIT tracksChanged();
    return restored;
}

// Playlist history and structure --------------------------------------------------------------

void PlaylistModel::push_snapshot()
{
    // Each snapshot is the whole row order; only the newest UNDO_LIMIT are kept.
    playlist_history_.push_back(tracks_);
    if (playlist_history_.size() > UNDO_LIMIT)
        playlist_history_.erase(playlist_history_.begin(), playlist_history_.end() - UNDO_LIMIT);
    Q_EMIT playlistUndoAvailabilityChanged(true);
}

void PlaylistModel::clear_playlist_undo_history()
{
    const bool had_snapshots = !playlist_history_.empty();
    playlist_history_.clear();
    if (had_snapshots)
        Q_EMIT playlistUndoAvailabilityChanged(false);
}

void PlaylistModel::replace_tracks(std::vector<TrackPtr> tracks)
{
    // A full reset is used because any number of rows may change. Dirty marks and the cell history
    // refer to the old row numbers, so both are cleared.
    beginResetModel();
    tracks_ = std::move(tracks);
    dirty_rows_.clear();
    endResetModel();
    clear_undo_history();
}

bool PlaylistModel::undo_last_playlist_operation()
{
    if (playlist_history_.empty())
        return false;
    std::vector<TrackPtr> snapshot = std::move(playlist_history_.back());
    playlist_history_.pop_back();
    // Restoring a snapshot goes through the same reset, so the cell history is cleared too. The
    // replaced list is not saved anywhere, so playlist operations have no redo.
    replace_tracks(std::move(snapshot));
    Q_EMIT playlistUndoAvailabilityChanged(!playlist_history_.empty());
    Q_EMIT tracksChanged();
    return true;
}

void PlaylistModel::set_tracks(std::vector<TrackPtr> tracks)
{
    // A new list drops both histories and the missing-file marks, which belong to the old rows.
    clear_playlist_undo_history();
    missing_.clear();
    replace_tracks(std::move(tracks));
    Q_EMIT tracksChanged();
}

void PlaylistModel::append_tracks(const std::vector<TrackPtr> &tracks)
{
    if (tracks.empty())
        return;
    clear_playlist_undo_history();
    clear_undo_history();
    const int first = int(tracks_.size());
    // New rows are announced as an insertion at the end, so existing rows keep their indexes in
    // views.
    beginInsertRows({}, first, first + int(tracks.size()) - 1);
    tracks_.insert(tracks_.end(), tracks.begin(), tracks.end());
    endInsertRows();
    Q_EMIT tracksChanged();
}

// Keeps only existing rows, each once, in ascending order: [5, 2, 5, 99] with 10 rows gives [2,
// 5].
QList<int> PlaylistModel::existing_rows(const QList<int> &rows) const
{
    QList<int> result;
    for (const int row : rows) {
        if (row >= 0 && row < int(tracks_.size()) && !result.contains(row))
            result.append(row);
    }
    std::sort(result.begin(), result.end());
    return result;
}

void PlaylistModel::remove_rows(const QList<int> &rows)
{
    const QList<int> doomed = existing_rows(rows);
    if (doomed.isEmpty())
        return;
    // The snapshot is taken before anything is removed, so the playlist undo can bring the rows
    // back.
    push_snapshot();
    clear_undo_history();
    dirty_rows_.clear();
    // Rows are removed from the highest down, so each removal leaves the lower row numbers still
    // to be removed valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        beginRemoveRows({}, *it, *it);
        tracks_.erase(tracks_.begin() + *it);
        endRemoveRows();
    }
    Q_EMIT tracksChanged();
}

// Returns how many rows were cleared, or 0 (with no snapshot) for an empty list.
int PlaylistModel::clear_tracks()
{
    const int count = int(tracks_.size());
    if (count == 0)
        return 0;
    push_snapshot();
    replace_tracks({});
    Q_EMIT tracksChanged();
    return count;
}

// Runs `change` between the reset signals, for changes that views must reload completely; dirty
// marks are cleared afterwards.
void PlaylistModel::reset_records(const std::function<void()> &change)
{
    beginResetModel();
    change();
    dirty_rows_.clear();
    endResetModel();
}

// Headers and every cell are asked again for display and tooltip text, for example after a
// language change.
void PlaylistModel::retranslate()
{
    if (!columns_.empty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
    if (!tracks_.empty() && !columns_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(tracks_.size()) - 1, int(columns_.size()) - 1),
                           {Qt::DisplayRole, Qt::ToolTipRole});
}

// Item model ----------------------------------------------------------------------------------

int PlaylistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(tracks_.size());
}

int PlaylistModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= int(columns_.size()))
        return {};
    return vellora::tr(columns_[section].english, columns_[section].japanese);
}

QVariant PlaylistModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(tracks_.size()) || index.column() >= int(columns_.size()))
        return {};
    const QString &key = columns_[index.column()].key;
    switch (role) {
    case Qt::DisplayRole:
        // The rating is shown as five stars, filled up to the stored value; the edit role keeps
        // the number.
        if (key == RATING_WMP_KEY)
            return stars(value_for_key(index.row(), key).toInt());
        // The lyrics column shows a prompt instead of the lyrics text, chosen only by whether any
        // lyrics are stored.
        if (key == LYRICS_KEY)
            return value_for_key(index.row(), key).toString().isEmpty()
                       ? vellora::tr("Open Lyrics…", "歌詞を開く…")
                       : vellora::tr("Lyrics available — Open…", "歌詞あり・開く…");
        return value_for_key(index.row(), key);
    case Qt::EditRole:
        return value_for_key(index.row(), key);
    case Qt::ToolTipRole:
        if (key == RATING_WMP_KEY)
            return vellora::tr(
                "Click a star in Playback or Edit Mode to set 1–5. Click the current star again or "
                "right-click "
                "to clear it. Playback-mode changes are saved automatically.",
                "再生モード・編集モードのどちらでも、星をクリックして1～5を設定できます。同じ星を再クリック、"
                "または右クリックすると未評価へ戻ります。再生モードの変更は自動保存されます。");
        if (key == LYRICS_KEY)
            return vellora::tr("Click to open the unsynchronized lyrics.",
                               "クリックして非同期歌詞を開きます。");
        // Other cells of a row whose file is missing give its path as the tooltip, with the
        // platform's separators.
        if (is_missing_row(index.row()))
            return vellora::tr("File not found: %1", "ファイルが見つかりません: %1")
                .arg(QDir::toNativeSeparators(tracks_[index.row()]->path));
        return {};
    case Qt::TextAlignmentRole:
        return is_centred(key) ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::AccessibleTextRole:
        // A screen reader says the row's file is missing with every cell of it, not only on request.
        if (is_missing_row(index.row()))
            return vellora::tr("%1 (file not found)", "%1（ファイルが見つかりません）")
                .arg(data(index, Qt::DisplayRole).toString());
        return {};
    case Qt::AccessibleDescriptionRole:
        if (is_missing_row(index.row()))
            return vellora::tr("File not found: %1", "ファイルが見つかりません: %1")
                .arg(QDir::toNativeSeparators(tracks_[index.row()]->path));
        // For rows that are not missing, the description tells screen readers about unsaved
        // changes.
        return dirty_rows_.contains(index.row()) ? QVariant(vellora::tr("Unsaved changes", "未保存の変更"))
                                                 : QVariant();
    case MISSING_ROLE:
        return is_missing_row(index.row());
    case Qt::UserRole:
        // The row's track pointer, for code that needs the whole record.
        return QVariant::fromValue(tracks_[index.row()]);
    default:
        return {};
    }
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex &index) const
{
    // The empty area below the rows only takes drops (Qt's rule for the root index).
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() < int(columns_.size()) && columns_[index.column()].editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool PlaylistModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Accepts edits only on editable columns of existing rows.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(tracks_.size()) ||
        index.column() >= int(columns_.size()) || !columns_[index.column()].editable)
        return false;
    const QString &key = columns_[index.column()].key;
    // Ratings become a whole number, with star text counted; every other value is stored as
    // trimmed text.
    const QVariant normalized =
        key == RATING_WMP_KEY ? QVariant(normalize_rating(value)) : QVariant(value.toString().trimmed());
    if (apply_change(index.row(), key, normalized))
        announce_cell(index.row(), index.column());
    // Returns true also when the value was unchanged and nothing was recorded.
    return true;
}

void PlaylistModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(columns_.size()) || tracks_.size() < 2)
        return;
    const std::size_t count = tracks_.size();
    std::vector<std::size_t> positions(count);
    std::iota(positions.begin(), positions.end(), 0);
    const QString &key = columns_[column].key;
    // Sorting by row number can only keep or reverse the current order.
    if (key == NUMBER_KEY) {
        if (order == Qt::DescendingOrder)
            std::reverse(positions.begin(), positions.end());
    } else {
        // Keys are computed once per sort; ties keep their order in both directions.
        std::vector<ColumnSortKey> keys;
        keys.reserve(count);
        for (std::size_t row = 0; row < count; ++row)
            keys.push_back(column_sort_key(*tracks_[row], key, value_for_key(int(row), key)));
        // Descending order swaps the arguments instead of reversing the result, so equal rows keep
        // their current order in both directions.
        if (order == Qt::AscendingOrder)
            std::stable_sort(positions.begin(), positions.end(),
                             [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        else
            std::stable_sort(positions.begin(), positions.end(),
                             [&](std::size_t a, std::size_t b) { return keys[b] < keys[a]; });
    }

    // Positions still in ascending order mean nothing moved. No snapshot is taken then, but the
    // layout signals are still sent as a pair.
    const bool changed = !std::is_sorted(positions.begin(), positions.end());
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (changed) {
        push_snapshot();
        std::vector<TrackPtr> sorted;
        sorted.reserve(count);
        QSet<int> dirty;
        for (std::size_t row = 0; row < count; ++row) {
            sorted.push_back(tracks_[positions[row]]);
            // Dirty marks move with their tracks: a dirty track moved from row 0 to row 3 stays
            // dirty at row 3.
            if (dirty_rows_.contains(int(positions[row])))
                dirty.insert(int(row));
        }
        tracks_ = std::move(sorted);
        dirty_rows_ = std::move(dirty);
        // Selections and the current cell follow their tracks to the new rows.
        std::vector<int> new_row(count);
        // new_row inverts positions: positions [2, 0, 1] gives new_row [1, 2, 0], so the track
        // that was at row 2 is now at row 0.
        for (std::size_t row = 0; row < count; ++row)
            new_row[positions[row]] = int(row);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &old : before)
            after.append(index(new_row[std::size_t(old.row())], old.column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The cell history is cleared even when nothing moved.
    clear_undo_history();
    Q_EMIT tracksChanged();
}

Qt::DropActions PlaylistModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList PlaylistModel::mimeTypes() const
{
    return {INTERNAL_MIME};
}

// The dragged rows travel as a JSON array of row numbers, each once and in ascending order, such
// as "[0, 3, 4]".
QMimeData *PlaylistModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    for (const int row : rows)
        numbers << QString::number(row);
    auto *data = new QMimeData();
    data->setData(INTERNAL_MIME, (u'[' + numbers.join(u", "_s) + u']').toUtf8());
    return data;
}

bool PlaylistModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int /*column*/,
                                 const QModelIndex &parent)
{
    // An ignored drop counts as handled.
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasFormat(INTERNAL_MIME))
        return false;
    const Json payload = parse_bounded_json<Json>(data->data(INTERNAL_MIME).toStdString());
    if (!payload.is_array())
        return false;
    // Every element must be an integer, or the whole drop is refused; duplicates are removed after
    // sorting.
    std::vector<long long> sources;
    for (const Json &element : payload) {
        if (!element.is_number_integer())
            return false;
        sources.push_back(element.get<long long>());
    }
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    if (sources.empty())
        return false;

    // A drop onto a row with no row given goes before that row. A drop on the empty area below the
    // rows goes to the end.
    long long target = row < 0 && parent.isValid() ? parent.row() : row;
    if (target < 0)
        target = qint64(tracks_.size());

    std::vector<TrackPtr> moving;
    std::vector<TrackPtr> remaining;
    for (long long i = 0; i < qint64(tracks_.size()); ++i) {
        if (std::binary_search(sources.begin(), sources.end(), i))
            moving.push_back(tracks_[i]);
        else
            remaining.push_back(tracks_[i]);
    }
    // The target is a row of the full list, and subtracting the moved rows above it gives a place
    // in the remaining list. With 6 rows, moving [1, 2] to target 4 gives below 2 and insertion 2,
    // so the result is [0, 3, 1, 2, 4, 5] and the moved rows land just before the track that was
    // at row 4.
    const long long below =
        std::count_if(sources.begin(), sources.end(), [&](long long s) { return s < target; });
    const auto insertion = std::clamp<long long>(target - below, 0, qint64(remaining.size()));

    std::vector<TrackPtr> reordered(remaining.begin(), remaining.begin() + insertion);
    reordered.insert(reordered.end(), moving.begin(), moving.end());
    reordered.insert(reordered.end(), remaining.begin() + insertion, remaining.end());
    // A drop that leaves the order unchanged records no snapshot and reports no move.
    if (reordered == tracks_)
        return false;
    // The new order replaces the list through a reset, which also clears the cell history.
    push_snapshot();
    replace_tracks(std::move(reordered));
    Q_EMIT tracksChanged();
    return true;
}

// Rows are never inserted through the generic model interface; drops rearrange the list in
// dropMimeData instead.
bool PlaylistModel::insertRows(int, int, const QModelIndex &)
{
    return false;
}

// Returning false means that a view removing the source rows after a move drop leaves the list
// exactly as dropMimeData arranged it; removals go through remove_rows.
bool PlaylistModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}

} // namespace vellora
