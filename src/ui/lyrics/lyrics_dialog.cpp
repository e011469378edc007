/*
 * Builds a lyrics window from top to bottom: a title label, a mode label, a plain text editor and
 * a button box. The constructor's `editable` flag chooses the window title, both label texts, the
 * editor's read-only state, its placeholder and the buttons. set_track fills in the title and the
 * text, and the constructor calls it last, so a new dialog and a reused viewer given another track
 * go through the same path.
 */
#include "ui/lyrics/lyrics_dialog.h"

#include "core/i18n.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

LyricsDialog::LyricsDialog(const QString &track_title, const QString &lyrics, bool editable, QWidget *parent)
    : QDialog(parent), editable_(editable)
{
    setWindowTitle(editable ? vellora::tr("Edit Lyrics", "歌詞を編集") : vellora::tr("Lyrics", "歌詞を表示"));
    setMinimumSize(650, 480);
    resize(760, 580);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    title_label_ = new QLabel();
    title_label_->setObjectName(u"titleLabel"_s);
    title_label_->setWordWrap(true);
    layout->addWidget(title_label_);

    mode_label_ =
        new QLabel(editable ? vellora::tr("Enter the unsynchronized lyrics below. Line breaks are preserved.",
                                          "非同期歌詞を入力してください。改行もそのまま保存されます。")
                            : vellora::tr("Unsynchronized lyrics saved in this track.",
                                          "この楽曲に保存されている非同期歌詞です。"));
    mode_label_->setObjectName(u"mutedLabel"_s);
    mode_label_->setWordWrap(true);
    layout->addWidget(mode_label_);

    editor_ = new QPlainTextEdit();
    editor_->setObjectName(u"lyricsEditor"_s);
    editor_->setReadOnly(!editable);
    editor_->setPlaceholderText(
        editable ? vellora::tr("Enter unsynchronized lyrics here…", "ここに非同期歌詞を入力…")
                 : vellora::tr("No lyrics have been entered.", "歌詞は登録されていません。"));
    // Stretch factor 1 gives the editor all the height that the labels and buttons leave over.
    layout->addWidget(editor_, 1);

    buttons_ = new QDialogButtonBox();
    if (editable) {
        buttons_->addButton(vellora::tr("Apply", "反映する"), QDialogButtonBox::AcceptRole);
        buttons_->addButton(vellora::tr("Cancel", "キャンセル"), QDialogButtonBox::RejectRole);
    } else {
        // Close has the reject role, so the read-only viewer ends only through reject; it has no
        // accept path and no text to hand back.
        buttons_->addButton(vellora::tr("Close", "閉じる"), QDialogButtonBox::RejectRole);
    }
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);

    set_track(track_title, lyrics);
}

QString LyricsDialog::lyrics() const
{
    return editor_->toPlainText();
}

void LyricsDialog::set_track(const QString &track_title, const QString &lyrics)
{
    // An empty title shows a placeholder text rather than a blank label.
    title_label_->setText(track_title.isEmpty() ? vellora::tr("Untitled Track", "タイトル未設定")
                                                : track_title);
    editor_->setPlainText(lyrics);
    // Moving both the cursor and the scroll bar back to the start makes a reused viewer open at
    // the first line of the new track, not where the last one was left.
    editor_->moveCursor(QTextCursor::Start);
    editor_->verticalScrollBar()->setValue(0);
}

} // namespace vellora
