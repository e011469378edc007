// The window's actions, its menus and their texts, and the connections of its commands.
#include "core/i18n.h"
#include "core/playlist_model.h"
#include "ui/filter/track_filter.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/playlist_files.h"
#include "ui/table/playlist_list_widget.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/table/track_check.h"
#include "ui/tagging/edit_mode.h"
#include "ui/tagging/name_pattern_workflow.h"
#include "ui/tagging/tag_saving.h"
#include "ui/window/main_window.h"
#include "ui/window/update_flow.h"
#include "update/updater_launch.h"

#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Stores its value as a Latin-1 string in the action's data, which the group's triggered handlers
// and _filename_pattern read back. The group is exclusive by Qt's default, so checking one action
// unchecks the others.
QAction *checkable(QObject *parent, QActionGroup *group, const char *data, bool checked = false)
{
    auto *action = new QAction(parent);
    action->setCheckable(true);
    action->setData(QString::fromLatin1(data));
    action->setChecked(checked);
    group->addAction(action);
    return action;
}

} // namespace

// Runs in the constructor after track_check_ and name_patterns_ exist, since their actions are
// placed into menus here, and before _build_ui. Menu titles and action texts start empty;
// _retranslate_menus fills them in the current language.
void MainWindow::_build_actions()
{
    Actions &a = actions_;
    // Every action is parented to the window, which frees them with it.
    const auto action = [this] { return new QAction(this); };
    a.add_files = action();
    a.add_files->setShortcut(QKeySequence::Open);
    a.add_folder = action();
    a.add_folder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    a.import_playlist = action();
    a.export_playlist = action();
    a.exit = action();
    a.exit->setShortcut(QKeySequence::Quit);
    a.play_pause = action();
    // Two keys toggle playback, so Ctrl+Space still works where a focused control takes a bare
    // Space for itself.
    a.play_pause->setShortcuts({QKeySequence(Qt::Key_Space), QKeySequence(Qt::CTRL | Qt::Key_Space)});
    a.play_pause->setShortcutContext(Qt::WindowShortcut);
    a.stop = action();
    a.stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    a.previous = action();
    a.previous->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    a.next = action();
    a.next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    a.undo = action();
    a.undo->setShortcut(QKeySequence::Undo);
    a.redo = action();
    {
        // The platform's Redo key, plus Ctrl+Y and Ctrl+Shift+Z wherever that is something else; a
        // key listed twice on one action would make it ambiguous.
        QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
        // A key is added only if the platform's list lacks it: where Redo is already Ctrl+Shift+Z,
        // only Ctrl+Y is added, giving two keys, not three.
        for (const QKeySequence &key :
             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
            if (!keys.contains(key))
                keys << key;
        }
        a.redo->setShortcuts(keys);
    }
    a.auto_number = action();
    a.auto_number->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    a.title_suffix = action();
    a.title_suffix->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    a.save_tags = action();
    a.save_tags->setShortcut(QKeySequence::Save);
    a.embed_artwork = action();
    a.remove_artwork = action();
    a.edit_mode = action();
    a.edit_mode->setCheckable(true);
    a.edit_mode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    a.full_screen = action();
    a.full_screen->setShortcut(QKeySequence(Qt::Key_F11));

    language_group_ = new QActionGroup(this);
    // language_ is already set at this point; a language other than "en" or "ja" leaves both
    // unchecked.
    a.english = checkable(this, language_group_, "en", language_ == u"en");
    a.japanese = checkable(this, language_group_, "ja", language_ == u"ja");
    theme_group_ = new QActionGroup(this);
    // The default checks match the initial values of theme_ and visualizer_mode_, "dark" and
    // "waveform".
    a.theme_dark = checkable(this, theme_group_, "dark", true);
    a.theme_white = checkable(this, theme_group_, "white");
    a.theme_blue = checkable(this, theme_group_, "blue");
    a.theme_pink = checkable(this, theme_group_, "pink");
    a.theme_yellow = checkable(this, theme_group_, "yellow");
    visualizer_group_ = new QActionGroup(this);
    a.visualizer_off = checkable(this, visualizer_group_, "off");
    a.visualizer_spectrum = checkable(this, visualizer_group_, "spectrum");
    a.visualizer_waveform = checkable(this, visualizer_group_, "waveform", true);
    a.title_suffix_settings = action();
    a.genre_settings = action();
    a.tag_settings = action();
    filename_group_ = new QActionGroup(this);
    // "off" is checked at build; _restore_state then checks whichever action holds the stored
    // pattern.
    a.rename_off = checkable(this, filename_group_, "off", true);
    a.rename_disc_track_title = checkable(this, filename_group_, "disc_track_title");
    a.rename_track_title = checkable(this, filename_group_, "track_title");
    a.apply_update = action();
    // The update action's availability is read only here; a later change in availability does not
    // reach the menu.
    a.apply_update->setEnabled(updater_is_available()); // decided once, at build
    a.about = action();

    Menus &m = menus_;
    QMenuBar *bar = menuBar();
    m.file = bar->addMenu(QString());
    // The reload action belongs to TrackCheck, which is why the constructor creates track_check_
    // before the actions are built.
    m.file->addActions({a.add_files, a.add_folder, track_check_->reload_action()});
    m.file->addSeparator();
    m.file->addActions({a.import_playlist, a.export_playlist});
    m.file->addSeparator();
    m.file->addAction(a.exit);
    m.edit = bar->addMenu(QString());
    m.edit->addActions({a.undo, a.redo});
    m.edit->addSeparator();
    // The same action object also sits in the Tags menu below, so its text and enabled state are
    // shared by both menus.
    m.edit->addAction(name_patterns_->tags_from_name_action());
    m.playback = bar->addMenu(QString());
    m.playback->addActions({a.play_pause, a.stop, a.previous, a.next});
    m.tags = bar->addMenu(QString());
    m.tags->addActions({a.auto_number, a.title_suffix, name_patterns_->tags_from_name_action()});
    m.tags->addSeparator();
    m.tags->addActions({a.save_tags, a.embed_artwork, a.remove_artwork});
    m.tags->menuAction()->setVisible(false); // Edit Mode only
    m.view = bar->addMenu(QString());
    m.view->addAction(a.edit_mode);
    m.view->addSeparator();
    m.view->addAction(a.full_screen);
    m.settings = bar->addMenu(QString());
    m.language = m.settings->addMenu(QString());
    m.language->addActions({a.english, a.japanese});
    m.theme = m.settings->addMenu(QString());
    // The themes appear in the order the group's actions were created.
    m.theme->addActions(theme_group_->actions());
    m.visualizer = m.settings->addMenu(QString());
    m.visualizer->addActions(visualizer_group_->actions());
    m.settings->addSeparator();
    m.settings->addActions({a.title_suffix_settings, a.genre_settings, a.tag_settings});
    m.filename = m.settings->addMenu(QString());
    // Joining the custom-pattern action to the group makes it exclusive with the three fixed
    // choices and sends its trigger through _filename_pattern_selected like theirs.
    filename_group_->addAction(name_patterns_->custom_pattern_action());
    m.filename->addActions({a.rename_off, a.rename_disc_track_title, a.rename_track_title,
                            name_patterns_->custom_pattern_action()});
    m.information = bar->addMenu(QString());
    m.information->addAction(a.apply_update);
    m.information->addSeparator();
    m.information->addAction(a.about);
}

