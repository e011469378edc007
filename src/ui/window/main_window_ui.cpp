// The window's panels, their layout and their texts.
#include "audio/output_texts.h"
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/filter/track_filter.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/transport_names.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/tagging/loudness_analysis.h"
#include "ui/widgets/combo_text_elider.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/hint_label.h"
#include "ui/widgets/marquee_label.h"
#include "ui/widgets/vertical_scroll_area.h"
#include "ui/widgets/wrapping_push_button.h"
#include "ui/window/background_canvas.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {
// The smallest height the now-playing picture shrinks to where the panel is short of room.
constexpr int ARTWORK_MINIMUM_HEIGHT = 72;

// The edit-mode button: checked, the style sheet sets its text in weight 600, which Qt's size hint
// does not know; it makes room for the heavier text so that "Finish Editing" is never cut.
class EditModeButton : public QPushButton
{
public:
    // The hint is widened by how much wider the text measures in DemiBold than in the current
    // font. For example, 100 px regular and 108 px DemiBold add 8 px. std::max keeps the hint from
    // shrinking if the heavier text ever measured narrower.
    QSize sizeHint() const override
    {
        QSize hint = QPushButton::sizeHint();
        QFont heavy = font();
        heavy.setWeight(QFont::DemiBold);
        hint.rwidth() += std::max(0, QFontMetrics(heavy).horizontalAdvance(text()) -
                                         fontMetrics().horizontalAdvance(text()));
        return hint;
    }
    // Returning the full hint as the minimum keeps layouts from squeezing the button below its
    // heavier text.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Only the name "editModeButton" creates an EditModeButton; any other name, or none, gives a plain
// QPushButton. Every top button is at least 32 px tall, and the object name, when given, is what
// the style sheet can select on.
QPushButton *top_button(const char *object_name = nullptr)
{
    auto *button =
        object_name && qstrcmp(object_name, "editModeButton") == 0 ? new EditModeButton() : new QPushButton();
    button->setMinimumHeight(32);
    if (object_name)
        button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

// The item is found by its data key rather than its text, so renaming works whatever language is
// currently shown. An unknown key is ignored.
void set_combo_text(QComboBox *combo, const QString &data, const QString &text)
{
    const int index = combo->findData(data);
    if (index >= 0)
        combo->setItemText(index, text);
}

// A side panel at least `minimum` pixels wide, and wider when its buttons need more for their
// whole texts (the English playlist buttons do at the smallest window size).
class SidePanel : public QWidget
{
public:
    // `minimum` is the floor for the panel's width.
    explicit SidePanel(int minimum) : minimum_(minimum) {}
    QSize minimumSizeHint() const override
    {
        // The layout's minimum wins when it is larger. For example, buttons needing 190 px give
        // 190, while buttons needing 150 px give the floor of 170.
        QSize hint = QWidget::minimumSizeHint();
        hint.setWidth(std::max(hint.width(), minimum_));
        return hint;
    }

private:
    int minimum_;
};

// Built once on first call as a function-local static. Keys are the model's column keys; a key not
// listed falls back to 135 in apply_table_column_widths.
const QHash<QString, int> &default_column_widths()
{
    static const QHash<QString, int> widths = {
        {u"number"_s, 42},        {u"title"_s, 210},        {u"artist"_s, 155},   {u"album"_s, 170},
        {u"genre"_s, 110},        {u"discnumber"_s, 66},    {u"disctotal"_s, 66}, {u"track"_s, 66},
        {u"tracktotal"_s, 66},    {u"rating wmp"_s, 120},   {u"filename"_s, 210}, {u"codec"_s, 80},
        {u"quality_text"_s, 145}, {u"duration_text"_s, 72},
    };
    return widths;
}

} // namespace

// The canvas becomes the central widget and stacks the top bar, the splitter and the transport
// bar. Only the splitter has stretch 1, so it alone takes extra height. _create_table_panel
// creates track_filter_, so the panels must be built before its count label is added to the status
// bar.
void MainWindow::_build_ui()
{
    canvas_ = new BackgroundCanvas(this);
    auto *layout = new QVBoxLayout(canvas_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_create_top_bar());
    splitter_ = new QSplitter(Qt::Horizontal);
    // Non-collapsible children mean dragging a handle can never hide a panel completely.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(_create_playlist_panel());
    splitter_->addWidget(_create_table_panel());
    splitter_->addWidget(_create_now_playing_panel());
    // These are the starting sizes for playlists, table and now playing, in the order added;
    // QSplitter rescales them proportionally when the real width differs.
    splitter_->setSizes({205, 925, 290});
    layout->addWidget(splitter_, 1);
    layout->addWidget(_create_transport_bar());
    setCentralWidget(canvas_);
    statusBar()->addPermanentWidget(track_filter_->count_label());
}

// Button texts start empty; retranslate_ui fills them. The buttons are added to the flow in the
// order they are laid out.
QWidget *MainWindow::_create_top_bar()
{
    auto *bar = new QWidget();
    bar->setObjectName(u"topBar"_s);
    // WA_StyledBackground lets this plain QWidget paint the background its style sheet gives it.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 10, 14, 10);
    title_label_ = new QLabel(PRODUCT_NAME);
    title_label_->setObjectName(u"titleLabel"_s);
    layout->addWidget(title_label_);
    // The buttons keep their whole texts: when the window is narrow they wrap onto a second row.
    auto *buttons = new QWidget();
    auto *flow = new FlowLayout(buttons);
    flow->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons, 1);
    cancel_edit_button_ = top_button("dangerButton");
    bulk_edit_button_ = top_button();
    add_button_ = top_button();
    fit_columns_button_ = top_button();
    synced_lyrics_button_ = top_button();
    edit_mode_button_ = top_button("editModeButton");
    edit_mode_button_->setCheckable(true);
    auto_number_button_ = top_button();
    title_suffix_button_ = top_button();
    save_tags_button_ = top_button();
    full_screen_button_ = top_button();
    for (QPushButton *button : {cancel_edit_button_, bulk_edit_button_, add_button_, fit_columns_button_,
                                synced_lyrics_button_, edit_mode_button_, auto_number_button_,
                                title_suffix_button_, save_tags_button_, full_screen_button_})
        flow->addWidget(button);
    // Cancel and bulk edit start hidden, and the three editing commands start disabled.
    cancel_edit_button_->hide();
    bulk_edit_button_->hide();
    for (QPushButton *button : {auto_number_button_, title_suffix_button_, save_tags_button_})
        button->setEnabled(false);
    return bar;
}

