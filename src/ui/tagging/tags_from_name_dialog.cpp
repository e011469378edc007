/*
 * Previews and collects tags read from file paths. On every edit of the pattern text, the dialog
 * parses it into a TagsFromNamePattern and hands it to the TagsFromNamePreview model. The model
 * matches each row's path once and caches the results, and the dialog reports the match count and
 * enables OK from them. The model's columns follow the pattern's keys, so each new pattern resets
 * the whole model. values() reads the cached results, so it reflects the last pattern previewed.
 */
#include "ui/tagging/tags_from_name_dialog.h"

#include "core/file_names.h"
#include "core/i18n.h"
#include "core/tag_schema.h"

#include <QBrush>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Column headers use the tag's English name or its default Japanese name, whichever vellora::tr
// picks for the current language.
QString pattern_field_name(const QString &key)
{
    return vellora::tr(english_tag_name(key), default_japanese_tag_name(key));
}

} // namespace

// results_ starts with one empty result per row, so every row reads as unmatched until set_pattern
// runs.
TagsFromNamePreview::TagsFromNamePreview(std::vector<PatternRow> rows, QObject *parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), results_(rows_.size())
{
    // The full path, not just the file name, is kept for matching, since a "/" in the pattern
    // reads the folders above the file.
    names_.reserve(rows_.size());
    for (const PatternRow &row : rows_)
        names_.push_back(row.track->path);
}

void TagsFromNamePreview::set_pattern(const TagsFromNamePattern *pattern)
{
    // A full reset is used rather than dataChanged, because the number of columns changes with the
    // pattern's keys.
    beginResetModel();
    // A null pattern leaves no keys and every result empty, so matched_ ends at 0.
    keys_ = pattern ? pattern->keys() : QStringList();
    matched_ = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        results_[i] = pattern ? pattern->match(names_[i]) : std::nullopt;
        matched_ += results_[i].has_value();
    }
    endResetModel();
}

int TagsFromNamePreview::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TagsFromNamePreview::columnCount(const QModelIndex &parent) const
{
    // At least one value column is kept even when the pattern has no keys, so the "does not match"
    // note and the "Values" header have a place. Keys {track, title} give 3 columns; no keys give
    // 2.
    return parent.isValid() ? 0 : 1 + std::max<int>(1, int(keys_.size()));
}

QVariant TagsFromNamePreview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const std::optional<TagValues> &result = results_[std::size_t(index.row())];
    // Unmatched rows draw their value cells in the disabled text colour, while the file-name
    // column keeps its normal colour.
    if (role == Qt::ForegroundRole && !result && index.column() > 0)
        return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // Column 0 shows the last path component and gives the full path as its tooltip.
    if (index.column() == 0)
        return role == Qt::ToolTipRole ? rows_[std::size_t(index.row())].track->path
                                       : last_path_component(rows_[std::size_t(index.row())].track->path);
    // For an unmatched row only column 1 carries the note, and later columns stay blank.
    if (!result)
        return index.column() == 1
                   ? vellora::tr("(does not match: left as it is)", "（一致しません: 変更しません）")
                   : QVariant();
    // Columns after the first map to keys_ shifted by one. The placeholder column of a keyless
    // pattern falls outside keys_ and stays empty.
    const int field = index.column() - 1;
    if (field >= int(keys_.size()))
        return {};
    // The result holds key–value pairs, so the value for this column's key is found by a linear
    // scan. A key the match left out shows nothing.
    for (const auto &[key, value] : *result) {
        if (key == keys_[field])
            return value;
    }
    return {};
}

QVariant TagsFromNamePreview::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers show the playlist position counted from 1, not the preview index, so playlist
    // row 4 is labelled 5.
    if (orientation == Qt::Vertical)
        return section < int(rows_.size()) ? QVariant(rows_[std::size_t(section)].row + 1) : QVariant();
    if (section == 0)
        return vellora::tr("File Name", "ファイル名");
    if (section - 1 < int(keys_.size()))
        return pattern_field_name(keys_[section - 1]);
    // Only the placeholder column of a keyless pattern reaches this header.
    return vellora::tr("Values", "値");
}