// Sets the eleven menu titles and most action texts in the current language. Undo's text comes
// from _refresh_undo_action_text and full_screen's is not set here.
void MainWindow::_retranslate_menus()
{
    const Menus &m = menus_;
    // Access keys: Alt and the marked letter open a menu ("&File"; in Japanese the letter follows
    // in brackets, as Japanese menus show it).
    m.file->setTitle(vellora::tr("&File", "ファイル(&F)"));
    m.edit->setTitle(vellora::tr("&Edit", "編集(&E)"));
    m.playback->setTitle(vellora::tr("&Playback", "再生(&P)"));
    m.tags->setTitle(vellora::tr("&Tags", "タグ(&T)"));
    m.view->setTitle(vellora::tr("&View", "表示(&V)"));
    m.settings->setTitle(vellora::tr("&Settings", "設定(&S)"));
    m.language->setTitle(vellora::tr("&Language", "言語(&L)"));
    m.theme->setTitle(vellora::tr("&Theme", "配色テーマ(&T)"));
    m.visualizer->setTitle(vellora::tr("Seek Bar &Visualizer", "シークバー・ビジュアライザー(&V)"));
    m.filename->setTitle(vellora::tr("Automatic &Filename Change", "ファイル名の自動変更(&F)"));
    m.information->setTitle(vellora::tr("&Information", "情報(&I)"));

    const Actions &a = actions_;
    a.about->setText(vellora::tr("About Vellora…", "Velloraについて…"));
    a.apply_update->setText(vellora::tr("Apply Update Package…", "アップデートパッケージを適用…"));
    a.apply_update->setStatusTip(vellora::tr("Select and apply an official Vellora update ZIP.",
                                             "公式のVellora更新ZIPを選択して適用します。"));
    a.theme_dark->setText(vellora::tr("Dark (Default)", "ダーク（初期設定）"));
    a.theme_white->setText(vellora::tr("White", "白基調"));
    a.theme_blue->setText(vellora::tr("Blue", "青基調"));
    a.theme_pink->setText(vellora::tr("Pink", "ピンク基調"));
    a.theme_yellow->setText(vellora::tr("Yellow", "黄色基調"));
    a.visualizer_off->setText(vellora::tr("Hidden", "非表示"));
    a.visualizer_spectrum->setText(
        vellora::tr("Frequency Spectrum (Low → High)", "スペクトラム（低域 → 高域）"));
    a.visualizer_waveform->setText(vellora::tr("Oscilloscope (Time Waveform)", "オシロスコープ（時間波形）"));
    a.add_files->setText(vellora::tr("Add Files…", "ファイルを追加…"));
    a.add_folder->setText(vellora::tr("Add Folder…", "フォルダーを追加…"));
    // TrackCheck retranslates its own reload action, kept in the File menu's place.
    track_check_->retranslate();
    a.import_playlist->setText(vellora::tr("Import M3U/M3U8 Playlist…", "M3U/M3U8プレイリストを読み込む…"));
    a.export_playlist->setText(vellora::tr("Export as M3U/M3U8…", "M3U/M3U8で保存…"));
    a.exit->setText(vellora::tr("Exit", "終了"));
    a.play_pause->setText(vellora::tr("Play / Pause", "再生 / 一時停止"));
    a.stop->setText(vellora::tr("Stop", "停止"));
    a.previous->setText(vellora::tr("Previous Track", "前の曲"));
    a.next->setText(vellora::tr("Next Track", "次の曲"));
    a.auto_number->setText(vellora::tr("Auto-number Disc / Track…", "Disc / Trackを自動連番…"));
    a.title_suffix->setText(vellora::tr("Add Title Suffix…", "タイトル接尾辞を付加…"));
    a.save_tags->setText(vellora::tr("Save Tags for Selected Tracks", "選択曲のタグを保存"));
    a.embed_artwork->setText(
        vellora::tr("Embed Artwork in Selected Tracks…", "選択曲にアートワークを埋め込む…"));
    a.remove_artwork->setText(
        vellora::tr("Remove Artwork from Selected Tracks…", "選択曲のアートワークを削除…"));
    // Follows the current mode, with the same wording _sync_edit_mode_controls uses when the mode
    // changes.
    a.edit_mode->setText(edit_mode() ? vellora::tr("Exit Edit Mode", "編集モードを終了")
                                     : vellora::tr("Edit Mode", "編集モード"));
    // Each language is named the same way in both languages, so a user can find their own under
    // either.
    a.english->setText(u"English"_s);
    a.japanese->setText(u"Japanese"_s);
    a.title_suffix_settings->setText(vellora::tr("Title Suffix Settings…", "タイトル接尾辞の設定…"));
    a.genre_settings->setText(vellora::tr("Genre Suggestion Settings…", "ジャンル候補の設定…"));
    a.tag_settings->setText(vellora::tr("Tag Settings…", "タグの設定…"));
    // Only Redo gets a fixed text; Undo's text depends on the history and is set by
    // _refresh_undo_action_text.
    a.redo->setText(vellora::tr("Redo", "やり直し"));
    name_patterns_->retranslate();
    a.rename_off->setText(vellora::tr("Do Not Rename Automatically", "自動変更しない"));
    a.rename_disc_track_title->setText(
        vellora::tr("Automatically Rename to D_T_Title", "「D_T_タイトル」へ自動変更"));
    a.rename_track_title->setText(vellora::tr("Automatically Rename to T_Title", "「T_タイトル」へ自動変更"));
    a.rename_off->setStatusTip(vellora::tr("Keep the current filename when tags are saved.",
                                           "タグ保存時も現在のファイル名を維持します。"));
    a.rename_disc_track_title->setStatusTip(
        vellora::tr("Rename to DiscNumber_TrackNumber_Title when tags are saved.",
                    "タグ保存時に「Disc番号_Track番号_タイトル」へ変更します。"));
    a.rename_track_title->setStatusTip(vellora::tr("Rename to TrackNumber_Title when tags are saved.",
                                                   "タグ保存時に「Track番号_タイトル」へ変更します。"));
}

