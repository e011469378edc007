#pragma once

#include "core/batch_rename.h"
#include "core/name_patterns.h"
#include "core/track.h"
#include "ui/tagging/pattern_preview_dialog.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace vellora {

// The preview of names built by a user pattern: row, current name, new name (below the file's
// folder), and what was fixed or why the rename cannot be made.
class RenamePreview : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RenamePreview(std::vector<TrackPtr> tracks, QObject *parent = nullptr);

    // Plans every row by the pattern (nothing when the pattern cannot be used). What is on disk is
    // read by listing each destination folder once, remembered until `forget_disk`.
    void set_pattern(const NameFromTagsPattern *pattern);
    void forget_disk() { disk_.forget(); }
    const std::vector<RenamePlanRow> &plan() const { return plan_; }
    int collisions() const { return collisions_; }
    int changes() const { return changes_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TrackPtr> tracks_;
    std::vector<RenamePlanRow> plan_;
    FolderNames disk_;
    int collisions_ = 0;
    int changes_ = 0;
};

// "Custom Pattern…": the user's own file-name pattern with presets and a live preview of old and new
// names for every row of the playlist. OK (the pattern is then used at each save) stays disabled
// while the pattern cannot be used or a new name collides. "Rename Now" renames the selected rows
// (every row when none is selected) at once through `rename_now`, which returns whether it did.
class CustomPatternDialog : public PatternPreviewDialog
{
    Q_OBJECT

public:
    using RenameNow = std::function<bool(const QList<int> &rows, const QString &pattern)>;

    CustomPatternDialog(std::vector<TrackPtr> tracks, QList<int> selected_rows,
                        const QString &initial_pattern, RenameNow rename_now, QWidget *parent = nullptr);

    static QStringList presets();

    // The rows Rename Now renames.
    QList<int> rename_rows() const;

    RenamePreview &preview() const { return *preview_; }
    QPushButton *rename_now_button() const { return rename_now_button_; }

private:
    void update_preview() override;
    void _rename_now();

    QPushButton *rename_now_button_;
    RenamePreview *preview_;
    QList<int> selected_rows_;
    RenameNow rename_now_;
    std::optional<NameFromTagsPattern> pattern_;
};

} // namespace vellora
