#pragma once

#include "core/table_column.h"
#include "core/track.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace vellora {

inline const QString INTERNAL_MIME = QStringLiteral("application/x-vellora-playlist-rows");
// true for a row whose file was not found when last looked for (the view greys it out).
constexpr int MISSING_ROLE = Qt::UserRole + 1;

// The tracks of the active playlist as a spreadsheet: "#", the configured tag columns and four
// system columns. Keeps the rows changed in memory but not yet saved (`dirty_rows`), the edit
// history of cell values and the playlist history of structural changes, and moves rows by drag.
class PlaylistModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The playlist history keeps this many snapshots; the edit history keeps EDIT_HISTORY_LIMIT steps.
    static constexpr int UNDO_LIMIT = 5;
    static constexpr int EDIT_HISTORY_LIMIT = 1000;

    // A step of the edit history that is not a change of cell values (files renamed on disk, for
    // example). Each call either completes or throws and leaves everything as it was.
    class ReversibleAction
    {
    public:
        virtual ~ReversibleAction() = default;
        virtual void undo() = 0;
        virtual void redo() = 0;
    };

    explicit PlaylistModel(const std::optional<std::vector<TagColumn>> &tag_columns = std::nullopt,
                           QObject *parent = nullptr);

    // Configuration --------------------------------------------------------------------------
    // Normalised by the tag schema's rule; rebuilds the columns only when the result differs.
    void set_tag_columns(const std::vector<TagColumn> &tag_columns);
    const std::vector<TagColumn> &tag_columns() const { return tag_columns_; }
    const std::vector<TableColumn> &columns() const { return columns_; }
    QString column_key(int column) const;
    std::optional<int> column_for_key(const QString &key) const;

    // State ------------------------------------------------------------------------------------
    const std::vector<TrackPtr> &tracks() const { return tracks_; }
    const QSet<int> &dirty_rows() const { return dirty_rows_; }
    // The record of this row now matches its file (saved, or its change kept elsewhere).
    void mark_row_saved(int row) { dirty_rows_.remove(row); }
    int undo_count() const { return int(edit_history_.size()); }
    int redo_count() const { return int(redo_history_.size()); }
    int playlist_undo_count() const { return int(playlist_history_.size()); }

    // Edit history -----------------------------------------------------------------------------
    // An edit group collects its changes into one history entry. Cells written through setData
    // while a group is open are announced together when the outermost group ends: one dataChanged
    // over the rectangle they span and one tracksChanged, however many cells changed.
    void begin_edit_group();
    void end_edit_group();
    // Clears the edit history and the redo list.
    void clear_undo_history();
    // Takes back the newest step; it moves to the redo list.
    bool undo_last_edit();
    // Re-applies the step the last undo took back; any new edit empties the redo list.
    bool redo_last_edit();
    // Adds a step already carried out (the action's effect has happened) to the edit history as
    // one entry; the records in `rows` are announced as changed by undo and redo. Empties the redo list.
    void record_action(std::shared_ptr<ReversibleAction> action, const QList<int> &rows);

    // Playlist history and structural operations -----------------------------------------------
    void clear_playlist_undo_history();
    bool undo_last_playlist_operation();
    void set_tracks(std::vector<TrackPtr> tracks);
    void append_tracks(const std::vector<TrackPtr> &tracks);
    void remove_rows(const QList<int> &rows);
    int clear_tracks();

    void retranslate();

    // Changes records in place inside one model reset and empties the dirty rows (Cancel Editing
    // puts every record back to its checkpoint this way).
    void reset_records(const std::function<void()> &change);

    // Files not found --------------------------------------------------------------------------
    // A record whose file was not there when last looked for stays in the table (and in the stored
    // playlist) and is shown as missing; it is followed by identity like everything else.
    void set_missing(const std::vector<TrackPtr> &tracks, bool missing);
    bool is_missing(const Track *track) const;
    bool is_missing_row(int row) const;
    // Announces that the records of these rows were changed in place (read again from their files).
    void announce_rows_changed(const QList<int> &rows);

    // Bulk operations, each one edit-history entry ----------------------------------------------
    void auto_number(int disc_number, int first_track_number);
    // Numbers only the listed rows, in the order listed (the order a filtered table shows them).
    void auto_number(int disc_number, int first_track_number, const QList<int> &rows);
    // Throws std::invalid_argument with a user-ready message when the suffix is empty.
    int apply_title_suffix(const QList<int> &rows, const QString &suffix, const QStringList &known_suffixes,
                           bool insert_space);
    int apply_bulk_values(const QList<int> &rows, const std::vector<std::pair<QString, QVariant>> &values);
    // Each row its own values (tags read from file names), normalised as typed values are: text
    // trimmed, ratings read as star counts. Returns the number of rows that changed.
    int apply_row_values(const std::vector<std::pair<int, std::vector<std::pair<QString, QVariant>>>> &rows);

    // Item model -----------------------------------------------------------------------------
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    // The value of a record in a column, as the cells show and edit it.
    QVariant value_for_key(int row, const QString &key) const;

Q_SIGNALS:
    void tracksChanged();
    void undoAvailabilityChanged(bool available);
    void redoAvailabilityChanged(bool available);
    void playlistUndoAvailabilityChanged(bool available);

private:
    struct Change
    {
        int row;
        QString key;
        QVariant old_value;
    };
    struct EditEntry
    {
        std::vector<Change> changes;
        std::shared_ptr<ReversibleAction> action;
        QList<int> action_rows;
        bool empty() const { return changes.empty() && !action; }
    };

    // The change rule: compare, record, write, mark dirty. False when the change is void.
    bool apply_change(int row, const QString &key, const QVariant &value);
    void write_value(Track &track, const QString &key, const QVariant &value);
    // A new step: appended, the oldest dropped beyond the limit; a new edit empties the redo list.
    void add_edit_entry(EditEntry entry, bool clears_redo = true);
    // Writes the entry's values in the given order, returning the entry that takes them back.
    EditEntry apply_entry(const EditEntry &entry, bool reverse, bool &restored);
    void clear_redo_history();
    // Announces (or, inside an edit group, collects) a changed cell.
    void announce_cell(int row, int column);
    void flush_pending_announcement();
    void push_snapshot();
    void replace_tracks(std::vector<TrackPtr> tracks); // reset, dirty rows emptied, edits cleared
    void announce(int first_row, int last_row, const QStringList &keys);
    QList<int> existing_rows(const QList<int> &rows) const;

    std::vector<TagColumn> tag_columns_;
    std::vector<TableColumn> columns_;
    std::vector<TrackPtr> tracks_;
    QSet<int> dirty_rows_;
    std::vector<EditEntry> edit_history_;
    std::vector<EditEntry> redo_history_;
    std::vector<Change> open_group_;
    QHash<QString, QSet<int>> open_group_cells_; // key → rows already recorded in the open group
    int group_depth_ = 0;
    // The cells changed inside the open group and not yet announced: their bounding rectangle.
    struct PendingAnnouncement
    {
        int top = -1, bottom = -1, left = -1, right = -1;
    } pending_;
    std::vector<std::vector<TrackPtr>> playlist_history_;
    // Records whose file is missing; weak, so that an address used again never counts as missing.
    QHash<const Track *, std::weak_ptr<Track>> missing_;
};

} // namespace vellora

Q_DECLARE_METATYPE(vellora::TrackPtr)