void MainWindow::_refresh_undo_action_text()
{
    // In Edit Mode the text reflects the tag-edit history; outside it, the playlist history. A
    // count of zero adds "(No History)" without disabling the action, since _apply_edit_mode keeps
    // Undo enabled.
    if (edit_mode())
        actions_.undo->setText(model_->undo_count() > 0
                                   ? vellora::tr("Undo", "元に戻す")
                                   : vellora::tr("Undo (No History)", "元に戻す（履歴なし）"));
    else
        actions_.undo->setText(
            model_->playlist_undo_count() > 0
                ? vellora::tr("Undo Playlist Change", "プレイリスト操作を元に戻す")
                : vellora::tr("Undo Playlist Change (No History)", "プレイリスト操作を元に戻す（履歴なし）"));
}

// Needs the actions, the widgets and the playback controller, so the constructor calls it after
// _build_actions, _build_ui and _create_playback_controller, and before retranslate_ui.
void MainWindow::_connect_signals()
{
    const Actions &a = actions_;
    connect(a.add_files, &QAction::triggered, this, &MainWindow::add_files_dialog);
    connect(a.add_folder, &QAction::triggered, this, &MainWindow::add_folder_dialog);
    connect(a.import_playlist, &QAction::triggered, playlist_files_, &PlaylistFiles::import_m3u);
    connect(a.export_playlist, &QAction::triggered, playlist_files_, &PlaylistFiles::export_m3u);
    connect(a.exit, &QAction::triggered, this, &QWidget::close);
    connect(a.full_screen, &QAction::triggered, this, &MainWindow::toggle_fullscreen);
    connect(a.apply_update, &QAction::triggered, update_flow_, &UpdateFlow::apply_update_package);
    connect(a.about, &QAction::triggered, this, &MainWindow::show_about_dialog);
    // The chosen action's data string carries the value, e.g. "ja" from the Japanese action.
    connect(language_group_, &QActionGroup::triggered, this,
            [this](QAction *action) { change_language(action->data().toString()); });
    connect(theme_group_, &QActionGroup::triggered, this,
            [this](QAction *action) { apply_theme(action->data().toString()); });
    connect(visualizer_group_, &QActionGroup::triggered, this,
            [this](QAction *action) { apply_visualizer_mode(action->data().toString()); });
    connect(filename_group_, &QActionGroup::triggered, this, &MainWindow::_filename_pattern_selected);
    // The menu action and the button both drive Edit Mode; _sync_edit_mode_controls then sets the
    // other one's checked state with its signals blocked.
    connect(a.edit_mode, &QAction::toggled, this, [this](bool on) { editing_->set_enabled(on); });
    connect(edit_mode_button_, &QPushButton::toggled, this, [this](bool on) { editing_->set_enabled(on); });
    connect(cancel_edit_button_, &QPushButton::clicked, this, [this] { editing_->cancel(); });
    connect(a.undo, &QAction::triggered, this, [this] { editing_->undo(); });
    connect(a.redo, &QAction::triggered, this, [this] { editing_->redo(); });
    connect(a.save_tags, &QAction::triggered, this, [this] { tag_saving_->save_selected_tags(); });
    connect(save_tags_button_, &QPushButton::clicked, this, [this] { tag_saving_->save_selected_tags(); });
    connect(table_, &SpreadsheetTableView::undoRequested, this, [this] { editing_->undo(); });
    connect(table_, &SpreadsheetTableView::editModeRequired, this, [this] { editing_->show_required(); });
    connect(table_, &QAbstractItemView::doubleClicked, this, &MainWindow::_table_double_clicked);

    connect(add_button_, &QPushButton::clicked, this, &MainWindow::add_files_dialog);
    connect(fit_columns_button_, &QPushButton::clicked, this, &MainWindow::fit_all_columns_to_contents);
    connect(full_screen_button_, &QPushButton::clicked, this, &MainWindow::toggle_fullscreen);
    connect(new_playlist_button_, &QToolButton::clicked, this, &MainWindow::create_playlist);
    connect(rename_playlist_button_, &QToolButton::clicked, this, &MainWindow::rename_playlist);
    connect(delete_playlist_button_, &QToolButton::clicked, this, &MainWindow::remove_playlist);
    connect(clear_tracks_button_, &QToolButton::clicked, this, &MainWindow::clear_current_playlist);
    // The shortcut is parented to the window, so Find reaches the filter field from anywhere in
    // it.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, track_filter_,
            &TrackFilter::focus_field);
    // After the command that added the tracks has said its own word.
    connect(track_filter_, &TrackFilter::message, this, [this](const QString &text) {
        // The text is captured by value, so it still exists when the deferred call runs after the
        // current command returns.
        QTimer::singleShot(0, this, [this, text] { show_status(text, 7000); });
    });

    PlaybackController *playback = playback_.get();
    connect(a.play_pause, &QAction::triggered, playback, &PlaybackController::toggle_playback);
    connect(a.stop, &QAction::triggered, playback, &PlaybackController::stop_playback);
    connect(a.previous, &QAction::triggered, playback, &PlaybackController::play_previous);
    connect(a.next, &QAction::triggered, playback, &PlaybackController::play_next);
    // The controller's own wiring and the lyrics windows' come after the transport actions are
    // linked to it.
    playback->connect_signals();
    _connect_lyrics_windows();

    // Changing the selected playlist goes through _playlist_selected, which is what loads the
    // chosen list.
    connect(playlist_list_, &QListWidget::currentItemChanged, this, &MainWindow::_playlist_selected);
    connect(playlist_list_, &QListWidget::itemDoubleClicked, this, &MainWindow::rename_playlist);
    connect(playlist_list_, &PlaylistListWidget::tracksDropped, this, &MainWindow::copy_tracks_to_playlist);
    connect(table_, &SpreadsheetTableView::pathsDropped, this, &MainWindow::add_paths);
    connect(table_, &SpreadsheetTableView::deleteRequested, this, &MainWindow::remove_rows);
    // Every track change reaches _model_changed, which is the window's route toward saving the
    // active playlist.
    connect(model_, &PlaylistModel::tracksChanged, this, &MainWindow::_model_changed);
    connect(model_, &PlaylistModel::undoAvailabilityChanged, this, &MainWindow::_refresh_undo_action_text);
    connect(model_, &PlaylistModel::playlistUndoAvailabilityChanged, this,
            &MainWindow::_refresh_undo_action_text);
    // Redo's availability is refreshed from the model's signal, and _refresh_redo_action also
    // checks the current mode.
    connect(model_, &PlaylistModel::redoAvailabilityChanged, this, &MainWindow::_refresh_redo_action);
    // Rows that change order other than by a sort (undo, drag, adding, loading) are in playlist order.
    connect(model_, &QAbstractItemModel::modelReset, this, &MainWindow::_reset_sort_indicator);
    // Inserted rows count as a change of order too, so adding tracks clears a shown sort
    // indicator.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &MainWindow::_reset_sort_indicator);
    // The tag workflow's connections are made last, once every other signal of the window is
    // linked.
    _connect_tag_workflow();
}

} // namespace vellora