// Texts start empty and are set by retranslate_ui. New and Delete share one row, while Rename and
// Clear each fill a full row through the Expanding policy.
QWidget *MainWindow::_create_playlist_panel()
{
    auto *panel = new SidePanel(170);
    panel->setObjectName(u"playlistPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 12, 8, 10);
    playlists_heading_ = new QLabel();
    playlists_heading_->setObjectName(u"titleLabel"_s);
    layout->addWidget(playlists_heading_);
    playlist_list_ = new PlaylistListWidget();
    layout->addWidget(playlist_list_, 1);
    auto *row = new QHBoxLayout();
    new_playlist_button_ = new QToolButton();
    delete_playlist_button_ = new QToolButton();
    row->addWidget(new_playlist_button_);
    row->addWidget(delete_playlist_button_);
    layout->addLayout(row);
    rename_playlist_button_ = new QToolButton();
    clear_tracks_button_ = new QToolButton();
    clear_tracks_button_->setObjectName(u"dangerButton"_s);
    for (QToolButton *button : {rename_playlist_button_, clear_tracks_button_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(button);
    }
    playlist_help_ = new QLabel();
    playlist_help_->setObjectName(u"mutedLabel"_s);
    playlist_help_->setWordWrap(true);
    layout->addWidget(playlist_help_);
    return panel;
}

// The custom header is installed before the model is set, and the width pass runs last because it
// needs both the model's columns and the header's size hints.
QWidget *MainWindow::_create_table_panel()
{
    auto *panel = new QWidget();
    panel->setObjectName(u"tablePanel"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    table_ = new SpreadsheetTableView();
    header_ = new ColumnReorderHeader(table_);
    table_->setHorizontalHeader(header_);
    table_->setModel(model_);
    // The indicator is set before sorting is enabled because enabling it sorts at once by the
    // current indicator. Column 0 ascending is the playlist's own order.
    header_->setSortIndicator(0, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->set_editing_enabled(false);
    table_->setDragDropOverwriteMode(false);
    table_->verticalHeader()->setDefaultSectionSize(29);
    table_->verticalHeader()->hide();
    header_->setStretchLastSection(false);
    header_->set_sections_movable(true);
    // The filter works on the model and the table; its field sits above the table.
    track_filter_ = new TrackFilter(*model_, *table_, this);
    layout->addWidget(track_filter_->field());
    layout->addWidget(table_);
    table_hint_ = new HintLabel(); // a narrow window shows the whole hint on more lines
    table_hint_->setObjectName(u"tableHint"_s);
    table_hint_->setContentsMargins(8, 4, 8, 6);
    layout->addWidget(table_hint_);
    apply_table_column_widths();
    return panel;
}

// Everything but the output note lives in a vertically scrolling content widget. The note is added
// below the scroll area, so it stays outside what scrolls.
QWidget *MainWindow::_create_now_playing_panel()
{
    auto *panel = new QWidget();
    panel->setObjectName(u"nowPlayingPanel"_s);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setMinimumWidth(250);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    now_playing_scroll_ = new VerticalScrollArea();
    now_playing_scroll_->setObjectName(u"nowPlayingScroll"_s);
    now_playing_scroll_->setWidgetResizable(true);
    now_playing_scroll_->setFrameShape(QFrame::NoFrame);
    now_playing_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget();
    content->setObjectName(u"nowPlayingContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 14, 10, 14);

    now_playing_heading_ = new QLabel();
    now_playing_heading_->setObjectName(u"mutedLabel"_s);
    layout->addWidget(now_playing_heading_);
    // The picture takes the height the panel can spare (up to 310 px), so that on a small screen
    // the options and the output note below it stay in view without scrolling.
    artwork_label_ = new ArtworkDropLabel();
    artwork_label_->setMinimumSize(210, ARTWORK_MINIMUM_HEIGHT);
    artwork_label_->setMaximumHeight(310);
    artwork_label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The Expanding policy and stretch 1 let the picture take whatever height is spare, between 72
    // and 310 px.
    layout->addWidget(artwork_label_, 1);
    remove_artwork_button_ = new WrappingPushButton(); // two lines where the panel is narrow
    remove_artwork_button_->setObjectName(u"dangerButton"_s);
    remove_artwork_button_->setMinimumHeight(32);
    remove_artwork_button_->hide();
    layout->addWidget(remove_artwork_button_);
    layout->addSpacing(8);
    track_title_label_ = new QLabel();
    track_title_label_->setObjectName(u"titleLabel"_s);
    artist_label_ = new QLabel(u"—"_s);
    artist_label_->setObjectName(u"mutedLabel"_s);
    album_label_ = new QLabel(u"—"_s);
    album_label_->setObjectName(u"mutedLabel"_s);
    for (QLabel *label : {track_title_label_, artist_label_, album_label_}) {
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    quality_badge_ = new MarqueeLabel(u"SOURCE  —"_s);
    quality_badge_->setObjectName(u"qualityBadge"_s);
    layout->addWidget(quality_badge_);
    // The stretch pushes the options and output controls to the foot of the scroll content.
    layout->addStretch();

    options_group_ = new QGroupBox();
    auto *grid = new QGridLayout(options_group_);
    grid->setContentsMargins(9, 8, 9, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Column 1, the combo boxes, takes any extra width.
    grid->setColumnStretch(1, 1);
    play_order_label_ = new QLabel();
    play_order_combo_ = new QComboBox();
    // Items carry fixed data keys with empty texts; retranslate_ui sets their texts by key, so the
    // keys stay the same in every language.
    play_order_combo_->addItem(QString(), u"continuous"_s);
    play_order_combo_->addItem(QString(), u"shuffle"_s);
    repeat_label_ = new QLabel();
    repeat_combo_ = new QComboBox();
    repeat_combo_->addItem(QString(), u"off"_s);
    repeat_combo_->addItem(QString(), u"all"_s);
    repeat_combo_->addItem(QString(), u"one"_s);
    gapless_check_ = new QCheckBox();
    grid->addWidget(play_order_label_, 0, 0);
    grid->addWidget(play_order_combo_, 0, 1);
    grid->addWidget(repeat_label_, 1, 0);
    grid->addWidget(repeat_combo_, 1, 1);
    // The gapless check spans both columns of row 2.
    grid->addWidget(gapless_check_, 2, 0, 1, 2);
    layout->addWidget(options_group_);

    output_mode_label_ = new QLabel();
    output_mode_label_->setObjectName(u"mutedLabel"_s);
    output_mode_combo_ = new QComboBox();
    output_mode_combo_->addItem(QString(), output_mode_name(OutputMode::Shared));
    output_mode_combo_->addItem(QString(), output_mode_name(OutputMode::Exclusive));
    output_device_label_ = new QLabel();
    output_device_label_->setObjectName(u"mutedLabel"_s);
    device_combo_ = new QComboBox();
    // Two lines at most, so that the panel's foot never needs scrolling; a longer note ends in "…"
    // and shows whole in its tooltip.
    output_note_label_ = new ElidedLabel(2);
    output_note_label_->setObjectName(u"mutedLabel"_s);
    // The element type is written out because the braced list mixes QLabel and QComboBox pointers,
    // from which no single type could be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{output_mode_label_, output_mode_combo_,
                                                            output_device_label_, device_combo_})
        layout->addWidget(widget);

    // Combo boxes shrink with the panel instead of pushing past its edge; long entries are elided.
    for (QComboBox *combo : content->findChildren<QComboBox *>()) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        ComboTextElider::install(combo);
    }
    now_playing_scroll_->set_content(content);
    outer->addWidget(now_playing_scroll_, 1);
    // The note stays at the panel's foot, below what scrolls, so it is read without scrolling
    // whatever the window's height.
    output_note_label_->setContentsMargins(10, 2, 10, 10);
    outer->addWidget(output_note_label_);
    return panel;
}

QWidget *MainWindow::_create_transport_bar()
{
    // The buttons' glyphs are set here, while their tooltips come from retranslate_ui.
    transport_ = new QFrame();
    transport_->setObjectName(u"transportFrame"_s);
    transport_->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(transport_);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    // Each button is a fixed square of `size` pixels. A null name, as for Stop, leaves it unnamed.
    const auto button = [](const QString &text, const char *object_name, int size) {
        auto *b = new QPushButton(text);
        if (object_name)
            b->setObjectName(QString::fromLatin1(object_name));
        b->setFixedSize(size, size);
        return b;
    };
    previous_button_ = button(u"◀◀"_s, "skipButton", 38);
    play_button_ = button(u"▶"_s, "playButton", 44);
    stop_button_ = button(u"■"_s, nullptr, 38);
    next_button_ = button(u"▶▶"_s, "skipButton", 38);
    for (QPushButton *b : {previous_button_, play_button_, stop_button_, next_button_})
        layout->addWidget(b);
    layout->addSpacing(8);
    elapsed_label_ = new QLabel(u"0:00"_s);
    layout->addWidget(elapsed_label_);
    seek_slider_ = new SeekSlider();
    // A 0 to 0 range leaves nothing to seek when the bar is first shown.
    seek_slider_->setRange(0, 0);
    layout->addWidget(seek_slider_, 1);
    remaining_label_ = new QLabel(u"0:00"_s);
    layout->addWidget(remaining_label_);
    layout->addSpacing(12);
    volume_label_ = new QLabel();
    layout->addWidget(volume_label_);
    volume_slider_ = new QSlider(Qt::Horizontal);
    // Volume runs from 0 to 100 and starts at 80.
    volume_slider_->setRange(0, 100);
    volume_slider_->setValue(80);
    volume_slider_->setFixedWidth(120);
    layout->addWidget(volume_slider_);
    return transport_;
}

// Gathers the built widgets into PlaybackWidgets and hands them to a new controller along with the
// window. It must run after _build_ui, or every pointer would still be null. Assigning to
// playback_ destroys any earlier controller.
void MainWindow::_create_playback_controller()
{
    PlaybackWidgets widgets;
    widgets.previous_button = previous_button_;
    widgets.play_button = play_button_;
    widgets.stop_button = stop_button_;
    widgets.next_button = next_button_;
    widgets.elapsed_label = elapsed_label_;
    widgets.remaining_label = remaining_label_;
    widgets.volume_label = volume_label_;
    widgets.seek_slider = seek_slider_;
    widgets.volume_slider = volume_slider_;
    widgets.artwork_label = artwork_label_;
    widgets.track_title_label = track_title_label_;
    widgets.artist_label = artist_label_;
    widgets.album_label = album_label_;
    widgets.quality_badge = quality_badge_;
    widgets.play_order_combo = play_order_combo_;
    widgets.repeat_combo = repeat_combo_;
    widgets.output_mode_combo = output_mode_combo_;
    widgets.device_combo = device_combo_;
    widgets.gapless_check = gapless_check_;
    widgets.output_note_label = output_note_label_;
    playback_ = std::make_unique<PlaybackController>(*this, widgets);
}

void MainWindow::apply_table_column_widths()
{
    // Never narrower than the header's own text needs (with the style's padding and the sort mark):
    // a centred title cut at both ends ("rack Tota") reads as nothing.
    QHeaderView *header = table_->horizontalHeader();
    // Each width is the larger of the column's default (135 when unlisted) and the header's size
    // hint. For example, "tracktotal" defaults to 66, but a header needing 88 px gets 88.
    for (int column = 0; column < model_->columnCount(); ++column)
        table_->setColumnWidth(column,
                               std::max(default_column_widths().value(model_->column_key(column), 135),
                                        header->sectionSizeHint(column)));
}

void MainWindow::_reset_sort_indicator()
{
    // The "#" column in ascending order is the playlist's own order, which always holds; the
    // header says so without sorting anything.
    const QSignalBlocker blocker(header_);
    header_->setSortIndicator(0, Qt::AscendingOrder);
    header_->viewport()->update();
}

void MainWindow::_update_table_hint()
{
    // The hint text is chosen by edit_mode() at call time.
    if (edit_mode())
        table_hint_->setText(vellora::tr(
            "Edit Mode: drag to select cells, type directly, Ctrl+Enter to fill, Ctrl+Z to undo",
            "編集モード: マウスで範囲選択・直接入力・Ctrl+Enterで一括確定　／　Ctrl+Zで元に戻す"));
    else
        table_hint_->setText(vellora::tr(
            "Playback mode: editing disabled / Drag headers to reorder columns / Double-click to "
            "play / Ctrl+Z to undo playlist changes / Ctrl+E for Edit Mode",
            "再生モード: セル編集は無効　／　列見出しのドラッグで列を入れ替え　／　ダブルクリックで再生"
            "　／　Ctrl+Zでプレイリスト操作を元に戻す　／　Ctrl+Eで編集モード"));
}

void MainWindow::_update_fullscreen_controls()
{
    // The texts name the action the control will perform: in full screen it offers returning to a
    // window.
    if (isFullScreen()) {
        full_screen_button_->setText(vellora::tr("Windowed  F11", "ウィンドウ表示  F11"));
        actions_.full_screen->setText(vellora::tr("Windowed", "ウィンドウ表示"));
    } else {
        full_screen_button_->setText(vellora::tr("Full Screen  F11", "全画面  F11"));
        actions_.full_screen->setText(vellora::tr("Full Screen", "全画面表示"));
    }
}

void MainWindow::_update_window_title()
{
    // The title is the product name, an em dash, then the active playlist's display name.
    setWindowTitle(PRODUCT_NAME + u" — "_s + playlist_display_name(active_playlist_));
}

// Re-sets every text for the current language, then refreshes the parts that build texts of their
// own. playback_ is used without a check, so this must run after _create_playback_controller;
// loudness_ is checked because it may be null.
void MainWindow::retranslate_ui(bool announce)
{
    track_filter_->retranslate();
    _retranslate_menus();

    cancel_edit_button_->setText(vellora::tr("Cancel Editing", "編集をキャンセル"));
    cancel_edit_button_->setToolTip(
        vellora::tr("Discard changes made after the latest successful tag save and return to playback mode.",
                    "最後にタグ保存した時点以降の未保存変更を破棄し、再生モードへ戻ります。"));
    bulk_edit_button_->setText(vellora::tr("Bulk Edit", "一括入力"));
    bulk_edit_button_->setToolTip(vellora::tr("Open the bulk-edit window for the selected tracks.",
                                              "選択した楽曲へ一括入力するウィンドウを開きます。"));
    add_button_->setText(vellora::tr("＋ Add Music", "＋ 音楽を追加"));
    fit_columns_button_->setText(vellora::tr("Fit All Columns", "全列幅を調整"));
    fit_columns_button_->setToolTip(
        vellora::tr("Fit every column to its widest header or cell value.",
                    "すべての列幅を、その列で最も長い見出しまたはセル内容に合わせます。"));
    // These two texts depend on edit_mode() as it is when this method runs.
    synced_lyrics_button_->setText(edit_mode() ? vellora::tr("Edit Synced Lyrics", "同期歌詞を編集")
                                               : vellora::tr("Synchronized Lyrics", "同期歌詞"));
    edit_mode_button_->setText(edit_mode() ? vellora::tr("Finish Editing", "編集を終了")
                                           : vellora::tr("Edit Mode", "編集モード"));
    edit_mode_button_->setToolTip(vellora::tr("Stops playback and enables cell editing (Ctrl+E).",
                                              "再生を停止し、セル編集を有効にします（Ctrl+E）"));
    auto_number_button_->setText(vellora::tr("Auto-number Disc / Track", "Disc / Track 自動連番"));
    title_suffix_button_->setText(vellora::tr("Title Suffix", "タイトル接尾辞"));
    save_tags_button_->setText(vellora::tr("Save Tags", "タグを保存"));

    playlists_heading_->setText(vellora::tr("Playlists", "プレイリスト"));
    new_playlist_button_->setText(vellora::tr("＋ New", "＋ 新規"));
    delete_playlist_button_->setText(vellora::tr("－ Delete", "－ 削除"));
    rename_playlist_button_->setText(vellora::tr("Rename", "名称変更"));
    rename_playlist_button_->setToolTip(
        vellora::tr("Rename the selected playlist. Playback Queue cannot be renamed.",
                    "選択中のプレイリスト名を変更します。「再生キュー」は変更できません。"));
    clear_tracks_button_->setText(vellora::tr("× Clear Tracks", "× 曲を全消去"));
    clear_tracks_button_->setToolTip(
        vellora::tr("Clear every track in the current playlist. Ctrl+Z restores it.",
                    "現在のプレイリスト内の全曲を消去します。Ctrl+Zで元に戻せます。"));
    playlist_help_->setText(vellora::tr("Drop tracks or folders onto the center list to add them.\nDrag "
                                        "selected tracks onto another playlist to copy them.",
                                        "曲やフォルダーを中央の一覧へドロップして追加できます。\n選択曲を別の"
                                        "プレイリストへドロップするとコピーできます。"));

    now_playing_heading_->setText(vellora::tr("NOW PLAYING", "再生中"));
    remove_artwork_button_->setText(
        vellora::tr("Remove Artwork from Selected Tracks", "選択曲のアートワークを削除"));
    remove_artwork_button_->setToolTip(
        vellora::tr("Removes only embedded images from the tracks selected in the playlist.",
                    "プレイリストで選択している曲から埋め込み画像だけを削除します。"));
    options_group_->setTitle(vellora::tr("Playback Options", "再生オプション"));
    play_order_label_->setText(vellora::tr("Play Order", "再生順"));
    // Combo texts are set by data key, so item order and the current choice are unaffected.
    set_combo_text(play_order_combo_, u"continuous"_s, vellora::tr("Continuous", "連続再生"));
    set_combo_text(play_order_combo_, u"shuffle"_s, vellora::tr("Shuffle", "シャッフル再生"));
    repeat_label_->setText(vellora::tr("Repeat", "リピート"));
    set_combo_text(repeat_combo_, u"off"_s, vellora::tr("Off", "オフ"));
    set_combo_text(repeat_combo_, u"all"_s, vellora::tr("All Tracks", "全曲"));
    set_combo_text(repeat_combo_, u"one"_s, vellora::tr("One Track", "1曲"));
    gapless_check_->setText(vellora::tr("Gapless Playback", "ギャップレス再生"));
    gapless_check_->setToolTip(output_text::gapless_tooltip());
    output_mode_label_->setText(vellora::tr("Audio Output Mode", "音声出力モード"));
    set_combo_text(output_mode_combo_, output_mode_name(OutputMode::Shared), output_text::shared_mode_item());
    set_combo_text(output_mode_combo_, output_mode_name(OutputMode::Exclusive),
                   output_text::exclusive_mode_item());
    output_mode_combo_->setToolTip(output_text::output_mode_tooltip());
    output_device_label_->setText(vellora::tr("Audio Output Device", "音声出力デバイス"));
    device_combo_->setToolTip(output_text::device_tooltip());
    play_button_->setToolTip(vellora::tr("Play / Pause (Space)", "再生／一時停止（Space）"));
    stop_button_->setToolTip(vellora::tr("Stop (Ctrl+.)", "停止（Ctrl+.）"));
    previous_button_->setToolTip(vellora::tr("Previous Track (Ctrl+Left)", "前の曲（Ctrl+←）"));
    next_button_->setToolTip(vellora::tr("Next Track (Ctrl+Right)", "次の曲（Ctrl+→）"));
    seek_slider_->setToolTip(vellora::tr("Click the seek bar to play from that position.",
                                         "シークバーをクリックすると、その位置へ移動します。"));
    volume_label_->setText(vellora::tr("Volume", "音量"));
    // Screen-reader names are renewed after the visible texts are in place.
    _name_controls_for_screen_readers();

    artwork_label_->retranslate();
    model_->retranslate();
    _refresh_undo_action_text();
    _sync_edit_mode_controls(edit_mode());
    _update_table_hint();
    _update_fullscreen_controls();
    playback_->retranslate();
    _populate_playlist_list();
    _update_window_title();
    if (loudness_)
        loudness_->retranslate();
    // The message is picked in the language just applied, so each version names its own language.
    if (announce)
        show_status(vellora::tr("Display language changed to English.", "表示言語を日本語に変更しました。"),
                    5000);
}

} // namespace vellora
