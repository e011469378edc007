/*
 * Lets the user pick or type a file-name pattern and shows a live table of each track's current
 * name, new name and notes, built by RenamePreview through plan_renames. Every text change
 * reparses the pattern; a parse error, or any collision in the plan, disables OK. Rename Now hands
 * the chosen rows and the pattern to the rename_now callback, then rebuilds the preview from the
 * disk as it is afterwards. Selected rows limit Rename Now to those rows, and every row is used
 * when none is selected.
 */
#include "ui/tagging/custom_pattern_dialog.h"

#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

RenamePreview::RenamePreview(std::vector<TrackPtr> tracks, QObject *parent)
    : QAbstractTableModel(parent), tracks_(std::move(tracks))
{
}

void RenamePreview::set_pattern(const NameFromTagsPattern *pattern)
{
    // The whole model is reset, because the plan and the counts change together. A null pattern
    // leaves the plan empty, and data() then shows only the current names.
    beginResetModel();
    plan_.clear();
    collisions_ = 0;
    changes_ = 0;
    if (pattern) {
        std::vector<RenameInput> inputs;
        inputs.reserve(tracks_.size());
        for (std::size_t i = 0; i < tracks_.size(); ++i)
            inputs.push_back({tracks_[i].get(), qint64(i) + 1});
        // Existence checks go through disk_, so new names that clash with files already on disk
        // are also reported.
        plan_ = plan_renames(inputs, *pattern, [this](const QString &path) { return disk_.exists(path); });
        for (const RenamePlanRow &row : plan_) {
            // Counts collided rows and changed rows: with three tracks where one new name collides
            // and two names change, collisions_ is 1 and changes_ is 2.
            collisions_ += !row.collision.isEmpty();
            changes_ += row.changes();
        }
    }
    endResetModel();
}

int RenamePreview::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(tracks_.size());
}

int RenamePreview::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

namespace {

QString below_folder(const QString &path, const QString &reference)
{
    // The new name as seen from the current file's folder ("Album/01 Title.mp3").
    const QString name = last_path_component(reference);
    // Example: for the reference "/music/a.mp3", name is "a.mp3" and folder is "/music/". The path
    // "/music/Album/01 Title.mp3" then becomes "Album/01 Title.mp3", and a path outside that
    // folder is returned whole.
    const QString folder = reference.left(reference.size() - name.size());
    return path.startsWith(folder) ? path.mid(folder.size()) : path;
}

} // namespace

QVariant RenamePreview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(tracks_.size()))
        return {};
    const Track &track = *tracks_[std::size_t(index.row())];
    // The plan is either empty or holds one row per track, so the same row index reads both.
    const RenamePlanRow *row = plan_.empty() ? nullptr : &plan_[std::size_t(index.row())];
    // A collided row is drawn in red in every column, not only in the notes.
    if (role == Qt::ForegroundRole && row && !row->collision.isEmpty())
        return QBrush(QColor(0xd3, 0x2f, 0x2f));
    if (role == Qt::ToolTipRole && index.column() == 0)
        return track.path;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return last_path_component(track.path);
    case 1:
        if (!row)
            return {};
        // CUE tracks get a fixed note in place of a new name.
        if (track.is_cue_track())
            return vellora::tr("(CUE track: not renamed)", "（CUE トラック: 変更しません）");
        return row->changes() ? below_folder(row->to, row->from) : vellora::tr("(unchanged)", "（変更なし）");
    case 2: {
        if (!row)
            return {};
        QStringList notes;
        if (!row->collision.isEmpty())
            notes << row->collision;
        for (const NameFix fix : row->fixes)
            notes << name_fix_text(fix);
        // Notes list the collision first and then each change made to keep the name safe, joined
        // with the separator of the current language.
        return notes.join(vellora::tr("; ", "、"));
    }
    default:
        return {};
    }
}

QVariant RenamePreview::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case 0:
        return vellora::tr("Current Name", "現在の名前");
    case 1:
        return vellora::tr("New Name", "新しい名前");
    default:
        return vellora::tr("Changes Made Safe", "安全にするための変更");
    }
}

