/*
 * A dialog with one checkbox and editor row per bulk tag key, plus an artwork row that takes an
 * image path by drop or file browser. Typing, choosing or dropping in a row ticks that row's
 * checkbox, and only ticked rows reach metadata_values, so an untouched row never overwrites a
 * tag. try_accept runs three checks in order before it accepts: tracks are selected, something is
 * ticked, and any requested artwork decodes. The owner reads metadata_values, artwork_requested
 * and artwork_path after acceptance, and can call set_selected_count while the dialog is open, for
 * example after selectAllRequested.
 */
#include "ui/tagging/bulk_edit_dialog.h"

#include "core/i18n.h"
#include "core/track.h"
#include "ui/tagging/artwork_path_drop_edit.h"
#include "ui/tagging/genre_completion_line_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

QString column_title(const std::vector<TagColumn> &columns, const QString &key)
{
    // The Japanese name from a matching column overrides the default one, and tr then picks the
    // name for the current language.
    QString japanese = default_japanese_tag_name(key);
    for (const TagColumn &column : columns) {
        if (column.key == key) {
            japanese = column.ja;
            break;
        }
    }
    return vellora::tr(english_tag_name(key), japanese);
}

QString stars(int count)
{
    // Builds filled stars followed by empty ones, always five in total: stars(2) gives "★★☆☆☆".
    // The count must be within 0..5, as the rating combo's loop ensures.
    return QString(count, QChar(0x2605)) + QString(5 - count, QChar(0x2606));
}

QPushButton *plain_button(const QString &text)
{
    auto *button = new QPushButton(text);
    // With no auto-default button in the dialog, Enter in a line edit does not click a button; it
    // reaches try_accept through returnPressed instead.
    button->setAutoDefault(false);
    return button;
}

} // namespace