TagsFromNameDialog::TagsFromNameDialog(std::vector<PatternRow> rows, const QString &initial_pattern,
                                       QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(vellora::tr("Tags from File Name", "ファイル名からタグ"));
    resize(760, 480);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(vellora::tr(
        "Fields between percent signs take their values from each file name (without its extension): any tag "
        "name such as %title%, %artist%, %album%, %track% or %disc%; %dummy% skips a part; \"/\" reads the "
        "folders above the file. Rows that do not match are left as they are.",
        "パーセント記号で囲んだ項目に、各ファイル名（拡張子を除く）から値を読み取ります。%title%、%artist%、"
        "%album%、%track%、%disc% などのタグ名が使えます。%dummy% "
        "はその部分を読み飛ばし、「/」でファイルの上の"
        "フォルダー名を読みます。一致しない行は変更しません。"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *pattern_row = new QHBoxLayout();
    auto *pattern_label = new QLabel(vellora::tr("Pattern:", "パターン:"));
    pattern_box_ = new QComboBox();
    pattern_box_->setEditable(true);
    // NoInsert keeps patterns typed by the user out of the preset list when Enter is pressed.
    pattern_box_->setInsertPolicy(QComboBox::NoInsert);
    pattern_box_->addItems(presets());
    pattern_box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pattern_box_->setAccessibleName(vellora::tr("Pattern", "パターン"));
    pattern_label->setBuddy(pattern_box_);
    pattern_row->addWidget(pattern_label);
    pattern_row->addWidget(pattern_box_, 1);
    layout->addLayout(pattern_row);

    status_ = new QLabel();
    status_->setObjectName(u"mutedLabel"_s);
    layout->addWidget(status_);

    preview_ = new TagsFromNamePreview(std::move(rows), this);
    view_ = new QTableView();
    view_->setModel(preview_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setDefaultSectionSize(180);
    view_->setAccessibleName(vellora::tr("Preview", "プレビュー"));
    layout->addWidget(view_, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    ok_ = new QPushButton(vellora::tr("OK", "OK"));
    auto *cancel = new QPushButton(vellora::tr("Cancel", "キャンセル"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The signal is connected before the text is set, so setting the initial pattern already
    // updates the preview. The explicit call after it covers text that raises no change signal.
    connect(pattern_box_, &QComboBox::editTextChanged, this, &TagsFromNameDialog::_update_preview);
    // An empty initial pattern falls back to the first preset.
    pattern_box_->setEditText(initial_pattern.isEmpty() ? presets().first() : initial_pattern);
    _update_preview();
}

QStringList TagsFromNameDialog::presets()
{
    return {u"%track% - %title%"_s,
            u"%artist% - %title%"_s,
            u"%track%. %artist% - %title%"_s,
            u"%track% %title%"_s,
            u"%disc%-%track% %title%"_s,
            u"%albumartist%/%album%/%track% %title%"_s,
            u"%artist%/%album%/%track% - %title%"_s};
}

QString TagsFromNameDialog::pattern() const
{
    // Surrounding spaces are dropped before the pattern is parsed.
    return pattern_box_->currentText().trimmed();
}

void TagsFromNameDialog::set_pattern(const QString &pattern)
{
    pattern_box_->setEditText(pattern);
}

void TagsFromNameDialog::_update_preview()
{
    QString problem;
    // A pattern the parser rejects throws PatternError. The preview is then cleared, leaving every
    // row unmatched, and the parser's message replaces the count.
    try {
        pattern_.emplace(pattern());
    } catch (const PatternError &error) {
        pattern_.reset();
        problem = error.message();
    }
    preview_->set_pattern(pattern_ ? &*pattern_ : nullptr);
    const int total = preview_->rowCount();
    const int matched = preview_->matched_count();
    // With 7 of 10 names matching, the status reads "7 of 10 names match; the 3 that do not are
    // left as they are."
    if (!problem.isEmpty())
        status_->setText(problem);
    else
        status_->setText(vellora::tr("%1 of %2 names match; the %3 that do not are left as they are.",
                                     "%2 件中 %1 件が一致します。一致しない %3 件は変更しません。")
                             .arg(matched)
                             .arg(total)
                             .arg(total - matched));
    // OK is enabled only with a usable pattern and at least one matching row.
    ok_->setEnabled(pattern_.has_value() && matched > 0);
}

std::vector<std::pair<int, TagValues>> TagsFromNameDialog::values() const
{
    // Only matched rows are returned, in preview order, each keyed by its playlist row rather than
    // its preview index.
    std::vector<std::pair<int, TagValues>> values;
    for (int i = 0; i < preview_->rowCount(); ++i) {
        if (const std::optional<TagValues> &result = preview_->result(i))
            values.emplace_back(preview_->rows()[std::size_t(i)].row, *result);
    }
    return values;
}

} // namespace vellora