CustomPatternDialog::CustomPatternDialog(std::vector<TrackPtr> tracks, QList<int> selected_rows,
                                         const QString &initial_pattern, RenameNow rename_now,
                                         QWidget *parent)
    : QDialog(parent), selected_rows_(std::move(selected_rows)), rename_now_(std::move(rename_now))
{
    setWindowTitle(vellora::tr("Custom Pattern", "カスタムパターン"));
    resize(820, 500);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(vellora::tr(
        "Files are renamed by this pattern when tags are saved. Fields between percent signs take the tag's "
        "value: %title%, %artist%, %album%, %albumartist%, %track%, %disc% or any other tag name; %track:2% "
        "pads "
        "the number with zeros; \"/\" makes folders below the file's folder. The extension stays.",
        "タグ保存時に、このパターンでファイル名を変更します。パーセント記号で囲んだ項目はタグの値になります: "
        "%title%、%artist%、%album%、%albumartist%、%track%、%disc% など。%track:2% "
        "は数字をゼロで2桁にそろえ、"
        "「/」でファイルのあるフォルダーの下にフォルダーを作ります。拡張子はそのままです。"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *pattern_row = new QHBoxLayout();
    auto *pattern_label = new QLabel(vellora::tr("Pattern:", "パターン:"));
    pattern_box_ = new QComboBox();
    pattern_box_->setEditable(true);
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
    status_->setWordWrap(true);
    layout->addWidget(status_);

    preview_ = new RenamePreview(std::move(tracks), this);
    view_ = new QTableView();
    view_->setModel(preview_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setDefaultSectionSize(250);
    view_->setAccessibleName(vellora::tr("Preview", "プレビュー"));
    layout->addWidget(view_, 1);

    auto *buttons = new QHBoxLayout();
    rename_now_button_ = new QPushButton(vellora::tr("Rename Now", "今すぐ名前を変更"));
    rename_now_button_->setToolTip(vellora::tr("Rename the selected rows (all rows when none is selected) "
                                               "now, without saving tags. Undo renames them "
                                               "back. Available in Edit Mode.",
                                               "選択した行（未選択なら全行）のファイル名を、タグを保存せずに"
                                               "今すぐ変更します。「元に戻す」で元の名前に"
                                               "戻せます。編集モードで使えます。"));
    buttons->addWidget(rename_now_button_);
    buttons->addStretch();
    ok_ = new QPushButton(vellora::tr("OK", "OK"));
    auto *cancel = new QPushButton(vellora::tr("Cancel", "キャンセル"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rename_now_button_, &QPushButton::clicked, this, &CustomPatternDialog::_rename_now);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(pattern_box_, &QComboBox::editTextChanged, this, &CustomPatternDialog::_update_preview);
    // Adding the presets already puts the first one in the edit text, so setting that same text
    // reports no change, and the preview is built by the call below.
    pattern_box_->setEditText(initial_pattern.isEmpty() ? presets().first() : initial_pattern);
    _update_preview();
}

// The first preset is used when no initial pattern is given.
QStringList CustomPatternDialog::presets()
{
    return {u"%artist% - %title%"_s,
            u"%track:2% %title%"_s,
            u"%track:2% - %artist% - %title%"_s,
            u"%disc%-%track:2% %title%"_s,
            u"%album%/%track:2% %title%"_s,
            u"%albumartist%/%album%/%disc%-%track:2% %title%"_s};
}

QString CustomPatternDialog::pattern() const
{
    // Spaces around the pattern are dropped both before parsing and when the pattern is handed to
    // the caller.
    return pattern_box_->currentText().trimmed();
}

void CustomPatternDialog::set_pattern(const QString &pattern)
{
    pattern_box_->setEditText(pattern);
}

QList<int> CustomPatternDialog::rename_rows() const
{
    // Selected rows pass through as given. Rows outside the plan are skipped in _update_preview.
    if (!selected_rows_.isEmpty())
        return selected_rows_;
    QList<int> all;
    for (int row = 0; row < preview_->rowCount(); ++row)
        all << row;
    return all;
}

void CustomPatternDialog::_update_preview()
{
    QString problem;
    try {
        // A pattern that fails to parse throws PatternError; the optional is then left empty and
        // the error message becomes the status text.
        pattern_.emplace(pattern());
    } catch (const PatternError &error) {
        pattern_.reset();
        problem = error.message();
    }
    preview_->set_pattern(pattern_ ? &*pattern_ : nullptr);
    const int collisions = preview_->collisions();
    // The status shows one message, chosen in priority order: the parse error, then the collision
    // count, then how many of the names change.
    if (!problem.isEmpty())
        status_->setText(problem);
    else if (collisions > 0)
        status_->setText(
            vellora::tr(
                "%1 new names collide with each other or with existing files. Change the pattern to "
                "resolve them.",
                "%1 件の新しい名前が重複するか、既存のファイルと同じです。パターンを変えて解消してください。")
                .arg(collisions));
    else
        status_->setText(vellora::tr("%1 of %2 names change.", "%2 件中 %1 件の名前が変わります。")
                             .arg(preview_->changes())
                             .arg(preview_->rowCount()));
    // OK needs a valid pattern and no collision in any row, even in rows outside the selection.
    ok_->setEnabled(pattern_.has_value() && collisions == 0);
    // These flags cover only the rows Rename Now would rename. Rename Now stays disabled when
    // there is no callback, no valid pattern, any collision among those rows, or no change among
    // them.
    bool rows_clear = pattern_.has_value();
    bool rows_change = false;
    for (const int row : rename_rows()) {
        if (row < 0 || row >= int(preview_->plan().size()))
            continue;
        rows_clear = rows_clear && preview_->plan()[std::size_t(row)].collision.isEmpty();
        rows_change = rows_change || preview_->plan()[std::size_t(row)].changes();
    }
    rename_now_button_->setEnabled(bool(rename_now_) && rows_clear && rows_change);
}

void CustomPatternDialog::_rename_now()
{
    // The early return repeats the button's conditions, for a call made while they do not hold.
    if (!rename_now_ || !pattern_)
        return;
    rename_now_(rename_rows(), pattern());
    // The files have just been renamed, so the preview is rebuilt after forget_disk rather than
    // from what was known before the rename.
    preview_->forget_disk();
    _update_preview();
}

} // namespace vellora