BulkEditDialog::BulkEditDialog(const BulkEditRequest &request, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), dialogs_(dialogs), total_count_(request.total_count)
{
    setWindowTitle(vellora::tr("Bulk Edit", "一括入力"));
    setMinimumSize(700, 480);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout();
    count_label_ = new QLabel();
    count_label_->setObjectName(u"titleLabel"_s);
    top->addWidget(count_label_);
    top->addStretch();
    select_all_button_ = plain_button(vellora::tr("Select All Tracks", "すべての楽曲を選択"));
    connect(select_all_button_, &QPushButton::clicked, this, &BulkEditDialog::selectAllRequested);
    top->addWidget(select_all_button_);
    layout->addLayout(top);

    auto *scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget();
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(7);
    grid->setColumnStretch(1, 1);

    // The request's key list is passed on as a JSON array of strings, and the normalized result
    // sets which rows appear and in what order.
    const QStringList keys = normalize_bulk_tag_keys(
        [&] {
            Json list = Json::array();
            for (const QString &key : request.bulk_keys)
                list.push_back(key.toStdString());
            return list;
        }(),
        request.columns);
    int row = 0;
    for (const QString &key : keys) {
        auto *check = new QCheckBox(column_title(request.columns, key));
        QWidget *editor = make_editor(key, check, request.genre_suggestions);
        grid->addWidget(check, row, 0);
        grid->addWidget(editor, row, 1);
        // Each row is recorded with its key so that field() and metadata_values can find it later.
        // fields_ changes only here, so pointers returned by field() stay valid for the dialog's
        // lifetime.
        fields_.push_back({key, check, editor});
        ++row;
    }

    artwork_check_ = new QCheckBox(vellora::tr("Artwork", "ジャケット画像"));
    artwork_edit_ = new ArtworkPathDropEdit();
    artwork_edit_->setPlaceholderText(
        vellora::tr("Drop a JPEG / PNG image here", "JPEG / PNG画像をここへドロップ"));
    // A drop ticks the artwork row just as typing ticks a text row.
    connect(artwork_edit_, &ArtworkPathDropEdit::imageDropped, artwork_check_,
            [this] { artwork_check_->setChecked(true); });
    browse_button_ = plain_button(vellora::tr("Browse…", "参照…"));
    connect(browse_button_, &QPushButton::clicked, this, &BulkEditDialog::browse_artwork);
    auto *artwork_row = new QHBoxLayout();
    artwork_row->addWidget(artwork_edit_, 1);
    artwork_row->addWidget(browse_button_);
    grid->addWidget(artwork_check_, row, 0);
    grid->addLayout(artwork_row, row, 1);
    // The empty row below the artwork row takes all spare height, so the rows stay at the top of
    // the scroll area.
    grid->setRowStretch(row + 1, 1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *note = new QLabel(vellora::tr(
        "Typing or dropping an image checks that field automatically. Checked text fields overwrite selected "
        "tracks, including with a blank value. Artwork is saved immediately.",
        "入力や画像ドロップで自動的にチェックが入ります。チェック済みの文字項目は、空欄も含めて選択曲を上書き"
        "します。"
        "ジャケット画像は即時保存されます。"));
    note->setObjectName(u"mutedLabel"_s);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    apply_button_ = plain_button(vellora::tr("Apply to Selected Tracks", "選択曲へ一括反映"));
    auto *cancel = plain_button(vellora::tr("Cancel", "キャンセル"));
    connect(apply_button_, &QPushButton::clicked, this, &BulkEditDialog::try_accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(apply_button_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Sets the count label and selected_count_, which is 0 until this call.
    set_selected_count(request.selected_count);
}

QWidget *BulkEditDialog::make_editor(const QString &key, QCheckBox *check,
                                     const QStringList &genre_suggestions)
{
    if (key == RATING_WMP_KEY) {
        auto *combo = new QComboBox();
        for (int count = 0; count <= 5; ++count)
            combo->addItem(stars(count), count);
        // activated fires only on a user choice, so filling the combo above does not tick the box.
        // Each item's data is its star count from 0 to 5.
        connect(combo, &QComboBox::activated, check, [check] { check->setChecked(true); });
        return combo;
    }
    if (key == u"unsycedlyrics") {
        auto *button = plain_button(vellora::tr("Open Lyrics Editor…", "歌詞入力を開く…"));
        // The lyrics row has no text editor: its value is lyrics_text_, set through edit_lyrics.
        connect(button, &QPushButton::clicked, this, &BulkEditDialog::edit_lyrics);
        return button;
    }
    QLineEdit *line = nullptr;
    if (key == u"genre") {
        auto *genre = new GenreCompletionLineEdit();
        genre->set_suggestions(genre_suggestions, 12);
        connect(genre, &GenreCompletionLineEdit::completionChosen, check,
                [check] { check->setChecked(true); });
        line = genre;
    } else {
        line = new QLineEdit();
    }
    line->setPlaceholderText(vellora::tr("Enter a value", "入力欄"));
    // textEdited, unlike textChanged, fires only on user typing, so text set from code leaves the
    // checkbox as it is.
    connect(line, &QLineEdit::textEdited, check, [check] { check->setChecked(true); });
    connect(line, &QLineEdit::returnPressed, this, &BulkEditDialog::try_accept);
    return line;
}

void BulkEditDialog::browse_artwork()
{
    const QString path =
        dialogs_.ask_open_file(this, vellora::tr("Select Artwork Image", "ジャケット画像を選択"),
                               vellora::tr("Images (*.jpg *.jpeg *.png);;All files (*.*)",
                                           "画像 (*.jpg *.jpeg *.png);;すべてのファイル (*.*)"));
    // An empty path means the file dialog was cancelled, and the field and checkbox stay as they
    // were.
    if (path.isEmpty())
        return;
    artwork_edit_->setText(path);
    artwork_check_->setChecked(true);
}

void BulkEditDialog::edit_lyrics()
{
    const Field *lyrics = field(u"unsycedlyrics"_s);
    if (!lyrics)
        return;
    const std::optional<QString> text =
        dialogs_.ask_lyrics(this, vellora::tr("Selected Tracks", "選択した楽曲"), lyrics_text_);
    // No value means the lyrics editor was cancelled, so the held text and the checkbox are left
    // unchanged.
    if (!text)
        return;
    lyrics_text_ = *text;
    // The button label shows whether the held lyrics are blank. The row is ticked even when they
    // are blank, because a ticked blank value clears the tag.
    static_cast<QPushButton *>(lyrics->editor)
        ->setText(lyrics_text_.isEmpty() ? vellora::tr("Blank lyrics — Edit…", "空の歌詞・編集…")
                                         : vellora::tr("Lyrics entered — Edit…", "歌詞入力済み・編集…"));
    lyrics->check->setChecked(true);
}

void BulkEditDialog::set_selected_count(int count)
{
    // A negative count is stored as 0, which try_accept treats as nothing selected.
    selected_count_ = std::max(0, count);
    count_label_->setText(
        vellora::tr("Selected: %1 / %2 tracks", "選択中: %1 / %2 曲").arg(selected_count_).arg(total_count_));
}

const BulkEditDialog::Field *BulkEditDialog::field(const QString &key) const
{
    // A linear search by key; returns nullptr when the key has no row.
    for (const Field &field : fields_) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

std::vector<std::pair<QString, QVariant>> BulkEditDialog::metadata_values() const
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const Field &field : fields_) {
        if (!field.check->isChecked())
            continue;
        // The rating combo is tested first and the lyrics key second. The lyrics editor is a push
        // button, so the QLineEdit cast would not match it.
        if (auto *combo = qobject_cast<QComboBox *>(field.editor))
            values.emplace_back(field.key, combo->currentData().toInt());
        else if (field.key == u"unsycedlyrics")
            values.emplace_back(field.key, lyrics_text_);
        else if (auto *line = qobject_cast<QLineEdit *>(field.editor))
            values.emplace_back(field.key, line->text());
    }
    return values;
}

bool BulkEditDialog::artwork_requested() const
{
    return artwork_check_->isChecked();
}

QString BulkEditDialog::artwork_path() const
{
    // The value is trimmed, so a path of only spaces counts as empty in try_accept.
    return artwork_edit_->text().trimmed();
}

void BulkEditDialog::try_accept()
{
    if (selected_count_ == 0) {
        dialogs_.inform(this, vellora::tr("Bulk Edit", "一括入力"),
                        vellora::tr("Select tracks to update, or click Select All Tracks.",
                                    "変更する楽曲を選択するか、「すべての楽曲を選択」を押してください。"));
        return;
    }
    // Artwork alone counts as a change, so an empty metadata list is refused only when the artwork
    // box is unticked too.
    if (metadata_values().empty() && !artwork_requested()) {
        dialogs_.inform(this, vellora::tr("Bulk Edit", "一括入力"),
                        vellora::tr("Check at least one bulk-edit field.",
                                    "一括入力する項目にチェックを入れてください。"));
        return;
    }
    // The image is decoded here, so a path to a missing or unreadable file is refused before the
    // dialog closes.
    if (artwork_requested() && (artwork_path().isEmpty() || QImageReader(artwork_path()).read().isNull())) {
        dialogs_.inform(this, vellora::tr("Bulk Artwork", "ジャケット画像の一括入力"),
                        vellora::tr("Drop or select a JPEG / PNG image first.",
                                    "先にJPEG / PNG画像をドロップまたは選択してください。"));
        return;
    }
    accept();
}

} // namespace vellora
