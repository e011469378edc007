#pragma once

#include "core/name_patterns.h"
#include "core/track.h"
#include "ui/tagging/pattern_preview_dialog.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace vellora {

// A table row the pattern reads: its position in the playlist and its record.
struct PatternRow
{
    int row;
    TrackPtr track;
};

// The preview of tags read from file names: the file name, then the value of each field the
// pattern fills; a row whose name does not match says so and stays empty.
class TagsFromNamePreview : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TagsFromNamePreview(std::vector<PatternRow> rows, QObject *parent = nullptr);

    // Matches every row against the pattern (nothing when the pattern cannot be used).
    void set_pattern(const TagsFromNamePattern *pattern);
    int matched_count() const { return matched_; }
    const std::vector<PatternRow> &rows() const { return rows_; }
    const std::optional<TagValues> &result(int index) const { return results_[std::size_t(index)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<PatternRow> rows_;
    std::vector<QString> names_; // the file name each row is matched by (its path)
    std::vector<std::optional<TagValues>> results_;
    QStringList keys_;
    int matched_ = 0;
};

// "Tags from File Name…": a pattern with presets and a live preview of every given row; OK applies
// the values of the matching rows.
class TagsFromNameDialog : public PatternPreviewDialog
{
    Q_OBJECT

public:
    TagsFromNameDialog(std::vector<PatternRow> rows, const QString &initial_pattern,
                       QWidget *parent = nullptr);

    static QStringList presets();

    // The values of every matching row for the current pattern.
    std::vector<std::pair<int, TagValues>> values() const;

    TagsFromNamePreview &preview() const { return *preview_; }

private:
    void update_preview() override;

    TagsFromNamePreview *preview_;
    std::optional<TagsFromNamePattern> pattern_;
};

} // namespace vellora
